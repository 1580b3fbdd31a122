#!/usr/bin/env bash
# One instance per desktop session, as a learner meets it: a second start brings the running
# window forward (out of the tray) and leaves; after a crash of the first, a start runs again;
# --minimized starts in the tray alone.
# Usage: e2e_single_instance.sh BIN_DIR
set -euo pipefail
[ -z "${ORVI_E2E_TRACE:-}" ] || set -x
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
# shellcheck source=../support/x11_session.sh
source "$(dirname "$0")/../support/x11_session.sh"
shots=${ORVI_E2E_SHOTS:-$HOME}
mkdir -p "$shots"
start_session

# No service is needed: the sign-in view is enough to have a window and a tray icon. The address
# is one where nothing listens.
# Always in the background (run ... &): the subshell becomes the application, so $! is its pid.
run() { QT_QUICK_BACKEND=software exec "$bin/orvi" --api-base http://127.0.0.1:9/v1 "$@"; }
# A start that must hand over and leave within 15 seconds.
run_briefly() { QT_QUICK_BACKEND=software timeout 15 "$bin/orvi" --api-base http://127.0.0.1:9/v1 "$@"; }
# The application's windows of at least $1 pixels wide (the tray icon is small, the leader 1x1).
windows_wider() {
  xdotool search --classname '^orvi$' 2>/dev/null | while read -r w; do
    local width
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {split($2, s, "x"); print s[1]}')
    [ -n "$width" ] && [ "$width" -ge "$1" ] && [ "$width" -le "${2:-100000}" ] && echo "$w"
  done
  true
}
main_windows() { windows_wider 200; }
tray_icons() { windows_wider 8 64; }
count() { "$@" | wc -l; }
processes() { pgrep -x -P $$ orvi | wc -l; }
alive() { local s; s=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${s#Z}" = "$s" ]; }
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
unmapped() { xwininfo -id "$1" | grep -q 'Map State: IsUnMapped'; }
has_window() { [ "$(count main_windows)" -ge 1 ]; }
has_tray_icon() { [ "$(count tray_icons)" -ge 1 ]; }

echo "== a second start hands over and leaves"
applog="$HOME/first.log"
run >"$applog" 2>&1 &
first=$!
pids+=("$first")
within 20 has_window || fail "the first start shows no window"
within 10 has_tray_icon || fail "the first start has no tray icon"
window=$(main_windows | head -1)
wmctrl -i -c "$window"
within 6 unmapped "$window" || fail "the close button did not hide the window into the tray"
run_briefly --from-menu >"$HOME/second.log" 2>&1 ||
  fail "the second start did not hand over and leave: $(cat "$HOME/second.log")"
within 6 viewable "$window" || fail "the running window did not come forward"
[ "$(processes)" -eq 1 ] || fail "$(processes) processes run"
[ "$(count main_windows)" -eq 1 ] || fail "$(count main_windows) main windows"
[ "$(count tray_icons)" -eq 1 ] || fail "$(count tray_icons) tray icons"
import -window root "$shots/e2e_single_instance.png"

echo "== after a crash of the first, a start runs"
kill -KILL "$first"
wait "$first" 2>/dev/null || true
applog="$HOME/third.log"
run >"$applog" 2>&1 &
third=$!
pids+=("$third")
within 20 has_window || fail "no window after the crash"
sleep 1
alive "$third" || fail "the start after the crash left"
kill "$third"
wait "$third" 2>/dev/null || true

echo "== --minimized starts in the tray, and a start from the menu shows it"
applog="$HOME/minimized.log"
run --minimized >"$applog" 2>&1 &
pids+=($!)
within 20 has_tray_icon || fail "no tray icon when started minimized"
sleep 1
for w in $(main_windows); do viewable "$w" && fail "a window shows although started minimized"; done
run_briefly >"$HOME/menu.log" 2>&1 || fail "the start from the menu did not hand over: $(cat "$HOME/menu.log")"
within 6 sh -c 'for w in $(xdotool search --onlyvisible --classname "^orvi$"); do
  [ "$(xdotool getwindowgeometry "$w" | awk "/Geometry/ {split(\$2, s, \"x\"); print s[1]}")" -ge 200 ] && exit 0
done; exit 1' || fail "the start from the menu did not show the window"

echo "1 passed, 0 failed"
