#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus
# (tests/fuzz/corpus/<name> for target fuzz_<name>). FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"
seconds="${FUZZ_SECONDS:-60}"
dir=build-fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVN_FUZZ=ON \
      -DQVN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\).*/\1/p')
[ -n "$targets" ] || { echo "no fuzz targets"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$dir" -j "$(nproc)" --target $targets
status=0
for t in $targets; do
  name=${t#fuzz_}
  work=$(mktemp -d)
  seeds="tests/fuzz/corpus/$name"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
  echo "== $t: ${seconds}s"
  # The corpus by absolute path: targets that read files by name work in a folder of their own.
  if ! (cd "$work" && "$top/$dir/bin/$t" -max_total_time="$seconds" -timeout=20 \
          -rss_limit_mb=2048 -print_final_stats=1 "$work" >"$work.log" 2>&1); then
    echo "FINDING in $t:"; tail -40 "$work.log"; status=1
  else
    grep -E "stat::number_of_executed_units" "$work.log" || true
  fi
  rm -rf "$work" "$work.log"
done
exit $status
