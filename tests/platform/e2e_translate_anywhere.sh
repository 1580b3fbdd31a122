#!/usr/bin/env bash
# Translate anywhere, end to end, as a learner meets it on an X11 desktop: the real application
# under Xvfb with openbox and a tray (trayer), in a D-Bus session with an unlocked keyring,
# against the development service. Driven from outside with xclip, xdotool and wmctrl; what the
# popup shows is read from the lines the application prints with ORVI_CAPTURE_REPORT set.
# Usage: e2e_translate_anywhere.sh BIN_DIR (with orvi, orvi-devserver and x11_key_holder).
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
start_session

# The development service, and a session token for the demo learner.
start_service "$bin"
api() { # method path [json]
  curl -sf -X "$1" -H 'Content-Type: application/json' ${token:+-H "Authorization: Bearer $token"} \
    ${3:+-d "$3"} "$base$2"
}
sign_in_demo

# A window of another program, with English text on it; it has the focus when the keys are pressed.
convert -size 700x220 xc:white -font DejaVu-Sans -pointsize 44 -fill black \
  -annotate +30+90 'The quick brown fox' -annotate +30+170 'jumps over the dog' "$HOME/text.png"
display -title e2e-text -geometry +300+300 "$HOME/text.png" >/dev/null 2>&1 &
pids+=($!)
text_window=$(xdotool search --sync --name '^e2e-text$' | head -1)

# The application's windows by width: the main window, and the tray icon (never the group leader,
# which is 1 by 1). The main window is looked up again after every start.
app_windows() { # min-width max-width
  xdotool search --classname '^orvi$' | while read -r w; do
    local width
    width=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, s, "x"); print s[1]}')
    if [ "$width" -ge "$1" ] && [ "$width" -le "$2" ]; then echo "$w"; fi
  done
}
find_window() {
  window=""
  for _ in $(seq 100); do
    window=$(app_windows 200 100000 | head -1 || true)
    [ -n "$window" ] && return 0
    sleep 0.05
  done
  fail "no application window"
}

applog=""
app=""
start_app() {
  applog="$HOME/app-$RANDOM.log"
  ORVI_CAPTURE_REPORT=1 QT_QUICK_BACKEND=software "$bin/orvi" --api-base "$base" >"$applog" 2>&1 &
  app=$!
  pids+=("$app")
  within 20 grep -q '"hotKeysOk":true' "$applog" || fail "the hot keys were not registered"
  find_window
}
diagnostics() { grep '^capture-diagnostics ' "$applog" | tail -1 | cut -d' ' -f2-; }
popup() { grep '^capture-popup ' "$applog" | tail -1 | cut -d' ' -f2-; }
popup_is() { [ "$(popup | jq -r "$1" 2>/dev/null)" = true ]; }
expect_popup() { within "${2:-10}" popup_is "$1" || fail "the popup is not as expected ($1): $(popup)"; }
# The selection overlay: a window of ours as wide as the screen.
overlay_shown() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^orvi$' 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, s, "x"); print s[1]}')" -ge 1280 ] && return 0
  done
  return 1
}
select_region() { # x1 y1 x2 y2, after the screen hot key
  within 10 overlay_shown || fail "the selection overlay did not show"
  sleep 0.2
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) mousemove "$3" "$4" mouseup 1
}
focus_other() {
  xdotool windowactivate --sync "$text_window"
  within 3 sh -c "xprop -root _NET_ACTIVE_WINDOW | grep -qi $(printf '0x%x' "$text_window")" ||
    fail "the other window did not get the focus"
}
is_active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$window")"; }
is_above() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! is_above; }
is_mapped() { xwininfo -id "$window" | grep -q 'Map State: IsViewable'; }
is_unmapped() { xwininfo -id "$window" | grep -q 'Map State: IsUnMapped'; }
expect_surfaced() {
  within 6 is_active || fail "the window did not come to the front with the focus"
  within 6 is_above || fail "the window is not always on top"
}
visible_count() { xdotool search --onlyvisible --classname '^orvi$' 2>/dev/null | wc -l; }
tray_menu() { # right-clicks the tray icon, then picks with the given keys
  local icon geometry x y w h
  for _ in $(seq 40); do
    icon=$(app_windows 8 64 | head -1 || true)
    [ -n "$icon" ] && break
    sleep 0.05
  done
  [ -n "$icon" ] || fail "no tray icon"
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  local before
  before=$(visible_count)
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  within 5 sh -c "[ \$(xdotool search --onlyvisible --classname '^orvi\$' 2>/dev/null | wc -l) -gt $before ]" ||
    fail "the tray menu did not open"
  sleep 0.2
  xdotool key "$@"
}

