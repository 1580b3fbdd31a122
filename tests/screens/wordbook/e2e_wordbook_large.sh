#!/usr/bin/env bash
# A wordbook of 5,000 words end to end: the real application under Xvfb against the development
# service whose demo learner has 5,000 words. The header counts all of them, the pages load in
# the background, and a search finds the oldest word, which only the last page brings.
# Screenshots are kept. Usage: e2e_wordbook_large.sh BIN_DIR
set -euo pipefail
[ -z "${ORVI_E2E_TRACE:-}" ] || set -x
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in curl jq; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
# shellcheck source=../../support/x11_session.sh
source "$here/../../support/x11_session.sh"
shots=${ORVI_E2E_SHOTS:-$HOME}
mkdir -p "$shots"

start_session
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
texts() { /usr/bin/python3 "$here/../../support/shown_texts.py" 2>/dev/null || true; }

mkdir -p "$HOME/data"
"$bin/orvi-devserver" --port 0 --data "$HOME/data" --demo --demo-words 5000 --log-requests \
  >"$HOME/devserver.log" 2>&1 &
pids+=($!)
base=""
for _ in $(seq 400); do
  base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/v1' "$HOME/devserver.log" | head -1 || true)
  [ -n "$base" ] && break
  sleep 0.05
done
[ -n "$base" ] || fail "the development service did not start"
sign_in_demo

# The oldest word, from the service's last page: the made-up words are numbered newest first.
cursor="" oldest=""
while :; do
  page=$(curl -sf -H "Authorization: Bearer $token" "$base/vocab?limit=1000${cursor:+&before=$cursor}")
  cursor=$(jq -r '.next // empty' <<<"$page")
  [ -n "$cursor" ] || { oldest=$(jq -r '.items[-1].term' <<<"$page"); break; }
done
[ "$(jq -r .total <<<"$page")" = 5000 ] || fail "the service does not count 5000 words"
number=${oldest##* }
echo "e2e: the oldest word is \"$oldest\""

listed() { grep -c 'GET /v1/vocab 200' "$HOME/devserver.log" || true; }
before=$(listed)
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
xdotool key ctrl+2
counted() { texts | grep -qx '5000 từ đã lưu'; }
within 20 counted || fail "the header does not say \"5000 từ đã lưu\""
import -window root "$shots/e2e_wordbook_large.png"

# Typed at once, while the pages may still be loading; the oldest word shows once they are in.
xdotool key ctrl+f
xdotool type --delay 20 "$number"
found() { texts | grep -qx "$oldest"; }
within 30 found || fail "the search for \"$number\" does not show \"$oldest\""
pages=$(($(listed) - before))
[ "$pages" -ge 10 ] || fail "only $pages pages were asked for"
sleep 0.5
import -window root "$shots/e2e_wordbook_large_found.png"
echo "e2e: wordbook of 5000 words: counted, $pages pages, \"$oldest\" found"
