#!/usr/bin/env bash
# Translate-anywhere benchmark. The real application under Xvfb with openbox, in a D-Bus session
# with an unlocked keyring, against the development service, with another program's window in
# front: Ctrl+Shift+T is pressed with a word on the clipboard, and the application reports the
# time from the hot key to the first frame that shows the popup, and how much of it the request
# spent at the service. Also the service's OCR of a 600×200 capture of interface text.
# Usage: run.sh [runs]; ORVI_BUILD_DIR names the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-40}
build=$(cd "${ORVI_BUILD_DIR:-build}" && pwd)

if [ -z "${ORVI_BENCH_IN_SESSION:-}" ]; then
  cmake --build "$build" --target orvi orvi-devserver >/dev/null
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY ORVI_API_BASE
  ORVI_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
  exit
fi

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
printf orvi-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null

display=$((500 + RANDOM % 400))
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && break; sleep 0.05; done

mkdir -p "$HOME/data"
"$build/bin/orvi-devserver" --port 0 --data "$HOME/data" --demo >"$HOME/devserver.log" 2>&1 &
pids+=($!)
base=""
for _ in $(seq 200); do
  base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/v1' "$HOME/devserver.log" | head -1 || true)
  [ -n "$base" ] && break
  sleep 0.05
done
[ -n "$base" ] || { echo "the development service did not start" >&2; exit 1; }
token=$(curl -sf -X POST -H 'Content-Type: application/json' \
  -d '{"email":"demo@orvi.test","password":"orvi-demo"}' "$base/auth/login" | jq -r .accessToken)
mkdir -p "$XDG_CONFIG_HOME/Orvi"
printf '[General]\ndo_dizer=%s\n' "$token" >"$XDG_CONFIG_HOME/Orvi/Orvi.conf"

# Another program's window, in front when the key is pressed.
convert -size 700x220 xc:white -font DejaVu-Sans -pointsize 15 -fill '#191c1b' \
  -annotate +16+40 'Please remember to save your work before you close the window.' \
  -annotate +16+70 'The meeting has been moved to Thursday afternoon.' "$HOME/text.png"
display -title bench-text -geometry +300+300 "$HOME/text.png" >/dev/null 2>&1 &
pids+=($!)
other=$(xdotool search --sync --name '^bench-text$' | head -1)

log="$HOME/app.log"
ORVI_CAPTURE_REPORT=1 QT_QUICK_BACKEND=software "$build/bin/orvi" --api-base "$base" >"$log" 2>&1 &
pids+=($!)
for _ in $(seq 400); do grep -q '"clipboardKeyOk":true' "$log" && break; sleep 0.05; done
grep -q '"clipboardKeyOk":true' "$log" || { echo "Ctrl+Shift+T was not registered: $(tail -3 "$log")" >&2; exit 1; }
sleep 1

frames() { grep -c '^capture-frame ' "$log" || true; }
closed() { grep '^capture-popup ' "$log" | tail -1 | grep -q '"open":false'; }
words=(apple river house water window table garden teacher music summer)
# One warm-up press: the first popup builds its items.
for i in $(seq 0 "$runs"); do
  xdotool windowactivate --sync "$other" 2>/dev/null || true
  printf '%s' "${words[$((i % ${#words[@]}))]}" | xclip -selection clipboard
  before=$(frames)
  xdotool key ctrl+shift+t
  for _ in $(seq 200); do [ "$(frames)" -gt "$before" ] && break; sleep 0.02; done
  [ "$(frames)" -gt "$before" ] || { echo "no popup frame after press $i" >&2; exit 1; }
  xdotool key Escape
  for _ in $(seq 100); do closed && break; sleep 0.02; done
done

stats() { # label: reads numbers, prints median and 95th percentile
  sort -n | awk -v label="$1" '{v[NR]=$1} END {
    p95 = int(NR * 0.95 + 0.999); if (p95 > NR) p95 = NR
    printf "%-40s median %.1f ms, p95 %.1f ms (n=%d)\n", label ":", v[int((NR+1)/2)], v[p95], NR }'
}
grep '^capture-frame ' "$log" | tail -n "$runs" | awk '{print $7}' | stats "hot key to popup frame, less service"
grep '^capture-frame ' "$log" | tail -n "$runs" | awk '{print $3}' | stats "hot key to popup frame, in all"
grep '^capture-frame ' "$log" | tail -n "$runs" | awk '{print $5}' | stats "of which at the service"

# OCR of a 600×200 capture of interface text, as the screen flow sends it.
convert -size 600x200 xc:'#fbfdfc' -font DejaVu-Sans -pointsize 14 -fill '#191c1b' \
  -annotate +16+30 'Students should answer all the questions in English.' \
  -annotate +16+60 'Learning new words every day makes reading easier.' \
  -annotate +16+90 'The meeting has been moved to Thursday afternoon.' "$HOME/capture.png"
printf '{"imageBase64":"data:image/png;base64,%s","translateTo":"vi"}' "$(base64 -w0 "$HOME/capture.png")" \
  >"$HOME/ocr.json"
ocr_once() {
  curl -sf -o "$HOME/ocr.out" -w '%{time_total}\n' -X POST -H 'Content-Type: application/json' \
    -H "Authorization: Bearer $token" --data-binary @"$HOME/ocr.json" "$base/ocr" | awk '{print $1 * 1000}'
}
ocr_once >/dev/null # the first request loads an engine
for _ in $(seq 20); do ocr_once; done | stats "OCR of a 600x200 capture"
echo "OCR text: $(jq -r .text "$HOME/ocr.out")"
