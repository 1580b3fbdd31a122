#!/usr/bin/env bash
# Tutor chat end to end: the real application under Xvfb against the development service, with a
# private PulseAudio whose microphone is a pipe source and whose speaker is a null sink. Two typed
# turns show their corrections; then voice mode: espeak-ng says a long sentence into the
# microphone, the recognised words go out as a third turn (free speech goes through the general
# model, so only that something non-empty was sent is checked), and the reply is read aloud into
# the null sink, whose monitor is recorded. Screenshots are kept.
# Usage: e2e_tutor.sh BIN_DIR
set -euo pipefail
[ -z "${ORVI_E2E_TRACE:-}" ] || set -x
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in pulseaudio pactl parec espeak-ng sox curl jq; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
# shellcheck source=../support/x11_session.sh
source "$here/../support/x11_session.sh"
# shellcheck source=../support/pulse_session.sh
source "$here/../support/pulse_session.sh"
trap 'cleanup; stop_pulse' EXIT
shots=${ORVI_E2E_SHOTS:-$HOME}
mkdir -p "$shots"

start_pulse || fail "PulseAudio did not start"
start_session
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
a11y() { /usr/bin/python3 "$here/../support/shown_texts.py" "$@"; }
texts() { a11y 2>/dev/null || true; }

mkdir -p "$HOME/data"
"$bin/orvi-devserver" --port 0 --data "$HOME/data" --demo --log-requests >"$HOME/devserver.log" 2>&1 &
pids+=($!)
base=""
for _ in $(seq 200); do
  base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/v1' "$HOME/devserver.log" | head -1 || true)
  [ -n "$base" ] && break
  sleep 0.05
done
[ -n "$base" ] || fail "the development service did not start"
sign_in_demo

applog="$HOME/app.log"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QUICK_BACKEND=software "$bin/orvi" --api-base "$base" >"$applog" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Orvi$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no application window"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 1
xdotool key ctrl+4
on_tutor() { texts | grep -qx 'Chế độ Voice: Tắt'; }
within 20 on_tutor || fail "the tutor tab did not open"

turns() { grep -c 'POST /v1/ai/tutor 200' "$HOME/devserver.log" || true; }
corrections() { texts | grep -c '^✏️ ' || true; }
turn_done() { [ "$(turns)" -ge "$1" ]; }
more_corrections() { [ "$(corrections)" -gt "$1" ]; }
typed_turn() { # n text
  local before
  before=$(corrections)
  a11y focus 'Nhập tiếng Anh…' || fail "no input field"
  xdotool type --delay 10 "$2"
  xdotool key Return
  within 20 turn_done "$1" || fail "turn $1 got no reply"
  within 10 more_corrections "$before" || fail "turn $1 shows no correction for \"$2\""
}
typed_turn 1 "She go to school every days."
typed_turn 2 "Yesterday I buyed two apple."
sleep 0.5
import -window root "$shots/e2e_tutor_typed.png"

# Voice: the chip starts listening; the reply is read aloud while the monitor records.
parec -d spk.monitor --file-format=wav "$HOME/speaker.wav" &
recorder=$!
pids+=("$recorder")
a11y click 'Chế độ Voice: Tắt' || fail "no voice chip"
# Listening shows on the sound server as a recording from the microphone (the marker is a plain
# text the accessibility tree does not follow).
mic=$(pactl list short sources | awk '$2 == "mic" { print $1 }')
listening() { pactl list short source-outputs | awk -v m="$mic" '$2 == m { found = 1 } END { exit !found }'; }
within 10 listening || fail "voice mode did not start listening"
say_into_mic "I usually drink a cup of coffee before I go to work in the morning."
within 30 turn_done 3 || fail "the spoken turn was not sent"
# The reply is read, then the loop listens again: its marker comes back once reading has ended.
within 30 listening || fail "the loop did not listen again after reading the reply"
import -window root "$shots/e2e_tutor_voice.png"
a11y click 'Chế độ Voice: Bật' || fail "no voice chip to turn voice off"
# Voice off stops any reading at once; a listening already open runs to its pause, and the loop
# does not listen again.
not_listening() { ! listening; }
within 15 not_listening || fail "the listening after voice off did not end"
sleep 2
! listening || fail "the loop listened again with voice off"
kill "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true
peak=$(sox "$HOME/speaker.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.05) }' || fail "nothing was heard from the speaker (peak ${peak:-none})"
echo "e2e: three turns, corrections shown, the spoken reply peaked at $peak; screenshots in $shots"
echo "1 passed, 0 failed"
