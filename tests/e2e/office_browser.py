#!/usr/bin/python3
"""The office pages in a real browser (Chromium headless through Selenium).

Fills a central store with a few tickets and journal lines, starts
waage-buero on a free port and walks the pages as an office clerk would:
login refused and accepted, overview, search, ticket and PDF, CSV downloads
parsed back and compared with the command line's files, the chart, the
journal, logout; a hostile plate must show as text, a page without session
must lead to the login. Screenshots of every page go to --bilder.
"""
import argparse
import csv
import datetime
import hashlib
import io
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait

BOESE = "<script>alert(1)</script>"
PASSWORT = "geheim-123"


def fehler(text):
    print("FEHLER: " + text, file=sys.stderr)
    sys.exit(1)


def pruefe(bedingung, text):
    if not bedingung:
        fehler(text)


def freier_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def waegezeile(zeit, kg, waage):
    return zeit.strftime("%d.%m.%Y %H:%M") + "   " + ("%7d kg" % kg) + " (" + waage + ")"


def scheinname(zeit, art, kennzeichen):
    sicher = "".join("_" if c in '<>:"/\\|?*' else c for c in kennzeichen)
    return zeit.strftime("%Y.%m.%d %H-%M") + " (" + art + ") " + sicher + ".txt"


class Vorrat:
    """Tickets and journal lines of one test station, for store and folder alike."""

    def __init__(self, station):
        self.station = station
        self.scheine = []
        self.ereignisse = []
        heute = datetime.datetime.now().replace(second=0, microsecond=0)
        self.heute = heute
        frueh = heute.replace(hour=6, minute=0)
        # A completed visit (two tickets), one truck still inside, a hostile plate inside.
        self.schein("HH-AB 123", "Spedition Nord", "Bau Süd GmbH", "Kies 0/32", frueh, 31240)
        self.schein("HH-AB 123", "Spedition Nord", "Bau Süd GmbH", "Kies 0/32", frueh, 31240,
                    frueh + datetime.timedelta(minutes=40), 11020)
        self.schein("OD-X 7", "Müller & Söhne", "Stadtwerke", "Sand", frueh + datetime.timedelta(minutes=5), 25000)
        self.schein("OD-X 7", "Müller & Söhne", "Stadtwerke", "Sand", frueh + datetime.timedelta(minutes=5), 25000,
                    frueh + datetime.timedelta(minutes=50), 9000)
        # Inside for 95 minutes: just after midnight that began yesterday.
        self.drinnen_seit = heute - datetime.timedelta(minutes=95)
        self.schein(BOESE, "<b>fett</b>", "Kunde \"X\"", "Erde", self.drinnen_seit, 18000)
        for nr, (art, text) in enumerate([("Programmstart", "simuliert"), ("Anmeldung", "Bediener Müller"),
                                          ("Erstwiegung", "OD-X 7"), ("Abmeldung", "")], start=1):
            self.ereignis(nr, frueh + datetime.timedelta(minutes=nr), "Müller", art, text)

    def schein(self, kennzeichen, halter, kunde, material, erst, erst_kg, zweit=None, zweit_kg=None):
        zeilen = [kennzeichen, halter, kunde, material, "", waegezeile(erst, erst_kg, "A")]
        if zweit:
            zeilen.append(waegezeile(zweit, zweit_kg, "B"))
        datei = scheinname(zweit or erst, "2" if zweit else "1", kennzeichen)
        self.scheine.append(dict(
            datei=datei, kennzeichen=kennzeichen, halter=halter, kunde=kunde, material=material,
            erst_zeit=erst.strftime("%Y-%m-%d %H:%M:%S"), erst_gewicht=erst_kg, erst_waage="A",
            zweit_zeit=zweit.strftime("%Y-%m-%d %H:%M:%S") if zweit else None,
            zweit_gewicht=zweit_kg, zweit_waage="B" if zweit else None,
            netto=abs(erst_kg - zweit_kg) if zweit else None, inhalt="".join(z + "\r\n" for z in zeilen)))

    def ereignis(self, nr, zeit, bediener, art, text):
        vorher = self.ereignisse[-1]["pruefwert"] if self.ereignisse else "0" * 64
        felder = [str(nr), zeit.strftime("%Y-%m-%d %H:%M:%S"), self.station, bediener, art, text]
        zeile = "\t".join(felder)
        pruef = hashlib.sha256((vorher + "\t" + zeile).encode("cp1252")).hexdigest()
        self.ereignisse.append(dict(nr=nr, zeit=felder[1], bediener=bediener, art=art, text=text, pruefwert=pruef))

    def sql(self, platz):
        """Statements with placeholders `platz` ('?' or '%s') and their values."""
        r = []
        for s in self.scheine:
            spalten = ["station"] + list(s.keys())
            r.append(("INSERT INTO wiegescheine (" + ",".join(spalten) + ") VALUES ("
                      + ",".join([platz] * len(spalten)) + ")", [self.station] + list(s.values())))
        for e in self.ereignisse:
            spalten = ["station"] + list(e.keys())
            r.append(("INSERT INTO ereignisse (" + ",".join(spalten) + ") VALUES ("
                      + ",".join([platz] * len(spalten)) + ")", [self.station] + list(e.values())))
        return r

    def ordner_schreiben(self, ordner):
        os.makedirs(ordner, exist_ok=True)
        for s in self.scheine:
            with open(os.path.join(ordner, s["datei"]), "wb") as f:
                f.write(s["inhalt"].encode("cp1252"))


