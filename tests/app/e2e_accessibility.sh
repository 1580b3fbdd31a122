#!/usr/bin/env bash
# The accessibility tree as a screen reader meets it: the real application under Xvfb with the
# AT-SPI bus, signed out and then signed in against the development service, every tab checked
# for unnamed controls and pictures and walked with Tab and Shift+Tab alone; the review's card also
# turned over (its grade buttons read "{label}, {hint}") and the writing tab with an essay typed.
# A password typed at sign-in must reach the bus only as a mask.
# Usage: e2e_accessibility.sh BIN_DIR
set -euo pipefail
[ -z "${ORVI_E2E_TRACE:-}" ] || set -x
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/x11_session.sh
source "$here/../support/x11_session.sh"
shots=${ORVI_E2E_SHOTS:-$HOME}
mkdir -p "$shots"
start_session
# Qt exposes its tree only when an assistive technology asks, or when told to always.
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QUICK_BACKEND=software
check() { /usr/bin/python3 "$here/a11y_check.py" "$@"; }

start_service "$bin"

app=""
start_app() {
  applog="$HOME/app-$RANDOM.log"
  "$bin/orvi" --api-base "$base" >"$applog" 2>&1 &
  app=$!
  pids+=("$app")
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Orvi$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no application window"
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 2
}
faults=0
view() { # label [what: view, or names alone]
  check "${2:-view}" "$1" || faults=1
  import -window root "$shots/a11y_$1.png"
}

start_app
view sign-in
# What is typed into the password field never crosses the bus.
check grab "Mật khẩu" && check hidden "Pw42secret" || faults=1
kill "$app"
wait "$app" 2>/dev/null || true

sign_in_demo
start_app
for tab in 1 2 3 4 5 6 7 8 9; do
  xdotool key "ctrl+$tab"
  sleep 1.5
  # Qt 6.4 does not mark a disabled control in the tree: the empty essay's "Kiểm tra" would look
  # reachable, and is walked once it can be pressed.
  if [ "$tab" = 5 ]; then view tab5 names; else view "tab$tab"; fi
  case $tab in
  1) # The back of the card, as a screen reader turns it.
    check press "Hiện đáp án" && check grades tab1 || faults=1
    view tab1-back ;;
  5) # With an essay in it, "Kiểm tra" can be pressed.
    check grab "Bài viết" || faults=1
    xdotool type --delay 5 "She go to school every days."
    sleep 0.5
    view tab5-essay ;;
  esac
done
[ "$faults" -eq 0 ] || fail "the accessibility tree has faults (above)"
echo "1 passed, 0 failed"
