#!/bin/bash
# Set-and-read round trips per second of Debian's rigctl -m 2 through qvnrigd to qvnsim on a
# pseudo-terminal, against the pacing of the link: a round trip is a tuning (F, 14 x rit ms)
# and a level reading (l STRENGTH, 4 x rit ms), so 1000 / (18 x rit) a second is the bound.
# One rigctl session reads the commands from its standard input; the cost of opening the
# session (a session with no round trips) is taken off.
#
#   bench/rigctl_rate.sh [-n ROUND_TRIPS] [RIT...]     (default: 40 round trips, rit 7 and 20)
set -u
here="$(cd "$(dirname "$0")" && pwd)"
: "${QVN_BIN:=$here/../build/bin}"
rounds=40
while getopts "n:" opt; do
  case "$opt" in
    n) rounds="$OPTARG" ;;
    *) echo "usage: $0 [-n ROUND_TRIPS] [RIT...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
rits=("$@")
[ ${#rits[@]} -gt 0 ] || rits=(7 20)
command -v rigctl >/dev/null || { echo "rigctl is not installed (libhamlib-utils)"; exit 1; }
for p in qvnsim qvnrigd; do
  [ -x "$QVN_BIN/$p" ] || { echo "$p is not built in $QVN_BIN"; exit 1; }
done

dir="$(mktemp -d)"
pids=()
stop() {  # the last started first, so no client outlives qvnsim
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
}
trap 'stop; rm -rf "$dir"' EXIT

"$QVN_BIN/qvnsim" --pty "$dir/com1" >"$dir/sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$dir/com1" ] && break; sleep 0.1; done
[ -e "$dir/com1" ] || { echo "qvnsim did not start"; exit 1; }

now() { date +%s.%N; }
# One session of N round trips on PORT; prints its seconds, fails unless every reading came.
session() {
  local port="$1" n="$2" i t0 t1
  for i in $(seq "$n"); do
    printf 'F %d\nl STRENGTH\n' $((145000000 + (i % 2) * 500000))
  done >"$dir/cmds"
  t0="$(now)"
  rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 - <"$dir/cmds" >"$dir/out" 2>&1
  t1="$(now)"
  [ "$(grep -c '^l STRENGTH -\?[0-9]' "$dir/out")" = "$n" ] || { cat "$dir/out" >&2; return 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

printf '%-4s %-12s %-10s %-10s %-7s\n' rit "round trips" "per s" "bound/s" ratio
for rit in "${rits[@]}"; do
  "$QVN_BIN/qvnrigd" --device "$dir/com1" --port 0 --delay "$rit" 2>"$dir/rigd.err" &
  pid=$!
  pids+=($pid)
  for _ in $(seq 100); do grep -q 'in ascolto su' "$dir/rigd.err" && break; sleep 0.1; done
  port="$(sed -n 's/.*in ascolto su 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/rigd.err")"
  [ -n "$port" ] || { echo "qvnrigd did not start"; cat "$dir/rigd.err"; exit 1; }
  open_s="$(session "$port" 0)" || exit 1
  all_s="$(session "$port" "$rounds")" || { echo "rit $rit: a reading failed"; exit 1; }
  awk -v rit="$rit" -v n="$rounds" -v all="$all_s" -v open="$open_s" 'BEGIN {
    rate = n / (all - open); bound = 1000 / (18 * rit)
    printf "%-4s %-12s %-10.2f %-10.2f %-7.3f\n", rit, n, rate, bound, rate / bound }'
  kill "$pid"
  wait "$pid" 2>/dev/null
done
