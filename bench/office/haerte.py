#!/usr/bin/python3
"""Figures of the office server under attack and load, beside a calm server.

  haerte.py --basis http://127.0.0.1:PORT --cookie sitzung=... --pid PID [--teil last|speicher|haengt]

last:     a logged-in page, median of 20, calm and with 200 idle and 50
          slow-header connections open (spread over 127.0.0.x addresses).
speicher: memory after each large page beside idle memory; the journal of
          one day, median of 20.
haengt:   every page's status and time while the store hangs (the caller
          stops the store before and continues it after).
flut:     a logged-in page, calm and while 40 clients try new login names.
suche:    searches over a month and over all years, median of 20.
gross:    a store of a plant's whole history (PostgreSQL, 10^6 tickets): memory
          during and after one and eight 100-year CSVs, page 1 beside the
          page 9,999 reached by its key, ten clients on deep pages, the real
          user logging in with a typo during a login flood; overview pages
          from another address all the while.
"""
import argparse, http.client, re, socket, statistics, threading, time, urllib.parse


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for zeile in f:
            if zeile.startswith("VmRSS:"):
                return int(zeile.split()[1]) / 1024
    return 0.0


def abrufen(basis, pfad, cookie="", zeitlimit=60, quelle=None):
    u = urllib.parse.urlsplit(basis)
    v = http.client.HTTPConnection(u.hostname, u.port, timeout=zeitlimit,
                                   source_address=(quelle, 0) if quelle else None)
    start = time.monotonic()
    try:
        v.request("GET", pfad, headers={"Cookie": cookie} if cookie else {})
        r = v.getresponse()
        laenge = 0
        while True:
            teil = r.read(1 << 16)
            if not teil:
                break
            laenge += len(teil)
        return r.status, time.monotonic() - start, laenge
    except Exception as e:  # a hang shows as the time-out
        return f"{type(e).__name__}", time.monotonic() - start, 0
    finally:
        v.close()


def median_ms(basis, pfad, cookie, n=20):
    zeiten = []
    for _ in range(n):
        status, dauer, _ = abrufen(basis, pfad, cookie)
        if status != 200:
            raise SystemExit(f"{pfad}: {status}")
        zeiten.append(dauer * 1000)
    return statistics.median(zeiten), max(zeiten)


def last(a):
    u = urllib.parse.urlsplit(a.basis)
    ruhig = median_ms(a.basis, "/", a.cookie)
    offen, stop = [], threading.Event()

    def verbinden(i):
        s = socket.socket()
        s.bind((f"127.0.0.{10 + i % 40}", 0))  # many clients, as many addresses
        s.connect((u.hostname, u.port))
        return s

    for i in range(200):
        offen.append(verbinden(i))
    langsam = []
    for i in range(50):
        s = verbinden(i + 200)
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        langsam.append(s)

    def tropfen():  # one header line every 5 s, as long as the server keeps them
        while not stop.wait(5):
            for s in list(langsam):
                try:
                    s.sendall(b"X-Langsam: 1\r\n")
                except OSError:
                    langsam.remove(s)

    t = threading.Thread(target=tropfen, daemon=True)
    t.start()
    time.sleep(1)
    belastet = median_ms(a.basis, "/", a.cookie)
    css = median_ms(a.basis, "/stil.css", "")
    stop.set()
    for s in offen + langsam:
        s.close()
    print(f"Übersicht, ruhig:                         Median {ruhig[0]:7.1f} ms  (max {ruhig[1]:.1f})")
    print(f"Übersicht, 200 offen + 50 langsame Köpfe: Median {belastet[0]:7.1f} ms  (max {belastet[1]:.1f})")
    print(f"stil.css,  200 offen + 50 langsame Köpfe: Median {css[0]:7.1f} ms  (max {css[1]:.1f})")


