#!/usr/bin/env bash
# Runs the mock-exam end-to-end test in a real X11 session of its own (Xvfb on a free display),
# with a stand-in xdg-open that records the address the application asks the browser to open.
# Usage: e2e_exam.sh TEST_BINARY
set -euo pipefail
test_bin=${1:?usage: $0 TEST_BINARY}
command -v Xvfb >/dev/null || { echo "e2e: Xvfb is missing (run scripts/setup)" >&2; exit 1; }
home=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$home"' EXIT
display=$((500 + RANDOM % 400))
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.05; done

mkdir -p "$home/bin"
cat >"$home/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$1" >"$home/browser.log.part" && mv "$home/browser.log.part" "$home/browser.log"
SH
chmod +x "$home/bin/xdg-open"

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
export PATH="$home/bin:$PATH" ORVI_E2E_BROWSER_LOG="$home/browser.log"
unset BROWSER DEFAULT_BROWSER
"$test_bin"
