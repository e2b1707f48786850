#!/usr/bin/env python3
"""Times programs in turn, so a busy machine's load falls on all of them alike.

Each round runs every command once, in a new random order; the medians of wall
time, user + system time and peak memory (from the kernel's rusage) are printed
with their ratio to the first command, the yardstick.
Usage: im_wechsel.py [-r RUNDEN] [-w AUFWAERMEN] NAME=BEFEHL NAME=BEFEHL ...
The commands are split on blanks; the environment and working folder are the caller's.
"""
import argparse
import os
import random
import shlex
import statistics
import subprocess
import threading
import time


def einmal(befehl):
    beginn = time.perf_counter()
    p = subprocess.Popen(befehl, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wache = threading.Timer(60, p.kill)  # one that hangs ends the run with its name
    wache.start()
    _, status, nutzung = os.wait4(p.pid, 0)
    wache.cancel()
    wand = time.perf_counter() - beginn
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise SystemExit(f"{shlex.join(befehl)}: Rückgabe {p.returncode}")
    return wand * 1000, (nutzung.ru_utime + nutzung.ru_stime) * 1000, nutzung.ru_maxrss


def main():
    a = argparse.ArgumentParser()
    a.add_argument("-r", "--runden", type=int, default=30)
    a.add_argument("-w", "--aufwaermen", type=int, default=3)
    a.add_argument("befehle", nargs="+")
    args = a.parse_args()
    befehle = []
    for b in args.befehle:
        name, _, text = b.partition("=")
        befehle.append((name, shlex.split(text)))
    for _ in range(args.aufwaermen):
        for _, b in befehle:
            einmal(b)
    werte = {name: [] for name, _ in befehle}
    for _ in range(args.runden):
        reihe = list(befehle)
        random.shuffle(reihe)
        for name, b in reihe:
            werte[name].append(einmal(b))
    median = {n: [statistics.median(w[i] for w in werte[n]) for i in range(3)] for n in werte}
    basis = median[befehle[0][0]]
    print(f"{'':24} {'Wand ms':>9} {'CPU ms':>9} {'Spitze KiB':>11}   Verhältnis Wand / CPU / Speicher")
    for name, _ in befehle:
        m = median[name]
        print(f"{name:24} {m[0]:9.1f} {m[1]:9.1f} {m[2]:11.0f}   "
              f"{m[0] / basis[0]:.2f} / {m[1] / basis[1]:.2f} / {m[2] / basis[2]:.2f}")
    print(f"(Mediane aus {args.runden} Runden im Wechsel)")


if __name__ == "__main__":
    main()