def speicher(a):
    time.sleep(0.5)
    ruhe = rss_mb(a.pid)
    print(f"Speicher im Leerlauf: {ruhe:.0f} MB")
    seiten = [
        "/journal?von=01.06.2025&bis=01.06.2025",
        "/journal?von=01.01.1950&bis=31.12.2049",
        "/export.csv?von=01.01.1950&bis=31.12.2049",
        "/tagessummen.csv?von=01.01.1950&bis=31.12.2049",
        "/tagessummen?von=01.01.1950&bis=31.12.2049",
        "/wiegescheine?von=01.01.1950&bis=31.12.2049&suche=HH-1",
        "/",
    ]
    hoechst = ruhe
    for pfad in seiten:
        status, dauer, laenge = abrufen(a.basis, pfad, a.cookie, 300)
        time.sleep(0.3)
        nach = rss_mb(a.pid)
        hoechst = max(hoechst, nach)
        print(f"  {pfad:55s} {status} {dauer * 1000:8.0f} ms {laenge / 1e6:7.2f} MB  danach {nach:.0f} MB ({nach / ruhe:.2f}×)")
    print(f"größter Speicher nach einer Seite: {hoechst / ruhe:.2f}× des Leerlaufs")
    for name, pfad in [("Journal eines Tages", "/journal?von=01.06.2025&bis=01.06.2025"),
                       ("Journal eines Tages, eine Station", "/journal?von=01.06.2025&bis=01.06.2025&station=Tor%202")]:
        m = median_ms(a.basis, pfad, a.cookie)
        print(f"{name}: Median {m[0]:.1f} ms (max {m[1]:.1f})")
    # A deep page of the whole journal: page 1, then "nächste Seite" 40 times.
    pfad, zeiten = "/journal?von=01.01.2025&bis=31.12.2025&station=Tor%202", []
    for _ in range(41):
        u = urllib.parse.urlsplit(a.basis)
        v = http.client.HTTPConnection(u.hostname, u.port, timeout=60)
        start = time.monotonic()
        v.request("GET", pfad, headers={"Cookie": a.cookie})
        seite = v.getresponse().read().decode()
        zeiten.append(time.monotonic() - start)
        v.close()
        weiter = re.search(r'id="weiter" href="([^"]+)"', seite)
        if not weiter:
            break
        pfad = weiter.group(1).replace("&amp;", "&")
    print(f"Journal eines Jahres, eine Station: Seite 1 {zeiten[0] * 1000:.1f} ms, "
          f"Seite {len(zeiten)} per „nächste Seite“ {zeiten[-1] * 1000:.1f} ms")
    nach = rss_mb(a.pid)
    print(f"Speicher nach den Journalseiten: {nach:.0f} MB ({nach / ruhe:.2f}×)")


def haengt(a):
    for pfad, cookie in [("/stil.css", ""), ("/logo.png", ""), ("/anmelden", ""), ("/", a.cookie),
                         ("/wiegescheine", a.cookie), ("/journal", a.cookie), ("/export.csv", a.cookie),
                         ("/", a.cookie)]:
        status, dauer, _ = abrufen(a.basis, pfad, cookie, 150)
        print(f"  {pfad:15s} {status}  {dauer:6.2f} s")


def flut(a):
    """40 clients trying new names as fast as the server answers them."""
    u = urllib.parse.urlsplit(a.basis)
    stop = threading.Event()
    zaehler = {}

    def rate(i):
        n = 0
        while not stop.is_set():
            n += 1
            try:
                s = socket.create_connection((u.hostname, u.port), source_address=(f"127.0.2.{10 + i}", 0), timeout=30)
                koerper = f"name=rate{i}x{n}&passwort=falsch-{n}".encode()
                s.sendall(b"POST /anmelden HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: "
                          + str(len(koerper)).encode() + b"\r\n\r\n" + koerper)
                antwort = s.recv(64)
                s.close()
                status = antwort[9:12].decode(errors="replace")
                zaehler[status] = zaehler.get(status, 0) + 1
            except OSError:
                zaehler["Fehler"] = zaehler.get("Fehler", 0) + 1

    ruhig = median_ms(a.basis, "/", a.cookie)
    threads = [threading.Thread(target=rate, args=(i,), daemon=True) for i in range(40)]
    for t in threads:
        t.start()
    time.sleep(2)
    belastet = median_ms(a.basis, "/", a.cookie)
    stop.set()
    for t in threads:
        t.join()
    print(f"Übersicht, ruhig:                    Median {ruhig[0]:7.1f} ms  (max {ruhig[1]:.1f})")
    print(f"Übersicht, 40 Clients raten Namen:   Median {belastet[0]:7.1f} ms  (max {belastet[1]:.1f})")
    print(f"Antworten an die Rater: {dict(sorted(zaehler.items()))}")