def psql(url, sql):
    subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", url, "-c", sql], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--server", required=True)
    p.add_argument("--waage", required=True)
    p.add_argument("--bilder", required=True)
    p.add_argument("--pg")
    a = p.parse_args()
    os.makedirs(a.bilder, exist_ok=True)
    art = "postgres" if a.pg else "sqlite"

    with tempfile.TemporaryDirectory() as tmp:
        station = "e2e-buero-" + art
        vorrat = Vorrat(station)
        benutzer = "e2e-" + art
        umgebung = dict(os.environ, WAAGE_BUERO_PASSWORT=PASSWORT)
        umgebung.pop("WAAGE_ZENTRALE", None)
        ziel = ["--zentrale", a.pg] if a.pg else ["--arbeitsordner", tmp]
        if a.pg:
            umgebung["WAAGE_ZENTRALE"] = a.pg  # never on the command line
            ziel = []
        os.makedirs(os.path.join(tmp, "Daten"))
        subprocess.run([a.server] + ziel + ["--benutzer", benutzer], env=umgebung, check=True)
        # Orders need the right; a second user reads without it.
        subprocess.run([a.server] + ziel + ["--benutzer", benutzer, "--rechte", "Aufträge"], env=umgebung, check=True)
        subprocess.run([a.server] + ziel + ["--benutzer", benutzer + "-lesen", "--rechte", ""], env=umgebung,
                       check=True)
        falsch = subprocess.run([a.server] + ziel + ["--benutzer", benutzer, "--rechte", "Rechnungen"], env=umgebung,
                                capture_output=True, text=True)
        pruefe(falsch.returncode == 2 and "unbekanntes Recht „Rechnungen“" in falsch.stderr,
               "unbekanntes Recht angenommen: %r" % falsch.stderr)
        # The order the browser will make: the gate already booked a ticket
        # on it, offline and over its quantity.
        vorrat.auftrag = "E2E/%s-%d" % (art, int(time.time()))
        zweit = next(x for x in vorrat.scheine if x["kennzeichen"] == "HH-AB 123" and x["zweit_zeit"])
        auftrag_sql = [("INSERT INTO auftrag_scheine (station, datei, auftrag, art, zeit, bediener, offline) "
                        "VALUES ({0}, {0}, {0}, 'Buchung', {0}, 'Otto', 1)", (station, zweit["datei"], vorrat.auftrag,
                                                                           zweit["zweit_zeit"])),
                       ("INSERT INTO auftrag_konflikte (auftrag, station, datei, zeit, ueber_kg) "
                        "VALUES ({0}, {0}, {0}, {0}, 3200)", (vorrat.auftrag, station, zweit["datei"],
                                                              zweit["zweit_zeit"]))]
        if a.pg:
            psql(a.pg, "DELETE FROM wiegescheine WHERE station = '%s'; DELETE FROM ereignisse WHERE station = '%s'; "
                 "DELETE FROM auftrag_scheine WHERE station = '%s'; DELETE FROM auftrag_konflikte WHERE station = '%s'"
                 % (station, station, station, station))
            import shlex  # noqa: F401 (values go in as psql variables below)
            for sql, werte in vorrat.sql("%s"):
                # psql has no placeholders: quote the values as literals.
                def lit(v):
                    if v is None:
                        return "NULL"
                    if isinstance(v, int):
                        return str(v)
                    return "'" + str(v).replace("'", "''") + "'"
                psql(a.pg, sql % tuple(lit(v) for v in werte))
            for sql, werte in auftrag_sql:
                psql(a.pg, sql.format("%s") % tuple(lit(v) for v in werte))
        else:
            db = sqlite3.connect(os.path.join(tmp, "Daten", "Zentrale.sqlite"))
            for sql, werte in vorrat.sql("?"):
                db.execute(sql, werte)
            for sql, werte in auftrag_sql:
                db.execute(sql.format("?"), werte)
            db.commit()
            db.close()

        port = freier_port()
        basis = "http://127.0.0.1:%d" % port
        umgebung.pop("WAAGE_BUERO_PASSWORT")
        server = subprocess.Popen([a.server] + ziel + ["--port", str(port)], env=umgebung)
        try:
            for _ in range(300):
                try:
                    urllib.request.urlopen(basis + "/anmelden", timeout=1)
                    break
                except Exception:
                    time.sleep(0.1)
            durchlauf(a, vorrat, benutzer, basis, art, tmp)
        finally:
            server.terminate()
            server.wait(timeout=10)
    print("office browser test (%s): in Ordnung" % art)


