#!/usr/bin/env python3
"""What a page of GET /v1/vocab costs the development service at 200 and at 20,000 words.

Starts build/bin/orvi-devserver twice with a fresh data folder (--demo --demo-words N), signs in
as the demo learner and times pages of 200 (the first, one in the middle, the last) over one
kept-alive connection; prints the medians and the ratio of 20,000 to 200 words.
usage: bench/wordbook/service_pages.py [path/to/orvi-devserver]
"""
import http.client
import json
import statistics
import subprocess
import sys
import tempfile
import time

BINARY = sys.argv[1] if len(sys.argv) > 1 else "build/bin/orvi-devserver"
ROUNDS = 60
# Pages of the same size at both: the 200-word learner has one page of 200.
LIMIT = 200


def measure(words):
    with tempfile.TemporaryDirectory() as data:
        proc = subprocess.Popen([BINARY, "--port", "0", "--data", data, "--demo", "--demo-words", str(words)],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            port = int(proc.stdout.readline().strip().rsplit(":", 1)[1].split("/")[0])
            conn = http.client.HTTPConnection("127.0.0.1", port)

            def call(method, path, body=None, token=None):
                headers = {"Content-Type": "application/json"}
                if token:
                    headers["Authorization"] = "Bearer " + token
                conn.request(method, path, json.dumps(body) if body is not None else None, headers)
                r = conn.getresponse()
                return json.loads(r.read() or b"null")

            token = call("POST", "/v1/auth/login", {"email": "demo@orvi.test", "password": "orvi-demo"})["accessToken"]
            cursors, cursor = [None], None
            while True:
                page = call("GET", f"/v1/vocab?limit={LIMIT}" + (f"&before={cursor}" if cursor else ""), token=token)
                cursor = page.get("next")
                if not cursor:
                    break
                cursors.append(cursor)
            picks = {"first": cursors[0], "middle": cursors[len(cursors) // 2], "last": cursors[-1]}
            out = {}
            for name, c in picks.items():
                path = f"/v1/vocab?limit={LIMIT}" + (f"&before={c}" if c else "")
                times = []
                for _ in range(ROUNDS):
                    t = time.perf_counter()
                    call("GET", path, token=token)
                    times.append((time.perf_counter() - t) * 1000)
                out[name] = statistics.median(times)
            return page["total"], out
        finally:
            proc.terminate()
            proc.wait()


small_total, small = measure(200)
large_total, large = measure(20000)
print(f"GET /v1/vocab?limit={LIMIT}, median of {ROUNDS} (ms)")
print(f"{'page':8} {small_total:>10} words {large_total:>10} words   ratio")
for name in small:
    print(f"{name:8} {small[name]:16.2f} {large[name]:16.2f}   {large[name] / small[name]:5.2f}")
