#!/usr/bin/env bash
# Installs what is missing, builds, and starts qvnmain in the working folder qvn-data/
# beside the checkout, on the simulated receiver unless QVN_COM1 names a device.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"
./scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target qvnmain qvngen qvnanl qvnhlp TINTSET qvnnum qvndb qvnsim
work="$top/../qvn-data"
mkdir -p "$work"
for f in data/*; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  [ "$b" = CMakeLists.txt ] && continue
  [ -e "$work/$b" ] || cp "$f" "$work/$b"
done
cd "$work"
export QVN_COM1="${QVN_COM1:-sim}"
exec "$top/build/bin/qvnmain" "$@"
