#!/usr/bin/env bash
# Runs a command beside a private PulseAudio whose microphone is the pipe source "mic", fed
# through the fifo $ORVI_MIC_FIFO, and whose speaker is the null sink "spk".
set -euo pipefail
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
unset PULSE_SERVER
cleanup() {
  pulseaudio --kill >/dev/null 2>&1 || true
  rm -rf "$runtime"
}
trap cleanup EXIT
pulseaudio -n -D --exit-idle-time=-1 --system=false --disable-shm=true \
  -L module-native-protocol-unix -L "module-null-sink sink_name=spk" \
  -L "module-pipe-source source_name=mic file=$runtime/mic.fifo format=s16le rate=16000 channels=1"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink spk
pactl set-default-source mic
export ORVI_MIC_FIFO=$runtime/mic.fifo ORVI_AUDIO_INPUT=mic
"$@"
