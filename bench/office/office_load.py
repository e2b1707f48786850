#!/usr/bin/python3
"""50 browsers reloading the overview of a running waage-buero.

Bounded in count and time: each client logs in once (or shares a cookie),
then reloads "/" --runden times; the whole run stops after --sekunden.
Prints the pages served, failures, the latency median and 95th percentile,
and the server's resident memory before, during and after the load.

  office_load.py --basis http://127.0.0.1:8080 --cookie sitzung=... --pid PID
"""
import argparse
import http.client
import statistics
import threading
import time
import urllib.parse


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for zeile in f:
            if zeile.startswith("VmRSS:"):
                return int(zeile.split()[1])
    return -1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--basis", required=True)
    p.add_argument("--cookie", required=True)
    p.add_argument("--pid", type=int, required=True)
    p.add_argument("--clients", type=int, default=50)
    p.add_argument("--runden", type=int, default=40)
    p.add_argument("--sekunden", type=float, default=120)
    p.add_argument("--pfad", default="/")
    a = p.parse_args()
    ziel = urllib.parse.urlparse(a.basis)
    ende = time.monotonic() + a.sekunden
    zeiten, fehler = [], []
    sperre = threading.Lock()
    speicher = [rss_kib(a.pid)]

    def client():
        verbindung = http.client.HTTPConnection(ziel.hostname, ziel.port, timeout=30)
        for _ in range(a.runden):
            if time.monotonic() > ende:
                break
            t0 = time.perf_counter()
            try:
                verbindung.request("GET", a.pfad, headers={"Cookie": a.cookie})
                antwort = verbindung.getresponse()
                koerper = antwort.read()
                gut = antwort.status == 200 and b"</html>" in koerper
            except Exception as e:  # a refused or dropped connection counts as a failure
                gut = False
                koerper = str(e).encode()
                verbindung.close()
                verbindung = http.client.HTTPConnection(ziel.hostname, ziel.port, timeout=30)
            dauer = time.perf_counter() - t0
            with sperre:
                (zeiten if gut else fehler).append(dauer if gut else koerper[:80])
        verbindung.close()

    def messen():
        while time.monotonic() < ende and any(t.is_alive() for t in faeden):
            speicher.append(rss_kib(a.pid))
            time.sleep(0.2)

    faeden = [threading.Thread(target=client) for _ in range(a.clients)]
    t0 = time.monotonic()
    for t in faeden:
        t.start()
    messer = threading.Thread(target=messen)
    messer.start()
    for t in faeden:
        t.join()
    messer.join()
    dauer = time.monotonic() - t0
    time.sleep(1)
    speicher.append(rss_kib(a.pid))
    zeiten.sort()
    print("clients %d, pages asked %d, served %d, failed %d, in %.1f s (%.0f pages/s)"
          % (a.clients, a.clients * a.runden, len(zeiten), len(fehler), dauer, len(zeiten) / dauer))
    if zeiten:
        print("latency median %.1f ms, p95 %.1f ms, max %.1f ms"
              % (statistics.median(zeiten) * 1000, zeiten[int(len(zeiten) * 0.95) - 1] * 1000, zeiten[-1] * 1000))
    print("server RSS KiB: before %d, peak %d, after %d" % (speicher[0], max(speicher), speicher[-1]))
    if fehler:
        print("first failures:", fehler[:3])


if __name__ == "__main__":
    main()
