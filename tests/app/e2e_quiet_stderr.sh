#!/bin/sh
# Qt's own messages stay off the terminal: the application keeps no log and a learner who starts
# it from one sees nothing of a media back end or a portal that is missing. Runs with
# ORVI_CAPTURE_REPORT set keep them, for the end-to-end tests that read what the app prints.
set -eu
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# Every category of Qt's on: it has plenty to say at start-up.
export QT_LOGGING_RULES='qt.*=true'
unset DBUS_SESSION_BUS_ADDRESS ORVI_CAPTURE_REPORT 2>/dev/null || true
chmod 700 "$tmp"

run() {
  # Port 9 (discard) is closed on loopback: the client starts signed out, against nobody.
  timeout -k 5 90 "$bin/orvi" --exit-after-first-frame --api-base http://127.0.0.1:9/v1 \
    >"$tmp/out" 2>"$tmp/err" || true
}

run
grep -q '^first-frame-ms' "$tmp/out" || { echo "FAIL: the application did not show its first frame"; cat "$tmp/err"; exit 1; }
if [ -s "$tmp/err" ]; then
  echo "FAIL: Qt's messages reached standard error:"
  head -5 "$tmp/err"
  exit 1
fi

ORVI_CAPTURE_REPORT=1 run
grep -q 'qt\.' "$tmp/err" || { echo "FAIL: a report run lost Qt's messages"; exit 1; }
echo "PASS: quiet without a report, Qt's messages kept with one ($(wc -l <"$tmp/err") lines)"