start_app
[ "$(diagnostics | jq -r '.clipboardKeyOk and .screenKeyOk and .trayOk')" = true ] ||
  fail "diagnostics: $(diagnostics)"

echo "== clipboard word with another window focused"
expected=$(api POST /translate '{"text":"apple","mode":"word"}' | jq -r .translation)
focus_other
printf apple | xclip -selection clipboard
xdotool key ctrl+shift+t
expect_popup ".open and .kind == \"clipboard\" and .source == \"apple\" and .translation == \"$expected\" and .canSave"
expect_surfaced
import -window root "$shots/e2e_clipboard_popup.png"

echo "== Enter saves the word"
xdotool key Return
expect_popup '.status == "✓ Đã lưu — sẽ nhắc ôn lại!" and (.saving | not)'
api GET '/vocab?limit=200' | jq -e '.items | map(select(.term == "apple")) | length == 1' >/dev/null ||
  fail "the service does not have the word"

echo "== Escape closes the popup and always-on-top goes"
xdotool key Escape
expect_popup '.open | not'
within 6 not_above || fail "still always on top after the popup closed"

echo "== screen region over the other window"
focus_other
xdotool key ctrl+shift+s
# "The quick brown" on the other window, as the learner would drag over it.
select_region 320 330 700 420
expect_popup '.open and .kind == "screen" and .source == "The quick brown" and (.canSave | not)' 10
expect_surfaced
[ -z "$(ls "$TMPDIR" | grep '^ra_zididov_')" ] || fail "the capture file was not removed"
import -window root "$shots/e2e_screen_popup.png"
xdotool key Escape
expect_popup '.open | not'

echo "== cancelling the selection: Escape, a right click, a plain click; every next press opens it"
overlay_gone() { ! overlay_shown; }
tray_icon_shown() { [ -n "$(app_windows 8 64 | head -1 || true)" ]; }
alive() {
  kill -0 "$app" 2>/dev/null || fail "the application ended on cancelling the selection ($1)"
  tray_icon_shown || fail "the tray icon went on cancelling the selection ($1)"
}
for way in escape right-click plain-click drag-then-right-click; do
  focus_other
  # Held as a hand holds them: the overlay takes the keyboard before the keys come up.
  xdotool keydown ctrl+shift+s
  within 10 overlay_shown || fail "the selection overlay did not show (before: $way)"
  xdotool keyup s shift ctrl
  sleep 0.2
  case $way in
    escape) xdotool key Escape ;;
    right-click) xdotool mousemove 640 500 click 3 ;;
    plain-click) xdotool mousemove 640 500 click 1 ;;
    drag-then-right-click)
      xdotool mousemove 320 330 mousedown 1 mousemove 500 380 mousemove 700 420
      sleep 0.3
      import -window root "$shots/e2e_selection_overlay.png"
      xdotool click 3
      xdotool mouseup 1
      ;;
  esac
  within 5 overlay_gone ||
    { alive "$way"; fail "the overlay stayed after $way"; }
  sleep 0.3
  alive "$way"
  popup_is '.open | not' || fail "a cancelled selection ($way) opened the popup: $(popup)"
  [ -z "$(ls "$TMPDIR" | grep '^ra_zididov_')" ] || fail "a cancelled selection ($way) left a file"
done
focus_other
xdotool key ctrl+shift+s
within 10 overlay_shown || fail "the selection overlay did not show after the cancels"
select_region 320 330 700 420
expect_popup '.open and .kind == "screen" and .source == "The quick brown"' 10
xdotool key Escape
expect_popup '.open | not'

