#!/usr/bin/env python3
"""Faults of the second reliability round against the development service, measured.

    bench/devserver/faults.py build/bin/orvi-devserver [--only NAME ...] [--slow-seconds 20]

Each part starts its own orvi-devserver on a free loopback port with a fresh data folder and
prints one line of figures:

  slow-readers  40 clients that read a learner's word list (1,000 words with 64 KB examples,
                about 74 MB) through a 4 KB receive window, while a normal client asks for
                its statistics every 50 ms: p50/p99/max of the normal requests, the service's
                resident memory (highest sample and at the end), and how the readers were
                answered (200, or 503 busy once the gate holds its limit of unsent answers).
  descriptors   the service started under a soft limit of 1,024 descriptors (hard limit left
                as it is), 1,100 clients that trickle their headers, and the normal requests
                meanwhile.
  guessing      wrong passwords sprayed over distinct accounts from one address, accounts asked
                for from one address, each for 20 s, 16 at a time; then 8 throwaway accounts guessing pairing
                codes from one address, and a learner on another loopback address pairing.
  malformed     an unparsable request line followed by a request, and a header with a
                vertical tab: the answer and whether the connection stays.
  full-disk     (root only: a small tmpfs) a first start on a full disk, and a write on a
                running service once the disk fills.

Not a test: run it by hand. The redirect rows of the soak proxy and the device-clock rows are
covered by the soak run and the client's tests; docs/reliability-faults.md has the figures.
"""
import argparse
import http.client as httpclient
import json
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile import Service, http, report  # noqa: E402


def register(svc, email, address="127.0.0.1"):
    status, body, _ = request_from(svc, address, http("POST", "/auth/register",
                                                      {"email": email, "password": "secret-pass"}))
    return json.loads(body).get("accessToken", "") if status == 201 else ""


def request_from(svc, address, raw, timeout=30.0):
    """Like Service.request, from a given loopback address."""
    start = time.monotonic()
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    try:
        s.bind((address, 0))
        s.connect(("127.0.0.1", svc.port))
        s.sendall(raw)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        want = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                want = int(line.split(b":")[1])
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


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def normal_requests(svc, token, stop, times):
    while not stop.is_set():
        status, _, took = svc.request(http("GET", "/srs/stats", token=token), timeout=30)
        times.append(took * 1000 if status == 200 else float("inf"))
        stop.wait(0.05)


def slow_readers(binary, count, seconds, words):
    data = tempfile.mkdtemp(prefix="orvi-faults-")
    svc = Service(binary, data)
    try:
        token = register(svc, "reader@orvi.test")
        other = register(svc, "normal@orvi.test")
        examples = "x" * (64 * 1024 - 16)
        conn = httpclient.HTTPConnection("127.0.0.1", svc.port, timeout=60)
        for i in range(words):
            conn.request("POST", "/v1/vocab", json.dumps({"term": f"word{i}", "meaningVi": "từ", "examples": examples}),
                         {"Host": "127.0.0.1", "Authorization": "Bearer " + token,
                          "Content-Type": "application/json"})
            conn.getresponse().read()
        conn.close()
        status, body, _ = svc.request(http("GET", "/vocab?limit=1000", token=token), timeout=120)
        size_mb = round(len(body) / 1e6, 1)
        rest = svc.status("VmRSS")

        stop = threading.Event()
        statuses = {}
        lock = threading.Lock()

        def reader():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            try:
                s.connect(("127.0.0.1", svc.port))
                s.sendall(http("GET", "/vocab?limit=1000", token=token))
                first = s.recv(4096)
                code = int(first.split()[1]) if first.startswith(b"HTTP/") else 0
                with lock:
                    statuses[code] = statuses.get(code, 0) + 1
                while not stop.wait(0.1):
                    if not s.recv(4096):
                        break
            except OSError:
                pass
            finally:
                s.close()

        threads = [threading.Thread(target=reader, daemon=True) for _ in range(count)]
        for t in threads:
            t.start()
        times = []
        normal = threading.Thread(target=normal_requests, args=(svc, other, stop, times), daemon=True)
        normal.start()
        highest = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            highest = max(highest, svc.status("VmRSS"))
            time.sleep(0.2)
        stop.set()
        normal.join()
        for t in threads:
            t.join(timeout=5)
        time.sleep(1)
        report(f"{count} slow readers of a {size_mb} MB word list", list_status=status,
               readers_answered=statuses, normal_requests=len(times),
               p50_ms=round(percentile(times, 50), 1), p99_ms=round(percentile(times, 99), 1),
               max_ms=round(max(times), 1), rss_at_rest_mib=rest, rss_highest_mib=highest,
               rss_after_mib=svc.status("VmRSS"))
    finally:
        svc.stop()
        shutil.rmtree(data, ignore_errors=True)


