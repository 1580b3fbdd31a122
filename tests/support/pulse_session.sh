# Sourced by tests that need sound: a private PulseAudio in $XDG_RUNTIME_DIR whose speaker is the
# null sink "spk" and whose microphone is the pipe source "mic", fed through $ORVI_MIC_FIFO.
# Gives start_pulse, say_into_mic and stop_pulse.
# shellcheck shell=bash

start_pulse() {
  : "${XDG_RUNTIME_DIR:?start_pulse needs a private XDG_RUNTIME_DIR}"
  unset PULSE_SERVER
  # The daemon's start has been seen to fail once in a while beside other tests' sound servers
  # (its log says why); that is no fault of what the test checks, so it gets three tries.
  local tries=0
  until pulseaudio -n -D --exit-idle-time=-1 --system=false --disable-shm=true \
    --log-target="file:$XDG_RUNTIME_DIR/pulse.log" \
    -L module-native-protocol-unix -L "module-null-sink sink_name=spk" \
    -L "module-pipe-source source_name=mic file=$XDG_RUNTIME_DIR/mic.fifo format=s16le rate=16000 channels=1"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 3 ]; then
      echo "pulse: the sound server did not start" >&2
      cat "$XDG_RUNTIME_DIR/pulse.log" >&2 2>/dev/null || true
      return 1
    fi
    sleep 0.5
  done
  local up=""
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && up=1 && break; sleep 0.1; done
  [ -n "$up" ] || { echo "pulse: the sound server did not start" >&2; return 1; }
  pactl set-default-sink spk
  pactl set-default-source mic
  # Qt does not report the pipe source as the default input: the recogniser picks it by id.
  export ORVI_MIC_FIFO=$XDG_RUNTIME_DIR/mic.fifo ORVI_AUDIO_INPUT=mic
}

# espeak-ng says the text into the microphone at 16 kHz mono, with a short lead-in and the silence
# after it that ends a listening. Blocks until the sound server has read it all.
say_into_mic() { # text
  local wav raw
  wav=$(mktemp --suffix=.wav) raw=$(mktemp --suffix=.raw)
  espeak-ng -v en-us -w "$wav" "$1"
  sox -D "$wav" -r 16000 -c 1 -b 16 -e signed-integer -t raw "$raw" pad 0.5 4
  cat "$raw" >"$ORVI_MIC_FIFO"
  rm -f "$wav" "$raw"
}

stop_pulse() {
  pulseaudio --kill >/dev/null 2>&1 || true
}