# Where the window is, as the X server has it: its frame's top left and the client's size.
placement() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ +Width/ {w=$2} /^ +Height/ {h=$2} END {print x, y, w, h}'
}

echo "== the window keeps its place and size through the tray"
xdotool windowmove --sync "$window" 140 90
xdotool windowsize --sync "$window" 900 640
within 3 sh -c "xwininfo -id $window | grep -q 'Width: 900'" || fail "the window was not resized"
sleep 0.3
placed=$(placement)
wmctrl -i -c "$window"
within 6 is_unmapped || fail "the close button did not hide the window"
tray_menu Down Return
find_window
within 6 is_mapped || fail "Mở Orvi did not show the window"
sleep 0.5
[ "$(placement)" = "$placed" ] || fail "shown from the tray at $(placement), hidden at $placed"

echo "== the close button hides the window; the hot key, with CapsLock on, shows it again"
placed=$(placement)
wmctrl -i -c "$window"
within 6 is_unmapped || fail "the close button did not hide the window"
kill -0 "$app" || fail "the close button ended the application"
focus_other
printf 'water' | xclip -selection clipboard
xdotool key Caps_Lock
xdotool key ctrl+shift+t
xdotool key Caps_Lock
within 6 is_mapped || fail "the hot key did not show the hidden window"
expect_popup '.open and .source == "water"'
expect_surfaced
find_window
[ "$(placement)" = "$placed" ] || fail "shown by the hot key at $(placement), hidden at $placed"
xdotool key Escape
expect_popup '.open | not'

echo "== tray menu: Dịch clipboard"
printf 'river' | xclip -selection clipboard
tray_menu Down Down Return
expect_popup '.open and .source == "river"'
xdotool key Escape
expect_popup '.open | not'

echo "== tray menu: Thoát Orvi ends the application at once"
tray_menu Up Return
within 3 sh -c "! kill -0 $app 2>/dev/null" || fail "Thoát Orvi did not end the application"

echo "== another program holds Ctrl+Shift+T"
"$bin/x11_key_holder" t >"$HOME/holder.log" 2>&1 &
pids+=($!)
within 3 grep -q holding "$HOME/holder.log" || fail "the key holder did not start: $(cat "$HOME/holder.log")"
applog="$HOME/app-held.log"
ORVI_CAPTURE_REPORT=1 QT_QUICK_BACKEND=software "$bin/orvi" --api-base "$base" >"$applog" 2>&1 &
app=$!
pids+=("$app")
within 20 grep -q '"screenKeyOk":true' "$applog" || fail "Ctrl+Shift+S was not registered: $(diagnostics)"
[ "$(diagnostics | jq -r '.clipboardKeyOk')" = false ] || fail "Ctrl+Shift+T should be taken: $(diagnostics)"
[ "$(diagnostics | jq -r '.lastError')" = "hotkey T: Ctrl+Shift+T is already taken by another program" ] ||
  fail "the reason is missing: $(diagnostics)"
find_window
focus_other
xdotool key ctrl+shift+s
select_region 320 330 700 420
expect_popup '.open and .kind == "screen" and .source == "The quick brown"' 10
expect_surfaced
kill "$app"
wait "$app" 2>/dev/null || true

echo "== an X11 client in a Wayland session registers no hot keys and says why"
applog="$HOME/app-wayland.log"
WAYLAND_DISPLAY=wayland-e2e ORVI_CAPTURE_REPORT=1 QT_QUICK_BACKEND=software "$bin/orvi" --api-base "$base" \
  >"$applog" 2>&1 &
app=$!
pids+=("$app")
within 20 grep -q 'hotkey S: a Wayland session' "$applog" || fail "no Wayland reason: $(diagnostics)"
[ "$(diagnostics | jq -r '.clipboardKeyOk or .screenKeyOk or .hotKeysOk')" = false ] ||
  fail "hot keys reported as registered in a Wayland session: $(diagnostics)"

echo "1 passed, 0 failed"
