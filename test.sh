#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# ./test.sh            normal build in build/
# ./test.sh --sanitize address + undefined-behaviour build in build-san/
# QVN_WERROR=ON         warnings are errors (CI)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
dir=build
flags=(-DQVN_WERROR="${QVN_WERROR:-OFF}")
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-san
  flags+=(-DQVN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
jobs=$(nproc)
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
