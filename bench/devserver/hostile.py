#!/usr/bin/env python3
"""Hostile local clients against a running development service, measured.

Starts its own orvi-devserver on a free loopback port with a fresh data folder, runs each
attack and prints what the service did and what it cost: the status it answered, its memory
(peak resident set, from /proc), and how long a normal request took meanwhile. Not a test:
run it by hand,

    bench/devserver/hostile.py build/bin/orvi-devserver [--slow-seconds 30]

Everything is bounded in time; the service is stopped at the end.
"""
import argparse
import gzip
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import tempfile
import threading
import time


class Service:
    def __init__(self, binary, data, extra=()):
        self.proc = subprocess.Popen([binary, "--port", "0", "--data", data, *extra],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r"127\.0\.0\.1:(\d+)/v1", line)
        if not m:
            raise SystemExit("the service did not start: " + line)
        self.port = int(m.group(1))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)

    def status(self, field):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) // 1024  # MiB
        return -1

    def reset_peak(self):
        # Writing 5 to clear_refs resets the peak resident set (VmHWM).
        try:
            with open(f"/proc/{self.proc.pid}/clear_refs", "w") as f:
                f.write("5")
            return True
        except OSError:
            return False

    def request(self, raw, timeout=30.0):
        """Sends raw bytes on a new connection; (status, body, seconds)."""
        start = time.monotonic()
        s = socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
        try:
            s.sendall(raw)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            m = re.search(rb"Content-Length: (\d+)", head, re.I)
            want = int(m.group(1)) if m else 0
            while len(body) < want:
                chunk = s.recv(65536)
                if not chunk:
                    break
                body += chunk
            status = int(head.split()[1]) if head.startswith(b"HTTP/") else 0
            return status, body, time.monotonic() - start
        except OSError:
            return 0, b"", time.monotonic() - start
        finally:
            s.close()


def http(method, path, body=None, token=None, headers=()):
    lines = [f"{method} /v1{path} HTTP/1.1", "Host: 127.0.0.1", "Connection: close", *headers]
    if token:
        lines.append(f"Authorization: Bearer {token}")
    payload = b""
    if body is not None:
        payload = body if isinstance(body, bytes) else json.dumps(body).encode()
        if not any(h.lower().startswith("content-type") for h in headers):
            lines.append("Content-Type: application/json")
        lines.append(f"Content-Length: {len(payload)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + payload


def report(name, **values):
    print(f"{name}: " + ", ".join(f"{k} {v}" for k, v in values.items()), flush=True)


def slow_clients(svc, token, count, seconds):
    stop = threading.Event()

    def trickle():
        try:
            s = socket.create_connection(("127.0.0.1", svc.port))
            s.sendall(b"GET /v1/vocab HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            i = 0
            while not stop.wait(2.0):
                s.sendall(b"X-Slow-%d: a\r\n" % i)
                i += 1
        except OSError:
            pass  # dropped by the service

    threads = [threading.Thread(target=trickle, daemon=True) for _ in range(count)]
    for t in threads:
        t.start()
    time.sleep(1)
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        status, _, took = svc.request(http("GET", "/srs/stats", token=token), timeout=20)
        times.append(took * 1000 if status == 200 else float("inf"))
        time.sleep(0.5)
    stop.set()
    report(f"{count} clients sending a header line every 2 s", normal_requests=len(times),
           median_ms=round(statistics.median(times), 1), max_ms=round(max(times), 1))


def gzip_bomb(svc, token):
    bomb = gzip.compress(b'{"text":"' + b"a" * (100 * 1024 * 1024) + b'"}', 9)
    svc.reset_peak()
    before = svc.status("VmRSS")
    status, body, _ = svc.request(http("POST", "/translate", bomb, token, ["Content-Type: application/json",
                                                                            "Content-Encoding: gzip"]))
    report(f"gzip body of {len(bomb) // 1024} KB inflating to 100 MiB", status=status, body=body.decode(),
           rss_before_mib=before, peak_mib=svc.status("VmHWM"))


def chunked_body(svc):
    piece = b"a" * 65536
    frames = (b"%x\r\n" % len(piece) + piece + b"\r\n") * (20 * 16) + b"0\r\n\r\n"
    raw = (b"POST /v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           b"Transfer-Encoding: chunked\r\n\r\n" + frames)
    svc.reset_peak()
    status, body, _ = svc.request(raw)
    report("chunked body of 20 MiB", status=status, body=body.decode(), peak_mib=svc.status("VmHWM"))


def parallel_sign_ins(svc, count):
    results = []
    lock = threading.Lock()

    def one(i):
        status, _, took = svc.request(http("POST", "/auth/login",
                                           {"email": f"guess{i}@orvi.test", "password": "wrong-pass"}))
        with lock:
            results.append((status, took))

    svc.reset_peak()
    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    counts = {}
    for status, _ in results:
        counts[status] = counts.get(status, 0) + 1
    report(f"{count} wrong sign-ins at once", statuses=counts, peak_mib=svc.status("VmHWM"),
           slowest_s=round(max(t for _, t in results), 2))


def pairing_guesses(svc, token, seconds):
    start = time.monotonic()
    tried = refused = 0
    code = 0
    while time.monotonic() - start < seconds:
        status, _, _ = svc.request(http("POST", "/dodidev/device/bind", {"code": f"{code:06d}"}, token))
        code += 1
        if status == 429:
            refused += 1
        else:
            tried += 1
    report(f"pairing codes guessed for {seconds} s by one account", checked=tried, refused_429=refused)


def many_ranges(svc, token):
    _, body, _ = svc.request(http("GET", "/dictionary/lookup?word=river", token=token))
    link = json.loads(body)["entry"]["audioUs"]
    path = link[link.index("/v1") + 3:]
    whole = svc.request(http("GET", path))[1]
    ranges = "bytes=0-" + ",0-" * 499
    status, part, _ = svc.request(http("GET", path, headers=[f"Range: {ranges}"]))
    report("500 byte ranges of the whole clip", status=status, clip_bytes=len(whole), answer_bytes=len(part))


def start_up_race(binary, runs, processes):
    failures = 0
    for _ in range(runs):
        data = tempfile.mkdtemp(prefix="orvi-race-")
        procs = [subprocess.Popen([binary, "--port", "0", "--data", data], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True) for _ in range(processes)]
        for p in procs:
            if "listening" not in p.stdout.readline():
                failures += 1
            p.terminate()
        for p in procs:
            p.wait(timeout=30)
        shutil.rmtree(data, ignore_errors=True)
    report(f"{processes} processes starting together on a fresh folder", runs=runs, failed_starts=failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--slow-seconds", type=int, default=30)
    parser.add_argument("--slow-clients", type=int, default=34)
    args = parser.parse_args()
    data = tempfile.mkdtemp(prefix="orvi-hostile-")
    svc = Service(args.binary, data)
    try:
        _, body, _ = svc.request(http("POST", "/auth/register", {"email": "bench@orvi.test", "password": "secret-pass"}))
        token = json.loads(body)["accessToken"]
        report("service at rest", rss_mib=svc.status("VmRSS"), peak_mib=svc.status("VmHWM"))
        gzip_bomb(svc, token)
        chunked_body(svc)
        many_ranges(svc, token)
        parallel_sign_ins(svc, 64)
        pairing_guesses(svc, token, 3)
        slow_clients(svc, token, args.slow_clients, args.slow_seconds)
    finally:
        svc.stop()
        shutil.rmtree(data, ignore_errors=True)
    start_up_race(args.binary, 20, 2)


if __name__ == "__main__":
    main()
