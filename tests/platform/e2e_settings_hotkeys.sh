#!/usr/bin/env bash
# Hot keys changed in the settings tab, end to end on an X11 desktop: the real application under
# Xvfb with openbox and a tray, in a D-Bus session with an unlocked keyring, against the
# development service. A new combination is recorded in the real window and acts over another
# program's window, and the choice
# outlives a restart (a combination another program holds is covered by tst_hot_key_change).
# What the service holds is read from the lines the application prints with ORVI_CAPTURE_REPORT set.
# The buttons are clicked where they sit in a 1100-wide window (ORVI_E2E_CHANGE_X/Y override).
# Usage: e2e_settings_hotkeys.sh BIN_DIR (with orvi, orvi-devserver and x11_key_holder).
set -euo pipefail
[ -z "${ORVI_E2E_TRACE:-}" ] || set -x
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)

for tool in xclip convert display curl jq; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
# shellcheck source=../support/x11_session.sh
source "$(dirname "$0")/../support/x11_session.sh"
shots=${ORVI_E2E_SHOTS:-$HOME}
mkdir -p "$shots"
# Tall enough for the whole settings column.
start_session 1280x1600x24

# The development service, and a session token for the demo learner.
start_service "$bin"
api() { # method path [json]
  curl -sf -X "$1" -H 'Content-Type: application/json' ${token:+-H "Authorization: Bearer $token"} \
    ${3:+-d "$3"} "$base$2"
}
sign_in_demo

# A window of another program; it has the focus when the keys are pressed.
convert -size 500x200 xc:white -font DejaVu-Sans -pointsize 40 -fill black -annotate +30+110 'other program' \
  "$HOME/other.png"
display -title e2e-other -geometry +700+1300 "$HOME/other.png" >/dev/null 2>&1 &
pids+=($!)
other_window=$(xdotool search --sync --name '^e2e-other$' | head -1)

app_window() {
  xdotool search --classname '^orvi$' | while read -r w; do
    local width
    width=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, s, "x"); print s[1]}')
    [ "$width" -ge 200 ] && echo "$w"
  done | head -1
}
applog=""
app=""
window=""
start_app() {
  applog="$HOME/app-$RANDOM.log"
  ORVI_CAPTURE_REPORT=1 QT_QUICK_BACKEND=software "$bin/orvi" --api-base "$base" >"$applog" 2>&1 &
  app=$!
  pids+=("$app")
  within 20 grep -q '"hotKeysOk":true' "$applog" || fail "the hot keys were not registered"
  for _ in $(seq 100); do
    window=$(app_window || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "no application window"
  # Tall enough for the whole settings column, at a known place.
  xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1100 1560
  xdotool windowactivate --sync "$window"
  sleep 1
}
stop_app() {
  kill "$app"
  wait "$app" 2>/dev/null || true
}
diagnostics() { grep '^capture-diagnostics ' "$applog" | tail -1 | cut -d' ' -f2-; }
diagnostics_are() { [ "$(diagnostics | jq -r "$1" 2>/dev/null)" = true ]; }
expect_diagnostics() { within "${2:-10}" diagnostics_are "$1" || fail "diagnostics not as expected ($1): $(diagnostics)"; }
popup() { grep '^capture-popup ' "$applog" | tail -1 | cut -d' ' -f2-; }
popup_is() { [ "$(popup | jq -r "$1" 2>/dev/null)" = true ]; }
expect_popup() { within "${2:-10}" popup_is "$1" || fail "the popup is not as expected ($1): $(popup)"; }
focus_other() {
  xdotool windowactivate --sync "$other_window"
  within 3 sh -c "xprop -root _NET_ACTIVE_WINDOW | grep -qi $(printf '0x%x' "$other_window")" ||
    fail "the other window did not get the focus"
}
# The settings tab (Ctrl+9), then "Đổi" of the row given (0 the clipboard's, 1 the screen's).
# Where the buttons sit in the 1100-wide window: the column's right edge, below the sections above.
change_button() { # row
  local geometry
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo $((X + ${ORVI_E2E_CHANGE_X:-999})) $((Y + ${ORVI_E2E_CHANGE_Y:-1144} + $1 * ${ORVI_E2E_ROW_STEP:-60}))
}
record() { # row keys
  xdotool windowactivate --sync "$window"
  xdotool key ctrl+9
  sleep 1
  read -r cx cy < <(change_button "$1")
  xdotool mousemove "$cx" "$cy" click 1
  sleep 0.5
  xdotool key "$2"
}

start_app
expect_diagnostics '.clipboardKeys == "Ctrl+Shift+T" and .screenKeys == "Ctrl+Shift+S"'

echo "== record Ctrl+Alt+T for the clipboard in the settings tab"
record 0 ctrl+alt+t
expect_diagnostics '.clipboardKeys == "Ctrl+Alt+T" and .clipboardKeyOk and .screenKeyOk'
import -window root "$shots/e2e_settings_hotkey_changed.png"

echo "== the new key acts over another program's window"
expected=$(api POST /translate '{"text":"apple","mode":"word"}' | jq -r .translation)
focus_other
printf apple | xclip -selection clipboard
xdotool key ctrl+alt+t
expect_popup ".open and .kind == \"clipboard\" and .source == \"apple\" and .translation == \"$expected\""
xdotool key Escape
expect_popup '.open | not'

echo "== after a restart the chosen key still works"
stop_app
grep -q '^hotKeys\\clipboard=Ctrl+Alt+T' "$XDG_CONFIG_HOME/Orvi/Orvi.conf" ||
  grep -q 'clipboard=Ctrl+Alt+T' "$XDG_CONFIG_HOME/Orvi/Orvi.conf" || fail "the choice was not kept"
start_app
expect_diagnostics '.clipboardKeys == "Ctrl+Alt+T" and .clipboardKeyOk'
focus_other
printf water | xclip -selection clipboard
xdotool key ctrl+alt+t
expect_popup '.open and .source == "water"'
stop_app

echo "1 passed, 0 failed"