def durchlauf(a, vorrat, benutzer, basis, art, tmp):
    downloads = os.path.join(tmp, "downloads")
    os.makedirs(downloads)
    optionen = webdriver.ChromeOptions()
    for o in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1280,1000"):
        optionen.add_argument(o)
    optionen.add_experimental_option("prefs", {"download.default_directory": downloads,
                                               "download.prompt_for_download": False,
                                               "plugins.always_open_pdf_externally": True})
    b = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=optionen)
    b.set_page_load_timeout(30)
    nummer = [0]

    def bild(name):
        nummer[0] += 1
        b.save_screenshot(os.path.join(a.bilder, "%s-%02d-%s.png" % (art, nummer[0], name)))

    def klicken_und_laden(element):
        # A click on a submit button or link returns before the next page is
        # there; wait for the old page to go, or the check reads the old one.
        element.click()
        try:
            WebDriverWait(b, 20).until(EC.staleness_of(element))
        except Exception:
            pass  # the checks that follow say what is wrong

    def kein_alert():
        try:
            b.switch_to.alert
            fehler("ein Skript aus den Daten lief: " + b.current_url)
        except NoAlertPresentException:
            pass

    try:
        # Without a session every page leads to the login.
        for pfad in ("/", "/wiegescheine", "/journal", "/wiegeschein/1"):
            b.get(basis + pfad)
            pruefe(b.current_url == basis + "/anmelden", "ohne Sitzung nicht zur Anmeldung: " + pfad)
        bild("anmelden")

        def anmelden(passwort):
            b.find_element(By.ID, "name").clear()
            b.find_element(By.ID, "name").send_keys(benutzer)
            b.find_element(By.ID, "passwort").send_keys(passwort)
            klicken_und_laden(b.find_element(By.ID, "anmelden"))

        anmelden("falsch-falsch")
        pruefe("Name oder Passwort ist falsch." in b.find_element(By.ID, "meldung").text, "falsches Passwort angenommen")
        pruefe(not b.get_cookies(), "Cookie trotz falschem Passwort")
        bild("anmelden-abgelehnt")
        anmelden(PASSWORT)
        pruefe(b.current_url == basis + "/", "nach der Anmeldung nicht auf der Übersicht: " + b.current_url)
        keks = b.get_cookie("sitzung")
        pruefe(keks and keks.get("httpOnly") and keks.get("sameSite") == "Strict", "Cookie nicht HttpOnly/Strict: %r" % keks)

        # Overview: the truck inside, the hostile plate as text, today's sum.
        kein_alert()
        hof = b.find_element(By.ID, "hof").text
        pruefe(BOESE in hof, "feindliches Kennzeichen nicht als Text gezeigt")
        pruefe(vorrat.station in hof and "1 h 3" in hof, "Station oder Zeit im Werk fehlt:\n" + hof)
        pruefe(not b.find_elements(By.CSS_SELECTOR, "#hof script"), "ein script-Element aus den Daten")
        heute = b.find_element(By.ID, "heute").text
        pruefe("36.220 kg" in heute or art == "postgres", "Netto von heute falsch:\n" + heute)
        bild("uebersicht")

        # Search in this station.
        b.get(basis + "/wiegescheine")
        b.find_element(By.ID, "suche").send_keys("kies")
        b.find_element(By.CSS_SELECTOR, "select[name=station] option[value='%s']" % vorrat.station).click()
        klicken_und_laden(b.find_element(By.ID, "suchen"))
        pruefe(b.find_element(By.ID, "anzahl").text == "2", "Suche nach kies: " + b.find_element(By.ID, "anzahl").text)
        pruefe(b.find_element(By.ID, "netto").text == "20.220 kg", "Netto der Suche: " + b.find_element(By.ID, "netto").text)
        bild("suche")

        # A ticket and its PDF.
        klicken_und_laden(b.find_element(By.LINK_TEXT, "HH-AB 123"))
        kein_alert()
        pruefe("/wiegeschein/" in b.current_url, "kein Wiegeschein geöffnet")
        seite = b.find_element(By.CSS_SELECTOR, "svg.schein").get_attribute("innerHTML")
        pruefe("Wiegeschein" in seite and "HH-AB 123" in seite and "20220 kg" in seite.replace(" ", "")
               or "20220" in seite.replace(" ", ""), "Wiegeschein-Seite unvollständig")
        bild("wiegeschein")
        b.find_element(By.ID, "pdf").click()
        # Chromium puts an empty file of the final name there first and renames
        # the finished download over it: done is when no part file is left.
        pdf = None
        for _ in range(300):
            namen = os.listdir(downloads)
            fertig = [f for f in namen if f.endswith(".pdf")]
            if fertig and not any(f.endswith(".crdownload") for f in namen) \
                    and os.path.getsize(os.path.join(downloads, fertig[0])) > 0:
                pdf = os.path.join(downloads, fertig[0])
                break
            time.sleep(0.1)
        pruefe(pdf, "PDF nicht heruntergeladen")
        with open(pdf, "rb") as f:
            pruefe(f.read(5) == b"%PDF-", "Download ist kein PDF")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
        pruefe("HH-AB 123" in text and "Wiegeschein" in text and "Netto" in text, "PDF-Text:\n" + text)
        # The same page as the command line's --pdf of that ticket (but the print time).
        schein = next(x for x in vorrat.scheine if x["kennzeichen"] == "HH-AB 123" and x["zweit_zeit"])
        datei = os.path.join(tmp, schein["datei"])
        with open(datei, "wb") as f:
            f.write(schein["inhalt"].encode("cp1252"))
        subprocess.run([a.waage, "--pdf", datei, os.path.join(tmp, "cli.pdf")], check=True)
        cli = subprocess.run(["pdftotext", "-layout", os.path.join(tmp, "cli.pdf"), "-"], capture_output=True,
                             text=True).stdout

        # The office knows the ticket's order from the store; a ticket file
        # copied out of its station's folder does not.
        pruefe(any(z.strip().startswith("Auftrag:") and vorrat.auftrag in z for z in text.splitlines()),
               "PDF ohne Auftrag:\n" + text)

        # Word by word and line by line: the order's line moves the layout's columns.
        def ohne_druckzeit(t):
            return [" ".join(z.split()) for z in t.splitlines()
                    if z.strip() and "Gedruckt am:" not in z and not z.strip().startswith("Auftrag:")]
        pruefe(ohne_druckzeit(text) == ohne_druckzeit(cli), "PDF weicht von --pdf ab:\n" + text + "\n---\n" + cli)

        # The CSV files: fetched with the browser's session, parsed, and
        # byte for byte the command line's for the same tickets.
        kekse = "; ".join("%s=%s" % (k["name"], k["value"]) for k in b.get_cookies())
        tag = vorrat.heute.strftime("%d.%m.%Y")

        def laden(pfad):
            anfrage = urllib.request.Request(basis + pfad, headers={"Cookie": kekse})
            with urllib.request.urlopen(anfrage, timeout=30) as antwort:
                return antwort.read()

        ordner = os.path.join(tmp, "cli")
        vorrat.ordner_schreiben(os.path.join(ordner, "Wiegescheine"))
        for pfad, option in (("/export.csv", "--export"), ("/tagessummen.csv", "--tagessummen")):
            netz = laden(pfad + "?von=%s&bis=%s" % (tag, tag))
            zeilen = list(csv.reader(io.StringIO(netz.decode("utf-8-sig")), delimiter=";"))
            pruefe(len(zeilen) >= 2, pfad + " ohne Zeilen")
            if art == "sqlite":
                cli = subprocess.run([a.waage, option, tag, tag, "--arbeitsordner", ordner],
                                     capture_output=True, check=False).stdout
                if pfad == "/export.csv":
                    # The office's two order columns after the command line's own.
                    pruefe(zeilen[0][-2:] == ["Auftrag", "Baustelle"], "Auftragsspalten fehlen: %r" % zeilen[0])
                    netz = b"\r\n".join(z.rsplit(b";", 2)[0] if z else z for z in netz.split(b"\r\n"))
                pruefe(netz == cli, pfad + " weicht von " + option + " ab:\n%r\n%r" % (netz, cli))
        von = vorrat.drinnen_seit.strftime("%d.%m.%Y")
        export = list(csv.DictReader(io.StringIO(laden("/export.csv?von=%s&bis=%s" % (von, tag)).decode("utf-8-sig")),
                                     delimiter=";"))
        eigene = [z for z in export if z["Kennzeichen"] in ("HH-AB 123", "OD-X 7", BOESE)]
        # One row per visit: two weighed out, one still inside.
        pruefe(len(eigene) == 3, "Export: %d eigene Zeilen" % len(eigene))
        pruefe(sorted(z["Art"] for z in eigene) == ["Zweitwägung", "Zweitwägung", "nur Erstwägung"],
               "Export-Arten: %r" % [z["Art"] for z in eigene])
        pruefe(sum(int(z["Netto kg"] or 0) for z in eigene) == 36220, "Export-Netto")
        gebucht = [z for z in eigene if z["Kennzeichen"] == "HH-AB 123"]
        # The order is made further down: its number already stands beside the booked ticket.
        pruefe(gebucht[0]["Auftrag"] == vorrat.auftrag, "Auftrag im Export: %r" % gebucht)

        # Daily totals and the chart.
        b.get(basis + "/tagessummen")
        balken = b.find_elements(By.CSS_SELECTOR, "svg#diagramm rect.balken")
        pruefe(len(balken) >= 2 and all(int(x.get_attribute("width")) >= 0 for x in balken), "Diagramm fehlt")
        pruefe(any(int(x.get_attribute("width")) > 0 for x in balken), "Diagramm ohne Balken")
        pruefe(b.find_element(By.ID, "diagramm").size["height"] > 0, "Diagramm nicht gezeichnet")
        bild("tagessummen")

        # The journal and its chain.
        b.get(basis + "/journal?station=" + vorrat.station)
        ketten = b.find_element(By.ID, "ketten").text
        pruefe("Kette in Ordnung (4 Einträge geprüft)" in ketten, "Journalkette: " + ketten)
        bild("journal")

        # Bad input gets German pages.
        b.get(basis + "/wiegeschein/abc")
        pruefe("Wiegeschein nicht gefunden" in b.page_source, "keine 404-Seite")
        bild("nicht-gefunden")
        b.get(basis + "/wiegescheine?von=31.02.2026")
        pruefe("kein gültiges Datum" in b.page_source, "keine 400-Seite")
        bild("falsches-datum")

        auftraege(a, b, basis, vorrat, bild, klicken_und_laden)

        # Logout.
        b.get(basis + "/")
        klicken_und_laden(b.find_element(By.ID, "abmelden"))
        pruefe(b.current_url == basis + "/anmelden", "nach dem Abmelden nicht auf der Anmeldung")
        b.get(basis + "/")
        pruefe(b.current_url == basis + "/anmelden", "nach dem Abmelden noch angemeldet")
        bild("abgemeldet")

        # A user without the right reads orders but may not change them.
        b.find_element(By.ID, "name").send_keys(benutzer + "-lesen")
        b.find_element(By.ID, "passwort").send_keys(PASSWORT)
        klicken_und_laden(b.find_element(By.ID, "anmelden"))
        b.get(basis + "/auftraege")
        pruefe(vorrat.auftrag in b.page_source and not b.find_elements(By.ID, "neu"), "Leser sieht das Formular")
        b.get(basis + "/auftraege?nr=" + urllib.parse.quote(vorrat.auftrag, safe=""))
        pruefe(not b.find_elements(By.ID, "schliessen") and "Nur lesen" in b.page_source, "Leser darf schließen")
        bild("auftrag-nur-lesen")
        # The form the page does not offer, sent from this site all the same.
        alt = b.find_element(By.TAG_NAME, "main")
        b.execute_script(
            "const f = document.createElement('form'); f.method = 'post'; f.action = '/auftraege';"
            "for (const [n, w] of [['nummer', 'X-1'], ['kunde', 'A'], ['material', 'B']]) {"
            " const i = document.createElement('input'); i.name = n; i.value = w; f.appendChild(i); }"
            "document.body.appendChild(f); f.submit();")
        WebDriverWait(b, 20).until(EC.staleness_of(alt))
        pruefe("Keine Berechtigung" in b.page_source and "Recht „Aufträge“" in b.page_source,
               "Formular ohne Recht angenommen:\n" + b.page_source[:500])
        bild("ohne-recht")
    finally:
        b.quit()