def suche(a):
    jetzt = time.localtime()
    monat = time.strftime("01.%m.%Y", jetzt)
    heute = time.strftime("%d.%m.%Y", jetzt)
    for name, pfad in [("Monat, \"kies\"", f"/wiegescheine?von={monat}&bis={heute}&suche=kies"),
                       ("Monat, \"hh-eins\" (1 %)", f"/wiegescheine?von={monat}&bis={heute}&suche=hh-eins"),
                       ("alle Jahre, \"hh-eins 4207\" (ein Schein)",
                        "/wiegescheine?von=01.01.1900&bis=31.12.2100&suche=hh-eins+4207"),
                       ("alle Jahre, \"hh-eins\" (1 %)", "/wiegescheine?von=01.01.1900&bis=31.12.2100&suche=hh-eins"),
                       ("alle Jahre, \"fünf\" (5 %)",
                        "/wiegescheine?von=01.01.1900&bis=31.12.2100&suche=f%C3%BCnf")]:
        m = median_ms(a.basis, pfad, a.cookie)
        print(f"  {name:40s} Median {m[0]:7.1f} ms  (max {m[1]:.1f})")


def anmelden_roh(basis, quelle, name, passwort, zeitlimit=30):
    """One login POST from `quelle`; the status and the session cookie, if any."""
    u = urllib.parse.urlsplit(basis)
    v = http.client.HTTPConnection(u.hostname, u.port, timeout=zeitlimit, source_address=(quelle, 0))
    try:
        v.request("POST", "/anmelden", body=urllib.parse.urlencode({"name": name, "passwort": passwort}),
                  headers={"Content-Type": "application/x-www-form-urlencoded"})
        r = v.getresponse()
        r.read()
        m = re.match(r"(sitzung=[0-9a-f]+)", r.getheader("Set-Cookie") or "")
        return r.status, m.group(1) if m else ""
    except Exception as e:
        return type(e).__name__, ""
    finally:
        v.close()


class Wache:
    """The overview from an address of its own every half second, and the server's memory every 0.1 s."""

    def __init__(self, a):
        self.a, self.stop, self.abschnitt = a, threading.Event(), "Leerlauf"
        self.antworten, self.speicher = [], []
        self.faeden = [threading.Thread(target=self.uebersicht, daemon=True),
                       threading.Thread(target=self.messen, daemon=True)]
        for t in self.faeden:
            t.start()

    def uebersicht(self):
        while not self.stop.wait(0.5):
            status, dauer, _ = abrufen(self.a.basis, "/", self.a.cookie, 15, "127.0.4.1")
            self.antworten.append((self.abschnitt, status, dauer))

    def messen(self):
        while not self.stop.wait(0.1):
            self.speicher.append((self.abschnitt, rss_mb(self.a.pid)))

    def spitze(self, abschnitt):
        return max([m for n, m in self.speicher if n == abschnitt] or [0.0])

    def beenden(self):
        self.stop.set()
        for t in self.faeden:
            t.join()


