#!/usr/bin/env bash
# The install package as a user meets it: the desktop entry and metainfo validate, the Debian
# package holds what a desktop needs and names its dependencies, and the binary unpacked from it
# starts to its first frame. Usage: test-deb.sh BUILD_DIR (X11 on $DISPLAY).
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/../../packaging" && pwd)
fail() { echo "test-deb: FAILED: $*" >&2; exit 1; }

desktop-file-validate "$src/vn.orvi.Orvi.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$src/vn.orvi.Orvi.metainfo.xml" >/dev/null ||
  fail "the metainfo does not validate: $(appstreamcli validate --no-net "$src/vn.orvi.Orvi.metainfo.xml")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/out/orvi_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package was made: $(tail -20 "$work/cpack.log")"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/orvi ./usr/share/applications/vn.orvi.Orvi.desktop \
  ./usr/share/metainfo/vn.orvi.Orvi.metainfo.xml; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
for size in 16 24 32 48 64 128 256 512; do
  grep -qx "./usr/share/icons/hicolor/${size}x${size}/apps/vn.orvi.Orvi.png" <<<"$contents" ||
    fail "the package lacks the ${size}px icon"
done
# Nothing of the tests or the development service goes to users.
! grep -E 'devserver|tst_|bench' <<<"$contents" || fail "the package holds test or service files"

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6core6 libqt6quick6 libqt6keychain1 qml6-module-qtquick-controls; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# Unpacked where no build tree is near, with a fresh home: the first frame of the sign-in view.
dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/bin/orvi" | grep -q 'ELF 64-bit' || fail "the binary is not an executable"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$(cd "$work" && QT_QUICK_BACKEND=software timeout 60 "$work/root/usr/bin/orvi" \
  --api-base http://127.0.0.1:9/v1 --exit-after-first-frame 2>"$work/app.log") ||
  fail "the unpacked binary did not start: $(tail -20 "$work/app.log")"
grep -q '^first-frame-ms [0-9]* fonts-ms [0-9]* view sign-in$' <<<"$out" || fail "no first frame: $out"
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1); $out"
echo "1 passed, 0 failed"
