#!/usr/bin/env bash
# Speaking practice end to end: the real application under Xvfb against the development service,
# signed in as a new learner whose wordbook holds one word, with a private PulseAudio whose
# microphone is a pipe source. Space opens the microphone, espeak-ng says the word into it, and a
# score ("N/100") shows under the card; screenshots before and after are kept.
# Usage: e2e_speak.sh BIN_DIR
set -euo pipefail
[ -z "${ORVI_E2E_TRACE:-}" ] || set -x
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in pulseaudio pactl espeak-ng sox curl jq; do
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
texts() { /usr/bin/python3 "$here/../support/shown_texts.py" 2>/dev/null || true; }

mkdir -p "$HOME/data"
"$bin/orvi-devserver" --port 0 --data "$HOME/data" --log-requests >"$HOME/devserver.log" 2>&1 &
pids+=($!)
base=""
for _ in $(seq 200); do
  base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/v1' "$HOME/devserver.log" | head -1 || true)
  [ -n "$base" ] && break
  sleep 0.05
done
[ -n "$base" ] || fail "the development service did not start"

# A learner of our own, so the one word in the wordbook is the word shown.
word=ship
token=$(curl -sf -X POST -H 'Content-Type: application/json' \
  -d '{"email":"speak-e2e@orvi.test","password":"speak-e2e"}' "$base/auth/register" | jq -r .accessToken)
[ -n "$token" ] && [ "$token" != null ] || fail "the service registered no learner"
curl -sf -X POST -H 'Content-Type: application/json' -H "Authorization: Bearer $token" \
  -d "{\"term\":\"$word\"}" "$base/vocab" >/dev/null || fail "the word was not saved"
mkdir -p "$XDG_CONFIG_HOME/Orvi"
printf '[General]\ndo_dizer=%s\n' "$token" >"$XDG_CONFIG_HOME/Orvi/Orvi.conf"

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
xdotool key ctrl+3
# The score is drawn in one of the three score colours of the light theme; the accessibility tree
# does not carry it, so its pixels are counted on the screen against the count before.
score_pixels() {
  import -window root -depth 8 txt:- | grep -ciE '#(047857|B45309|DC2626)' || true
}
shows_word() { texts | grep -qx "$word"; }
within 20 shows_word || fail "the speaking tab does not show \"$word\""
import -window root "$shots/e2e_speak_ready.png"
before=$(score_pixels)

xdotool key space
listening() { texts | grep -q 'Đang nghe'; }
within 10 listening || fail "the microphone did not open"
say_into_mic "$word"
within 30 grep -q 'POST /v1/pronounce 200' "$HOME/devserver.log" || fail "no score was asked for"
has_score() { [ "$(score_pixels)" -gt $((before + 150)) ]; }
within 10 has_score || fail "no score shows"
sleep 0.5
import -window root "$shots/e2e_speak_scored.png"
echo "e2e: a spoken \"$word\" was scored; screenshots in $shots"
echo "1 passed, 0 failed"
