#!/usr/bin/env bash
# Runs a test under a private PulseAudio with a null sink as the default output; the sink's monitor
# is what the test records. Exits 77 (skipped) when PulseAudio is not installed.
set -euo pipefail
command -v pulseaudio >/dev/null && command -v parec >/dev/null || { echo "pulseaudio/parec missing"; exit 77; }
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
export HOME="$XDG_RUNTIME_DIR"
unset PULSE_SERVER
cleanup() { pulseaudio --kill 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"; }
trap cleanup EXIT
pulseaudio -D --exit-idle-time=-1 --system=false -n --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=orvi_spk" 2>/dev/null
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink orvi_spk
export ORVI_TEST_SINK=orvi_spk
"$@"