def auftraege(a, b, basis, vorrat, bild, klicken_und_laden):
    """Make, change and close an order as a clerk with the right; a form from another site is refused."""
    nr = vorrat.auftrag
    b.get(basis + "/")
    konflikte = b.find_element(By.ID, "auftragskonflikte").text
    pruefe(nr in konflikte and "3,2 t" in konflikte, "Auftragskonflikt fehlt:\n" + konflikte)

    b.get(basis + "/auftraege")
    b.find_element(By.CSS_SELECTOR, "#neu summary").click()

    def ausfuellen(werte):
        for name, wert in werte.items():
            feld = b.find_element(By.ID, name)
            if feld.tag_name == "select":
                feld.find_element(By.CSS_SELECTOR, "option[value='%s']" % wert).click()
            else:
                feld.clear()
                feld.send_keys(wert)

    werte = {"nummer": nr, "richtung": "Ausgang", "kunde": "", "material": "Kies 0/32",
             "baustelle": "Neubau Brückenstraße", "menge": "400", "preis": "12,50", "mwst": "19",
             "gueltig_von": "01.12.2026", "gueltig_bis": "30.11.2026"}
    b.execute_script("document.getElementById('kunde').removeAttribute('required')")
    ausfuellen(werte)
    klicken_und_laden(b.find_element(By.ID, "anlegen"))
    fehlertext = b.find_element(By.ID, "formularfehler").text
    pruefe("Bitte den Kunden angeben." in fehlertext and "liegt vor „gültig von“" in fehlertext,
           "Formularfehler:\n" + fehlertext)
    pruefe(b.find_element(By.ID, "menge").get_attribute("value") == "400", "Eingabe verloren")
    bild("auftrag-fehler")
    werte.update({"kunde": "Bau Süd GmbH", "gueltig_bis": "31.12.2099"})
    ausfuellen(werte)
    klicken_und_laden(b.find_element(By.ID, "anlegen"))
    pruefe("/auftraege/" in b.current_url, "nach dem Anlegen nicht auf der Auftragsseite: " + b.current_url)
    pruefe(b.find_element(By.ID, "vereinbart").text == "400 t", "vereinbart: " + b.find_element(By.ID, "vereinbart").text)
    pruefe(b.find_element(By.ID, "gewogen").text == "20,22 t", "gewogen: " + b.find_element(By.ID, "gewogen").text)
    pruefe(b.find_element(By.ID, "offen").text == "379,78 t", "offen: " + b.find_element(By.ID, "offen").text)
    pruefe(b.find_elements(By.CSS_SELECTOR, "#scheine a[href^='/wiegeschein/']"), "Wiegeschein nicht verlinkt")

    # A change after the first weighing is journalled; the weighed stays.
    b.find_element(By.CSS_SELECTOR, "#aendern summary").click()
    ausfuellen({"menge": "300", "preis": "13"})
    klicken_und_laden(b.find_element(By.ID, "speichern"))
    journal = b.find_element(By.ID, "aenderungen").text
    pruefe("Menge" in journal and "400 t" in journal and "300 t" in journal and "13,00 €" in journal,
           "Änderungsjournal:\n" + journal)
    pruefe(b.find_element(By.ID, "gewogen").text == "20,22 t", "Änderung hat Gewogenes verändert")
    bild("auftrag")

    # The list with its search.
    b.get(basis + "/auftraege")
    b.find_element(By.ID, "suche").send_keys("brückenS")
    klicken_und_laden(b.find_element(By.ID, "suchen"))
    zeilen = b.find_elements(By.CSS_SELECTOR, "#auftraege tbody tr")
    pruefe(any(nr in z.text for z in zeilen), "Suche findet den Auftrag nicht")
    bild("auftraege")

    # A form from another site (here a page of no origin) is refused.
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False, encoding="utf-8") as f:
        fremd = f.name
        f.write("<form id=f method=post action='%s/auftraege/%s'><input name=aktion value=schliessen></form>"
                "<script>document.getElementById('f').submit()</script>" % (basis, urllib.parse.quote(nr, safe="")))
    b.get("file://" + fremd)
    WebDriverWait(b, 20).until(lambda d: d.current_url.startswith(basis))
    os.unlink(fremd)
    pruefe("Formular abgelehnt" in b.page_source, "fremdes Formular angenommen:\n" + b.page_source[:500])
    bild("fremdes-formular")
    b.get(basis + "/auftraege/" + urllib.parse.quote(nr, safe=""))
    pruefe("offen" in b.find_element(By.ID, "zustand_anzeige").text, "fremdes Formular hat geschlossen")

    # Closing.
    klicken_und_laden(b.find_element(By.ID, "schliessen"))
    pruefe(b.find_element(By.ID, "zustand_anzeige").text == "geschlossen", "nicht geschlossen")
    pruefe(not b.find_elements(By.ID, "schliessen"), "ein geschlossener Auftrag lässt sich noch schließen")


if __name__ == "__main__":
    main()
