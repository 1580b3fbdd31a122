#!/usr/bin/env bash
# Start-up benchmark: time to first frame and peak memory of the app's sign-in view against an
# empty Qt Quick Controls window, under Xvfb with the software renderer. Usage: run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
cmake --build build --target orvi bench_empty_window >/dev/null

display=$(( 500 + RANDOM % 400 ))
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
for _ in $(seq 100); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=":$display" QT_QUICK_BACKEND=software HOME=$(mktemp -d)
unset DBUS_SESSION_BUS_ADDRESS # no keyring: the app goes straight to the sign-in view

measure() { # prints "ms kb" per run
  for _ in $(seq "$runs"); do
    out=$(/usr/bin/time -f 'maxrss-kb %M' "$@" 2>&1 >/dev/stdout | tr '\n' ' ')
    ms=$(grep -oE 'first-frame-ms [0-9]+' <<<"$out" | awk '{print $2}')
    kb=$(grep -oE 'maxrss-kb [0-9]+' <<<"$out" | awk '{print $2}')
    fonts=$(grep -oE 'fonts-ms [0-9]+' <<<"$out" | awk '{print $2}')
    echo "$ms $kb ${fonts:-0}"
  done | sort -n | awk '{ms[NR]=$1; kb+=$2; f+=$3} END {printf "median %d ms, mean peak %d MB, fonts %.1f ms\n", ms[int((NR+1)/2)], kb/NR/1024, f/NR}'
}
echo "empty window: $(measure build/bin/bench_empty_window)"
echo "orvi sign-in: $(measure build/bin/orvi --api-base http://127.0.0.1:9/v1 --exit-after-first-frame)"
