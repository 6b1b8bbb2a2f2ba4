#!/usr/bin/env bash
# Installs what is missing, builds, and starts qvnmain in the working folder qvn-data/ of this
# checkout, on the simulated receiver unless QVN_COM1 names a device. The build shows one
# progress line; when it fails, the compiler's messages are shown in full.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cd "$top"
./scripts/install-deps.sh
cmake -S . -B build >/dev/null

log="$(mktemp)"
tty_modes=""
# Keys typed during the build are not echoed over the progress line (and are dropped below).
if [ -t 0 ]; then
  tty_modes="$(stty -g)"
  stty -echo
fi
restore_tty() { if [ -n "$tty_modes" ]; then stty "$tty_modes"; fi; }
trap 'restore_tty; rm -f "$log"' EXIT
trap 'exit 130' INT TERM HUP
# The build's percentage on one line, on a terminal only. Make prints each target's own share
# as it goes ("[ 42%]"), Ninja its steps ("[12/345]"), so the line shows the largest seen yet,
# and only once a step builds something: an up-to-date build shows nothing at all.
progress() {
  local line pct shown=-1
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ "$line" =~ ^\[\ *([0-9]+)%\]\ (.*)$ ]]; then
      [[ "${BASH_REMATCH[2]}" == "Built target "* ]] && continue
      pct=$((10#${BASH_REMATCH[1]}))
    elif [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      pct=$((10#${BASH_REMATCH[1]} * 100 / 10#${BASH_REMATCH[2]}))
    else
      continue
    fi
    if [ "$pct" -gt "$shown" ]; then
      shown=$pct
      if [ -t 1 ]; then printf '\rBuilding the suite... %3s%%' "$shown"; fi
    fi
  done
  if [ -t 1 ] && [ "$shown" -ge 0 ]; then printf '\r\033[K'; fi
}
set +e
# Every program and what `cmake --install build` puts in place; the tests are ./test.sh's.
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target qvn_programs 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  # Everything but the progress lines: the compiler's and the linker's messages whole.
  grep -v -E '^\[( *[0-9]+%|[0-9]+/[0-9]+)\] ' "$log" >&2 || true
  echo "The build failed (messages above)." >&2
  exit "$status"
fi

work="$top/qvn-data"
if [ ! -d "$work" ] && [ -d "$top/../qvn-data" ]; then
  echo "Note: the working folder is now $work; the files in $top/../qvn-data are not used."
fi
mkdir -p "$work"
for f in data/*; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  [ "$b" = CMakeLists.txt ] && continue
  [ -e "$work/$b" ] || cp "$f" "$work/$b"
done
cd "$work"
export QVN_COM1="${QVN_COM1:-sim}"
# The simulated dongle (QVN_COM1=sdr:driver=qvnsim) of this build, before any installed one.
for d in "$top"/build/lib/SoapySDR/modules*; do
  if [ -d "$d" ]; then export SOAPY_SDR_PLUGIN_PATH="$d${SOAPY_SDR_PLUGIN_PATH:+:$SOAPY_SDR_PLUGIN_PATH}"; fi
done
restore_tty
# Keys typed during the build are dropped, so none of them reaches a menu.
if [ -t 0 ]; then
  perl -MPOSIX -e 'POSIX::tcflush(0, POSIX::TCIFLUSH)' 2>/dev/null || true
fi
rm -f "$log"
trap - EXIT
exec "$top/build/bin/qvnmain" "$@"
