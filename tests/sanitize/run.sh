#!/usr/bin/env bash
# Builds the tests marked with orvi_sanitize_test() under AddressSanitizer and UBSan (the sanitize
# preset) and runs them. The build makes only their targets: the application, the QML views and
# the development service stay out, which keeps a cold build short on a small machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j2 "$@"