def descriptors(binary, count, seconds):
    data = tempfile.mkdtemp(prefix="orvi-faults-")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < count + 64:
        report("descriptors", skipped=f"this shell's hard limit {hard} is below {count} connections")
        return
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, count + 64), hard))

    def low_limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (1024, hard))

    proc = subprocess.Popen([binary, "--port", "0", "--data", data], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, preexec_fn=low_limit)
    svc = Service.__new__(Service)
    svc.proc = proc
    line = proc.stdout.readline()
    svc.port = int(line.rsplit(":", 1)[1].split("/")[0])
    try:
        token = register(svc, "normal@orvi.test")
        stop = threading.Event()
        socks = []
        for _ in range(count):
            try:
                s = socket.create_connection(("127.0.0.1", svc.port))
                s.sendall(b"GET /v1/srs/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                socks.append(s)
            except OSError:
                break

        def trickle():
            i = 0
            while not stop.wait(1.0):
                for s in socks:
                    try:
                        s.sendall(b"X-Slow-%d: a\r\n" % i)
                    except OSError:
                        pass
                i += 1

        t = threading.Thread(target=trickle, daemon=True)
        t.start()
        times = []
        normal_requests_until = time.monotonic() + seconds
        while time.monotonic() < normal_requests_until:
            status, _, took = svc.request(http("GET", "/srs/stats", token=token), timeout=30)
            times.append(took * 1000 if status == 200 else float("inf"))
            time.sleep(0.1)
        stop.set()
        with open(f"/proc/{proc.pid}/limits") as f:
            limit = next((line.split()[3] for line in f if line.startswith("Max open files")), "?")
        report(f"{len(socks)} trickling clients, service started under a soft limit of 1024",
               service_soft_limit=limit, normal_requests=len(times),
               p50_ms=round(percentile(times, 50), 1), p99_ms=round(percentile(times, 99), 1),
               max_ms=round(max(times), 1))
        for s in socks:
            s.close()
    finally:
        proc.terminate()
        proc.wait(timeout=30)
        shutil.rmtree(data, ignore_errors=True)


def burst(seconds, threads, one):
    """Runs one(i) from `threads` threads for `seconds`; the count of each status."""
    counts = {}
    lock = threading.Lock()
    serial = iter(range(1 << 30))
    end = time.monotonic() + seconds

    def loop():
        while time.monotonic() < end:
            with lock:
                i = next(serial)
            status = one(i)
            with lock:
                counts[status] = counts.get(status, 0) + 1

    pool = [threading.Thread(target=loop) for _ in range(threads)]
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    return counts


def guessing(binary, seconds):
    data = tempfile.mkdtemp(prefix="orvi-faults-")
    svc = Service(binary, data)
    try:
        for i in range(30):
            register(svc, f"victim{i}@orvi.test", "127.0.0.3")
        counts = burst(seconds, 16, lambda i: svc.request(http(
            "POST", "/auth/login", {"email": f"victim{i % 30}@orvi.test", "password": f"guess{i}"}))[0])
        report(f"wrong passwords over 30 accounts from one address for {seconds} s, 16 at a time",
               checked=counts.get(401, 0), refused_429=counts.get(429, 0),
               checks_per_minute=round(counts.get(401, 0) * 60 / seconds))
        counts = burst(seconds, 16, lambda i: svc.request(http(
            "POST", "/auth/register", {"email": f"spray{i}@orvi.test", "password": "secret-pass"}))[0])
        report(f"accounts asked for from one address for {seconds} s, 16 at a time", made=counts.get(201, 0),
               refused_429=counts.get(429, 0), accounts_per_minute=round(counts.get(201, 0) * 60 / seconds))
        # Throwaway accounts made elsewhere, guessing from one address.
        throwaway = [register(svc, f"throwaway{i}@orvi.test", "127.0.0.4") for i in range(8)]
        guesses = refused = 0
        for n, token in enumerate(throwaway):
            for k in range(10):
                status, _, _ = svc.request(http("POST", "/dodidev/device/bind",
                                                {"code": f"{n * 10 + k:06d}"}, token))
                guesses += 1
                refused += status == 429
        live = subprocess.run([binary, "pair-code", "--data", data], capture_output=True, text=True).stdout.strip()
        learner = register(svc, "learner@orvi.test", "127.0.0.5")
        status, _, _ = request_from(svc, "127.0.0.5", http("POST", "/dodidev/device/bind", {"code": live}, learner))
        report("8 throwaway accounts guessing pairing codes from one address", guesses=guesses,
               refused_429=refused, another_learner_pairs=status)
    finally:
        svc.stop()
        shutil.rmtree(data, ignore_errors=True)


def malformed(binary):
    data = tempfile.mkdtemp(prefix="orvi-faults-")
    svc = Service(binary, data)
    try:
        for name, raw in [("unparsable request line", b"GARBAGE\r\nHost: 127.0.0.1\r\n\r\n"
                           b"GET /v1/srs/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
                          ("vertical tab in a header", b"GET /v1/srs/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           b"X-Note: a\x0bb\r\n\r\n")]:
            s = socket.create_connection(("127.0.0.1", svc.port), timeout=15)
            start = time.monotonic()
            s.sendall(raw)
            got = b""
            closed = False
            try:
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        closed = True
                        break
                    got += chunk
            except socket.timeout:
                pass
            s.close()
            answers = got.count(b"HTTP/1.1 ")
            report(name, first_status=int(got.split()[1]) if got else 0, answers=answers, closed=closed,
                   seconds=round(time.monotonic() - start, 2))
    finally:
        svc.stop()
        shutil.rmtree(data, ignore_errors=True)


def fill(path):
    """Writes zeros to `path` until the disk has no room left."""
    subprocess.run(["dd", "if=/dev/zero", f"of={path}", "bs=4k"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def full_disk(binary):
    if os.geteuid() != 0:
        report("full disk", skipped="needs root for a small tmpfs")
        return
    mount = tempfile.mkdtemp(prefix="orvi-full-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", mount]).returncode != 0:
        report("full disk", skipped="cannot mount a tmpfs here")
        return
    try:
        fill(os.path.join(mount, "filler"))
        p = subprocess.run([binary, "--port", "0", "--data", os.path.join(mount, "data")], capture_output=True,
                           text=True, timeout=60)
        report("first start on a full disk", exit_code=p.returncode, said=p.stderr.strip().splitlines()[-1:])
        os.remove(os.path.join(mount, "filler"))
        svc = Service(binary, os.path.join(mount, "data"))
        try:
            token = register(svc, "full@orvi.test")
            fill(os.path.join(mount, "filler"))
            statuses = {}
            for i in range(20):
                status, body, _ = svc.request(http("POST", "/vocab", {"term": f"full{i}", "examples": "x" * 60000},
                                                   token))
                key = f"{status} {json.loads(body).get('error', '') if body else ''}".strip()
                statuses[key] = statuses.get(key, 0) + 1
            report("writes once the disk is full", answers=statuses)
        finally:
            svc.stop()
    finally:
        subprocess.run(["umount", mount])
        shutil.rmtree(mount, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--only", nargs="*", default=None)
    parser.add_argument("--slow-seconds", type=int, default=20)
    parser.add_argument("--readers", type=int, default=40)
    parser.add_argument("--words", type=int, default=1000)
    parser.add_argument("--guess-seconds", type=int, default=20)
    args = parser.parse_args()
    parts = {
        "slow-readers": lambda: slow_readers(args.binary, args.readers, args.slow_seconds, args.words),
        "descriptors": lambda: descriptors(args.binary, 1100, args.slow_seconds),
        "guessing": lambda: guessing(args.binary, args.guess_seconds),
        "malformed": lambda: malformed(args.binary),
        "full-disk": lambda: full_disk(args.binary),
    }
    for name, run in parts.items():
        if args.only is None or name in args.only:
            run()


if __name__ == "__main__":
    main()
