#!/usr/bin/env bash
# Makes the Debian package from a build folder (cpack -G DEB), lists it, and checks that it
# holds every program with its manual page, every shipped data file, and declares the
# libraries the programs need.
#   scripts/check-package.sh [BUILD_DIR]   (default build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/quorvan_*.deb)"
echo "== $(basename "$deb")"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$out/contents"
files="$(awk '{print $NF}' "$out/contents" | sed 's|^\./|/|')"

bad=0
need() { grep -qx -- "$1" <<<"$files" || { echo "MISSING: $1"; bad=1; }; }
for p in qvnmain qvngen qvnanl qvnhlp TINTSET qvnnum qvndb qvnsim qvnrigd; do need "/usr/bin/$p"; done
# The simulated dongle, where SoapySDR looks for modules.
soapy_abi="$(pkg-config --modversion SoapySDR | cut -d. -f1,2)"
need "$(pkg-config --variable=libdir SoapySDR)/SoapySDR/modules$soapy_abi/libqvnsimSupport.so"
for page in "$top"/man/*.1; do need "/usr/share/man/man1/$(basename "$page").gz"; done
for f in "$top"/data/*; do
  [ "$(basename "$f")" = CMakeLists.txt ] || need "/usr/share/quorvan/$(basename "$f")"
done
# Every program has its page.
for p in $(grep '^/usr/bin/.' <<<"$files"); do need "/usr/share/man/man1/$(basename "$p").1.gz"; done
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libncursesw6 libsdl2 libpng16 libstdc++6 libsoapysdr0.8 console-setup-linux sensible-utils; do
  grep -q "$lib" <<<"$depends" || { echo "NOT DECLARED: $lib"; bad=1; }
done
[ $bad = 0 ] && echo "package checked: programs, manual pages, shared data, dependencies"
exit $bad
