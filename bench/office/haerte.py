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
"""
import argparse, http.client, socket, statistics, threading, time, urllib.parse


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for zeile in f:
            if zeile.startswith("VmRSS:"):
                return int(zeile.split()[1]) / 1024
    return 0.0


def abrufen(basis, pfad, cookie="", zeitlimit=60):
    u = urllib.parse.urlsplit(basis)
    v = http.client.HTTPConnection(u.hostname, u.port, timeout=zeitlimit)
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
        "/journal?von=01.12.2026&bis=01.12.2026",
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
    tag = median_ms(a.basis, "/journal?von=01.12.2026&bis=01.12.2026", a.cookie)
    print(f"Journal eines Tages: Median {tag[0]:.1f} ms (max {tag[1]:.1f})")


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


p = argparse.ArgumentParser()
p.add_argument("--basis", required=True)
p.add_argument("--cookie", default="")
p.add_argument("--pid", type=int, default=0)
p.add_argument("--teil", default="last")
a = p.parse_args()
{"last": last, "flut": flut, "speicher": speicher, "haengt": haengt, "suche": suche}[a.teil](a)
