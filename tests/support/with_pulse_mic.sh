#!/usr/bin/env bash
# Runs a command beside a private PulseAudio (see pulse_session.sh) in a runtime folder of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=pulse_session.sh
. "$here/pulse_session.sh"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
trap 'stop_pulse; rm -rf "$runtime"' EXIT
start_pulse
"$@"
