#!/usr/bin/env python3
"""Speed test of the Wi-Fi page: the delay and the download and upload speeds
against one server, printed one line each as they are known:

    Ping: 23.4 ms
    Download: 87.12 Mbit/s
    Upload: 21.50 Mbit/s

The server is ZENTIDY_SPEEDTEST_URL (the edition's setting); it answers
GET <url>/__down?bytes=N with N bytes and takes POST <url>/__up. Without a
server or a network it says why on standard error and exits with 1.
"""

import os
import statistics
import sys
import time
import urllib.error
import urllib.request

BASE = os.environ.get("ZENTIDY_SPEEDTEST_URL", "").rstrip("/")
TIMEOUT = float(os.environ.get("ZENTIDY_SPEEDTEST_TIMEOUT", "15"))
# Each phase stops after this many seconds or bytes, whichever comes first.
PHASE_SECONDS = float(os.environ.get("ZENTIDY_SPEEDTEST_SECONDS", "8"))
DOWN_BYTES = int(os.environ.get("ZENTIDY_SPEEDTEST_DOWN_BYTES", str(100 * 1000 * 1000)))
UP_BYTES = int(os.environ.get("ZENTIDY_SPEEDTEST_UP_BYTES", str(25 * 1000 * 1000)))
CHUNK = 10 * 1000 * 1000
AGENT = {"User-Agent": "zentidy-speedtest/1"}


def say(line):
    print(line, flush=True)


def fail(reason):
    print(f"Error: {reason}", file=sys.stderr, flush=True)
    sys.exit(1)


def ping():
    times = []
    for _ in range(5):
        request = urllib.request.Request(f"{BASE}/__down?bytes=0", headers=AGENT)
        start = time.perf_counter()
        with urllib.request.urlopen(request, timeout=TIMEOUT) as reply:
            reply.read()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def mbits(count, seconds):
    return count * 8 / max(seconds, 1e-6) / 1e6


def download():
    total = 0
    start = time.perf_counter()
    while total < DOWN_BYTES and time.perf_counter() - start < PHASE_SECONDS:
        size = min(CHUNK, DOWN_BYTES - total)
        request = urllib.request.Request(f"{BASE}/__down?bytes={size}", headers=AGENT)
        with urllib.request.urlopen(request, timeout=TIMEOUT) as reply:
            while True:
                piece = reply.read(256 * 1024)
                if not piece:
                    break
                total += len(piece)
    return mbits(total, time.perf_counter() - start)


def upload():
    total = 0
    start = time.perf_counter()
    while total < UP_BYTES and time.perf_counter() - start < PHASE_SECONDS:
        size = min(CHUNK, UP_BYTES - total)
        request = urllib.request.Request(f"{BASE}/__up", data=bytes(size), method="POST",
                                         headers={**AGENT, "Content-Type": "application/octet-stream"})
        with urllib.request.urlopen(request, timeout=TIMEOUT) as reply:
            reply.read()
        total += size
    return mbits(total, time.perf_counter() - start)


def main():
    if not BASE.startswith(("http://", "https://")):
        fail("no speed-test server is set")
    try:
        say(f"Ping: {ping():.1f} ms")
        say(f"Download: {download():.2f} Mbit/s")
        say(f"Upload: {upload():.2f} Mbit/s")
    except (urllib.error.URLError, OSError, ValueError) as error:
        fail(getattr(error, "reason", error))


if __name__ == "__main__":
    main()
