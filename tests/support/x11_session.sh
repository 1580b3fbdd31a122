# Sourced by the end-to-end scripts: a desktop of our own for the real application. Re-runs the
# script inside a D-Bus session with a fresh home and an unlocked keyring, then starts Xvfb,
# openbox and a tray (trayer). Gives fail, within, start_session and the pids to clean up.
# shellcheck shell=bash

if [ -z "${ORVI_E2E_IN_SESSION:-}" ]; then
  for tool in Xvfb openbox trayer xdotool xprop xwininfo xdpyinfo wmctrl import dbus-run-session \
    gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/setup)" >&2; exit 1; }
  done
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
  mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_SESSION_TYPE ORVI_API_BASE
  ORVI_E2E_IN_SESSION=1 exec dbus-run-session -- "$0" "$@"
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
    cp "$HOME/failure.png" "${shots:-$HOME}/$(basename "$0" .sh)_failure.png" 2>/dev/null
  exit 1
}
# Polls a condition for up to $1 seconds.
within() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 20))); do "$@" && return 0; sleep 0.05; done
  return 1
}

start_session() { # [SCREEN], 1280x800x24 unless given
  printf orvi-e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  local display=$((500 + RANDOM % 400))
  while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 "${1:-1280x800x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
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
}

# The development service with the demo learner: sets base to its address.
start_service() { # BIN_DIR
  mkdir -p "$HOME/data"
  "$1/orvi-devserver" --port 0 --data "$HOME/data" --demo >"$HOME/devserver.log" 2>&1 &
  pids+=($!)
  base=""
  for _ in $(seq 200); do
    base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+/v1' "$HOME/devserver.log" | head -1 || true)
    [ -n "$base" ] && break
    sleep 0.05
  done
  [ -n "$base" ] || fail "the development service did not start: $(cat "$HOME/devserver.log")"
}

# Signs the demo learner in and leaves the token where an older version kept it; the first start
# moves it into the keyring. Sets token.
sign_in_demo() {
  token=$(curl -sf -X POST -H 'Content-Type: application/json' \
    -d '{"email":"demo@orvi.test","password":"orvi-demo"}' "$base/auth/login" | jq -r .accessToken)
  [ -n "$token" ] && [ "$token" != null ] || fail "no token from the service"
  mkdir -p "$XDG_CONFIG_HOME/Orvi"
  printf '[General]\ndo_dizer=%s\n' "$token" >"$XDG_CONFIG_HOME/Orvi/Orvi.conf"
}
