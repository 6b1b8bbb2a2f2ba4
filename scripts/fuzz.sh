#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them all at once, each for the same bounded
# time on a copy of its seed corpus (tests/fuzz/corpus/<name> for target fuzz_<name>).
# FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
top="$(pwd)"
# The distribution's clang with its libFuzzer runtime; where either is missing, no fuzzing.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null; then
  echo "fuzzing skipped: no clang++ (Debian's clang package)"
  exit 0
fi
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>"$probe/err"; then
  echo "fuzzing skipped: clang++ cannot link -fsanitize=fuzzer ($(head -n 1 "$probe/err"));"
  echo "  this release's libFuzzer runtime (libclang-rt-dev) is missing"
  exit 0
fi
seconds="${FUZZ_SECONDS:-60}"
dir=build-fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVN_FUZZ=ON \
      -DQVN_TESTS=OFF -DQVN_WERROR="${QVN_WERROR:-OFF}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\).*/\1/p')
[ -n "$targets" ] || { echo "no fuzz targets"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$dir" -j "$(nproc)" --target $targets
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$probe"' EXIT
declare -A pid
for t in $targets; do
  name=${t#fuzz_}
  work="$scratch/$name"
  mkdir "$work"
  seeds="tests/fuzz/corpus/$name"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
  # The corpus by absolute path: targets that read files by name work in a folder of their own.
  (cd "$work" && exec "$top/$dir/bin/$t" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 "$work" >"$work.log" 2>&1) &
  pid[$t]=$!
done
echo "== ${seconds}s each, at once:" $targets
status=0
for t in $targets; do
  log="$scratch/${t#fuzz_}.log"
  if ! wait "${pid[$t]}"; then
    echo "FINDING in $t:"; tail -40 "$log"; status=1
  else
    echo "$t: $(grep -E "stat::number_of_executed_units" "$log" || echo "no stats")"
  fi
done
exit $status
