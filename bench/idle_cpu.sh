#!/bin/bash
# CPU use of a program left idle in a real terminal (an 80 x 25 tmux pane), as a share of one
# core, against the suite's goal of 2% while a menu waits for a key, and its wake-ups per second
# (the voluntary context switches of all its threads, from /proc: each is a sleep that ended;
# a program that blocks until a key has none). A program blocked in a read (cat) runs beside it
# as the floor.
#
#   bench/idle_cpu.sh [-t SECONDS] [-w TEXT] PROGRAM [ARGS...]
#
#   -t SECONDS  how long to measure (default 10)
#   -w TEXT     wait until TEXT shows in the pane before measuring (default: 1 s of settling)
#   PROGRAM     a path, or a name looked up in $QVN_BIN (default: build/bin of this checkout)
#
# Example: bench/idle_cpu.sh -w "FINE" qvnmain     (the main menu, idle)
#          bench/idle_cpu.sh -w "MHz" qvnnum       (waiting for its key)
set -u
here="$(cd "$(dirname "$0")" && pwd)"
secs=10
wait_text=""
while getopts "t:w:" opt; do
  case "$opt" in
    t) secs="$OPTARG" ;;
    w) wait_text="$OPTARG" ;;
    *) echo "usage: $0 [-t SECONDS] [-w TEXT] PROGRAM [ARGS...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-t SECONDS] [-w TEXT] PROGRAM [ARGS...]" >&2; exit 2; }

: "${QVN_BIN:=$here/../build/bin}"
export QVN_BIN
prog="$1"
shift
case "$prog" in
  */*) ;;
  *) prog="$QVN_BIN/$prog" ;;
esac
[ -x "$prog" ] || { echo "not an executable program: $prog" >&2; exit 2; }
prog="$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")"

. "$here/../tests/e2e/lib.sh"

hz="$(getconf CLK_TCK)"

# utime + stime of a process in clock ticks (fields 14 and 15, counted after the command name).
cpu_ticks() {
  local rest
  rest="$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null)" || return 1
  set -- $rest
  echo $((${12} + ${13}))
}

# Voluntary context switches of every thread of a process.
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}

now_ns() { date +%s%N; }

e2e_start
line="clear; exec"
for a in "$prog" "$@"; do line+=" $(printf '%q' "$a")"; done
e2e_run "$line"
if [ -n "$wait_text" ]; then
  e2e_wait_for "$wait_text" 20 || e2e_fail "\"$wait_text\" did not show"
else
  sleep 1
fi
pid="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
e2e_tmux new-window -d -t "$E2E_SESSION" -n floor "exec cat"
floor="$(e2e_tmux display-message -p -t "$E2E_SESSION:floor" '#{pane_pid}')"

p0="$(cpu_ticks "$pid")" || e2e_fail "the program is not running"
f0="$(cpu_ticks "$floor")" || e2e_fail "cat is not running"
pw0="$(wakeups "$pid")"
fw0="$(wakeups "$floor")"
t0="$(now_ns)"
sleep "$secs"
p1="$(cpu_ticks "$pid")" || e2e_fail "the program ended while idle"
f1="$(cpu_ticks "$floor")"
pw1="$(wakeups "$pid")"
fw1="$(wakeups "$floor")"
t1="$(now_ns)"

awk -v p=$((p1 - p0)) -v f=$((f1 - f0)) -v hz="$hz" -v ns=$((t1 - t0)) -v name="$(basename "$prog")" \
    -v pw=$((pw1 - pw0)) -v fw=$((fw1 - fw0)) '
BEGIN {
  wall = ns / 1e9
  pp = 100 * p / hz / wall
  fp = 100 * f / hz / wall
  res = 100 / hz / wall
  printf "idle for %.1f s (resolution %.2f%% of one core)\n", wall, res
  printf "%-10s %6.2f%% of one core   ratio to the 2%% goal %.2f %s\n", name, pp, pp / 2, (pp <= 2 ? "(meets it)" : "(OVER the goal)")
  printf "%-10s %6.2f%% of one core   ratio to the 2%% goal %.2f (floor: blocked in read)\n", "cat", fp, fp / 2
  printf "%-10s wake-ups per second %.2f (%d in %.1f s)\n", name, pw / wall, pw, wall
  printf "%-10s wake-ups per second %.2f (%d in %.1f s; floor)\n", "cat", fw / wall, fw, wall
}'
