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

if [ -z "${ORVI_E2E_IN_SESSION:-}" ]; then
  for tool in Xvfb openbox trayer xdotool xclip wmctrl xprop xwininfo xdpyinfo convert display curl jq \
    dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
  mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_SESSION_TYPE ORVI_API_BASE
  ORVI_E2E_IN_SESSION=1 dbus-run-session -- "$0" "$@"
  exit
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "e2e: FAILED: $*" >&2
  [ -n "${applog:-}" ] && { echo "--- application output" >&2; tail -20 "$applog" >&2; }
  [ -n "${DISPLAY:-}" ] && import -window root "$HOME/failure.png" 2>/dev/null &&
    cp "$HOME/failure.png" "${shots:-$HOME}/e2e_settings_hotkeys_failure.png" 2>/dev/null
  exit 1
}
# Polls a condition for up to $1 seconds.
within() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 20))); do "$@" && return 0; sleep 0.05; done
  return 1
}

shots=${ORVI_E2E_SHOTS:-$HOME}
mkdir -p "$shots"
printf orvi-e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null

display=$((500 + RANDOM % 400))
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
within 5 xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
# A loaded machine can leave the new server briefly refusing clients: openbox gets three tries.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for _ in 1 2 3; do
  openbox --sm-disable >"$HOME/openbox.log" 2>&1 &
  pids+=($!)
  within 5 wm_up && break
done
wm_up || fail "openbox did not start: $(cat "$HOME/openbox.log")"
trayer --edge top --align right --widthtype pixel --width 200 --height 32 >/dev/null 2>&1 &
pids+=($!)

# The development service, and a session token for the demo learner.
mkdir -p "$HOME/data"
"$bin/orvi-devserver" --port 0 --data "$HOME/data" --demo >"$HOME/devserver.log" 2>&1 &
pids+=($!)
base=""
for _ in $(seq 200); do
  base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/v1' "$HOME/devserver.log" | head -1 || true)
  [ -n "$base" ] && break
  sleep 0.05
done
[ -n "$base" ] || fail "the development service did not start: $(cat "$HOME/devserver.log")"
api() { # method path [json]
  curl -sf -X "$1" -H 'Content-Type: application/json' ${token:+-H "Authorization: Bearer $token"} \
    ${3:+-d "$3"} "$base$2"
}
token=""
token=$(api POST /auth/login '{"email":"demo@orvi.test","password":"orvi-demo"}' | jq -r .accessToken)
[ -n "$token" ] && [ "$token" != null ] || fail "no token from the service"
# Signed in as after an older version: the plain copy moves into the keyring on the first start.
mkdir -p "$XDG_CONFIG_HOME/Orvi"
printf '[General]\ndo_dizer=%s\n' "$token" >"$XDG_CONFIG_HOME/Orvi/Orvi.conf"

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