def csv_holen(a, n, cookies):
    """n 100-year exports at once, cookies taken in turn; status, seconds, MB of each."""
    ergebnisse = [None] * n

    def holen(i):
        ergebnisse[i] = abrufen(a.basis, "/export.csv?von=01.01.1927&bis=31.12.2026", cookies[i % len(cookies)], 900,
                                f"127.0.6.{10 + i}")

    faeden = [threading.Thread(target=holen, args=(i,)) for i in range(n)]
    for t in faeden:
        t.start()
    for t in faeden:
        t.join()
    return ergebnisse


def gross(a):
    w = Wache(a)
    time.sleep(2)
    ruhe = rss_mb(a.pid)
    print(f"Speicher im Leerlauf: {ruhe:.0f} MB")

    def nach_abschnitt(name):
        time.sleep(2)
        nach = rss_mb(a.pid)
        print(f"  Spitze {w.spitze(name):.0f} MB ({w.spitze(name) / ruhe:.2f}×), "
              f"2 s danach {nach:.0f} MB ({nach / ruhe:.2f}×)")

    w.abschnitt = "eine CSV"
    status, dauer, laenge = csv_holen(a, 1, [a.cookie])[0]
    print(f"eine 100-Jahre-CSV: {status}, {dauer:.1f} s, {laenge / 1e6:.1f} MB")
    nach_abschnitt("eine CSV")

    for name, cookies in [("acht CSV, ein Benutzer", [a.cookie]), ("acht CSV, vier Benutzer", a.weitere)]:
        if not cookies:
            continue
        w.abschnitt = name
        t0 = time.monotonic()
        ergebnisse = csv_holen(a, 8, cookies)
        gut = [e for e in ergebnisse if e[0] == 200]
        print(f"{name}: in {time.monotonic() - t0:.1f} s; Status "
              + ", ".join(f"{s}" for s, _, _ in ergebnisse)
              + (f"; die ganzen je {min(d for _, d, _ in gut):.1f}–{max(d for _, d, _ in gut):.1f} s,"
                 f" {min(l for _, _, l in gut) / 1e6:.1f}–{max(l for _, _, l in gut) / 1e6:.1f} MB" if gut else ""))
        nach_abschnitt(name)

    # Page 1 and the page 9,999 by its key (the key of page 9,998's last row),
    # as "weiter" links carry it; one "weiter" from page 1 shows the link's form.
    w.abschnitt = "Seiten"
    basis = "/wiegescheine?von=01.01.1927&bis=31.12.2026"
    u = urllib.parse.urlsplit(a.basis)
    v = http.client.HTTPConnection(u.hostname, u.port, timeout=60)
    v.request("GET", basis, headers={"Cookie": a.cookie})
    seite1 = v.getresponse().read().decode()
    v.close()
    weiter = re.search(r'<a rel="next" href="([^"]+)"', seite1)
    print(f"Link „weiter“ von Seite 1: {weiter.group(1).replace('&amp;', '&') if weiter else 'keiner'}")
    tief = (f"{basis}&seite=9999&nach_zeit={urllib.parse.quote(a.tief_zeit)}&nach_id={a.tief_id}")
    status, _, _ = abrufen(a.basis, tief, a.cookie)
    erste = median_ms(a.basis, basis, a.cookie)
    tiefe = median_ms(a.basis, tief, a.cookie)
    print(f"Seite 1:                  Median {erste[0]:7.1f} ms  (max {erste[1]:.1f})")
    print(f"Seite 9.999 per Schlüssel: Median {tiefe[0]:7.1f} ms  (max {tiefe[1]:.1f}), {tiefe[0] / erste[0]:.2f}× Seite 1")
    status, _, _ = abrufen(a.basis, f"{basis}&seite=9999", a.cookie)
    print(f"Seite 9.999 ohne Schlüssel: {status}")
    w.abschnitt = "zehn tiefe Seiten"
    stop, zeiten = threading.Event(), []

    def tief_lesen(i):
        while not stop.is_set():
            zeiten.append(abrufen(a.basis, tief, a.cookie, 30, f"127.0.7.{10 + i}")[:2])

    faeden = [threading.Thread(target=tief_lesen, args=(i,)) for i in range(10)]
    for t in faeden:
        t.start()
    time.sleep(15)
    stop.set()
    for t in faeden:
        t.join()
    gute = sorted(d for s, d in zeiten if s == 200)
    print(f"zehn Clients auf Seite 9.999, 15 s: {len(gute)} von {len(zeiten)} mit 200, "
          f"Median {statistics.median(gute) * 1000 if gute else 0:.0f} ms, max {gute[-1] * 1000 if gute else 0:.0f} ms")
    nach_abschnitt("zehn tiefe Seiten")

    # 40 addresses guess the real user's password and new names; the real
    # user types it wrong once from a clean address, then right.
    w.abschnitt = "Anmeldeflut"
    stop, zaehler = threading.Event(), {}

    def rate(i):
        n = 0
        while not stop.is_set():
            n += 1
            name = a.name if n % 2 else f"rate{i}x{n}"
            status, _ = anmelden_roh(a.basis, f"127.0.2.{10 + i}", name, f"falsch-{n}")
            zaehler[status] = zaehler.get(status, 0) + 1

    def benutzer(quelle):
        t0 = time.monotonic()
        tippfehler, _ = anmelden_roh(a.basis, quelle, a.name, a.passwort + "x")
        versuche, status, cookie = [], None, ""
        while time.monotonic() - t0 < 120:
            status, cookie = anmelden_roh(a.basis, quelle, a.name, a.passwort)
            versuche.append(status)
            if cookie:
                break
            time.sleep(1)  # as a user would try again
        return (f"Tippfehler {tippfehler}, dann {', '.join(str(s) for s in versuche)}; "
                f"{'angemeldet' if cookie else 'NICHT angemeldet'} nach {time.monotonic() - t0:.1f} s")

    faeden = [threading.Thread(target=rate, args=(i,), daemon=True) for i in range(40)]
    for t in faeden:
        t.start()
    time.sleep(3)
    print(f"echter Benutzer während der Flut (127.0.5.1): {benutzer('127.0.5.1')}")
    time.sleep(5)
    print(f"echter Benutzer während der Flut (127.0.5.2): {benutzer('127.0.5.2')}")
    stop.set()
    for t in faeden:
        t.join()
    print(f"Antworten an die Rater: {dict(sorted((str(k), n) for k, n in zaehler.items()))}")
    time.sleep(1)
    print(f"echter Benutzer nach der Flut (127.0.5.3):    {benutzer('127.0.5.3')}")
    nach_abschnitt("Anmeldeflut")

    w.abschnitt = "Ende"
    time.sleep(3)
    w.beenden()
    ende = rss_mb(a.pid)
    print(f"Speicher am Ende: {ende:.0f} MB ({ende / ruhe:.2f}× des Leerlaufs)")
    print("Übersicht von 127.0.4.1 alle 0,5 s (Ziel < 1 s):")
    for abschnitt in dict.fromkeys(n for n, _, _ in w.antworten):
        r = [(s, d) for n, s, d in w.antworten if n == abschnitt]
        gut = sorted(d for s, d in r if s == 200)
        print(f"  {abschnitt:26s} {len(gut):3d} von {len(r):3d} mit 200, über 1 s: "
              f"{sum(1 for s, d in r if s != 200 or d >= 1.0):2d}, max {max(d for _, d in r) * 1000:6.0f} ms")


p = argparse.ArgumentParser()
p.add_argument("--basis", required=True)
p.add_argument("--cookie", default="")
p.add_argument("--pid", type=int, default=0)
p.add_argument("--teil", default="last")
p.add_argument("--name", default="last")
p.add_argument("--passwort", default="last-test-1")
p.add_argument("--weitere", nargs="*", default=[], help="cookies of further users (gross)")
p.add_argument("--tief-zeit", default="")
p.add_argument("--tief-id", default="0")
a = p.parse_args()
{"last": last, "flut": flut, "speicher": speicher, "haengt": haengt, "suche": suche, "gross": gross}[a.teil](a)
