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
progress() {  # the percentage of the build on one line, on a terminal only
  local line pct
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [ -t 1 ] && [[ "$line" =~ ^\[\ *([0-9]+)%\] ]]; then
      pct="${BASH_REMATCH[1]}"
      printf '\rBuilding the suite... %3s%%' "$pct"
    fi
  done
}
set +e
cmake --build build -j "$(nproc)" --target qvnmain qvngen qvnanl qvnhlp TINTSET qvnnum qvndb qvnsim 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
[ -t 1 ] && printf '\r\033[K'
if [ "$status" -ne 0 ]; then
  # Everything but the progress lines: the compiler's and the linker's messages whole.
  grep -v -E '^\[ *[0-9]+%\] ' "$log" >&2 || true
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
restore_tty
# Keys typed during the build are dropped, so none of them reaches a menu.
if [ -t 0 ]; then
  perl -MPOSIX -e 'POSIX::tcflush(0, POSIX::TCIFLUSH)' 2>/dev/null || true
fi
rm -f "$log"
trap - EXIT
exec "$top/build/bin/qvnmain" "$@"
