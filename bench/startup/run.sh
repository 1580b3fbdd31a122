#!/usr/bin/env bash
# Start-up benchmark: time to the first frame and peak memory of an empty Qt Quick Controls window
# and of Orvi signed out (the sign-in view) and signed in (the main window), each counted to the
# first frame of the view that start-up settles on, never the loading page. As on a desktop: one
# D-Bus session with an unlocked keyring, under Xvfb with the software renderer, in a fresh home.
# Usage: run.sh [runs]; ORVI_BUILD_DIR names the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
build=${ORVI_BUILD_DIR:-build}

if [ -z "${ORVI_BENCH_IN_SESSION:-}" ]; then
  cmake --build "$build" --target orvi bench_empty_window >/dev/null
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # Without a session bus every D-Bus user would autolaunch one of its own: seconds, not a desktop.
  unset DBUS_SESSION_BUS_ADDRESS
  ORVI_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
  exit
fi

printf orvi-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null

display=$(( 500 + RANDOM % 400 ))
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
for _ in $(seq 100); do xdpyinfo -display ":$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
unset ORVI_API_BASE ORVI_COLOR_SCHEME ORVI_REDUCED_MOTION ORVI_TEXT_SCALE

# Loopback is accepted as an API base and refuses at once; the main window asks the service for
# nothing before its first frame.
orvi=("$build/bin/orvi" --api-base http://127.0.0.1:9/v1 --exit-after-first-frame)
empty=("$build/bin/bench_empty_window")

run_once() { # expected view ("" for the empty window), command...; prints "ms kb fonts-ms"
  local view=$1 out ms
  shift
  out=$(/usr/bin/time -f 'maxrss-kb %M' "$@" 2>&1 >/dev/stdout | tr '\n' ' ')
  ms=$(grep -oE 'first-frame-ms [0-9]+' <<<"$out" | awk '{print $2}')
  if [ -z "$ms" ] || { [ -n "$view" ] && ! grep -qE "view $view( |$)" <<<"$out"; }; then
    echo "expected the ${view:-empty} view's first frame, got: $out" >&2
    exit 1
  fi
  local kb fonts
  kb=$(grep -oE 'maxrss-kb [0-9]+' <<<"$out" | awk '{print $2}')
  fonts=$(grep -oE 'fonts-ms [0-9]+' <<<"$out" | awk '{print $2}' || true)
  echo "$ms $kb ${fonts:-0}"
}

measure() { # label, expected view, command...: one warm-up run, then the median of the runs
  local label=$1 view=$2 line
  shift 2
  run_once "$view" "$@" >/dev/null
  line=$(for _ in $(seq "$runs"); do run_once "$view" "$@"; done | sort -n |
    awk -v label="$label" '{ms[NR]=$1; kb+=$2; f+=$3}
      END {printf "%-15s median %d ms (min %d, max %d), mean peak %d MB, fonts %.1f ms",
           label ":", ms[int((NR+1)/2)], ms[1], ms[NR], kb/NR/1024, f/NR}')
  echo "$line"
  median=$(grep -oE 'median [0-9]+' <<<"$line" | awk '{print $2}')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / (b > 0 ? b : 1)}'; }

measure "empty window" "" "${empty[@]}"
empty_ms=$median
measure "orvi sign-in" sign-in "${orvi[@]}"
signin_ms=$median

# Signed in: the old plain copy of the token, as an older version left it. A first start moves
# it into the keyring in the background, where the measured runs find it, as on every later
# start on a desktop.
conf="$XDG_CONFIG_HOME/Orvi/Orvi.conf"
mkdir -p "$(dirname "$conf")"
printf '[General]\ndo_dizer=bench-token\n' >"$conf"
"$build/bin/orvi" --api-base http://127.0.0.1:9/v1 >/dev/null 2>&1 &
app=$!
for _ in $(seq 100); do grep -q do_dizer "$conf" || break; sleep 0.1; done
kill "$app" 2>/dev/null || true
wait "$app" || true
if grep -q do_dizer "$conf"; then
  echo "the stored token did not move into the keyring" >&2
  exit 1
fi
measure "orvi signed in" main "${orvi[@]}"
signedin_ms=$median
echo "ratios to the empty window: sign-in $(ratio "$signin_ms" "$empty_ms"), signed in $(ratio "$signedin_ms" "$empty_ms")"
