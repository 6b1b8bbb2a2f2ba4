#!/bin/bash
# The range scanner as the operator meets it: the real qvnmain in an 80 x 25 tmux pane
# (tests/e2e/lib.sh), drawing its screen, against qvnsim on a pty with the line's timing and a
# band plan with no carrier from 145 to 146 MHz. Monitorizza > Scanner over 145.000-146.000
# MHz narrow FM by 25 kHz runs SECONDS, then ESC. The rate is taken from qvnsim's log, the time
# each new frequency's tuning reached it, over the steady part (the first and the last second
# dropped), against both bounds of bench/support/bounds.h (bench_channel_bounds prints them).
# Rows for Ritardo 1, 3 and 7: the median of RUNS runs and the worst run. Scanner S stops at
# every signal, so any stop on the empty range is wrong: each is counted and ENTER sent on.
#
#   bench/scanner_terminal.sh [-n RUNS (default 5)] [-t SECONDS (default 15, at least 4)]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
: "${QVN_BIN:=$here/../build/bin}"
export QVN_BIN
runs=5 secs=15
while getopts "n:t:" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    t) secs="$OPTARG" ;;
    *) echo "usage: $0 [-n RUNS] [-t SECONDS]" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ && "$secs" =~ ^[0-9]+$ && "$secs" -ge 4 ]] ||
  { echo "usage: $0 [-n RUNS (1 or more)] [-t SECONDS (4 or more)]" >&2; exit 2; }
. "$here/../tests/e2e/lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters
e2e_start
qvnmain="$(printf '%q' "$(e2e_program qvnmain)")"
bounds="$(e2e_program bench_channel_bounds)"
reply_delay=3  # qvnsim's default, given explicitly

# One emitter, far from the scanned range: nothing from 145 to 146 MHz answers but "%".
printf '# no carrier near 145-146 MHz\n100.0000 W 200000 K\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty -b "$E2E_DIR/plan.txt" -r "$reply_delay"
log="$E2E_DIR/sim.log"

e2e_run "clear; QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# Channels per second, their count and ms a channel, from the log's lines after line FROM:
# each new frequency's tuning (one sent again is the same channel), the first and the last
# second of them dropped.
rate_since() {  # FROM
  tail -n +"$(($1 + 1))" "$log" | awk '
    $2 ~ /^[RT][0-9][0-9][0-9][0-9]\.[0-9][0-9][0-9]\.[0-9][ACNWLU]\\r$/ {
      if ($2 != last) { t[++n] = $1; last = $2 } }
    END {
      k = 0
      for (i = 1; i <= n; i++) if (t[i] >= t[1] + 1000 && t[i] <= t[n] - 1000) { if (!k) a = t[i]; b = t[i]; k++ }
      if (k < 2 || b == a) { print "0 0 0"; exit }
      printf "%.3f %d %.2f\n", (k - 1) * 1000 / (b - a), k, (b - a) / (k - 1) }'
}

out="$E2E_DIR/rates"
mkdir -p "$out"
declare -A stops
for rit in 1 3 7; do
  e2e_qvnmain_delay "$rit"
  : >"$out/$rit"
  stops[$rit]=0
  for ((i = 0; i < runs; i++)); do
    from="$(wc -l <"$log")"
    # Monitorizza, then Scanner (one row down from Singola Frequenza).
    e2e_keys Down Down Enter
    e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
    e2e_keys Down Enter
    e2e_qvnmain_range_forms N 145 0000N 146 000 K 25
    e2e_wait_row 9 "SCANNER da F1 a F2" || e2e_fail "the scan did not start"
    # Twice a second a look at the prompt of a stop, answered with ENTER; a stop still on
    # the screen at the end is counted too, and ESC leaves it.
    end=$((SECONDS + secs))
    while :; do
      sleep 0.5
      if e2e_row_has 25 "ENTER continua"; then
        stops[$rit]=$((stops[$rit] + 1))
        [ "$SECONDS" -lt "$end" ] || break
        e2e_keys Enter
      fi
      [ "$SECONDS" -lt "$end" ] || break
    done
    e2e_keys Escape
    e2e_wait_row 25 "ENTER per attivare l'opzione." 10 || e2e_fail "ESC did not end the scan"
    rate_since "$from" >>"$out/$rit"
  done
done
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"

printf 'qvnmain in an 80 x 25 tmux pane, Monitorizza > Scanner 145.000-146.000 MHz narrow FM by 25 kHz,\n'
printf 'no carrier; qvnsim on a pty with the line'"'"'s timing (reply delay %d ms); %d runs of %d s each,\n' \
  "$reply_delay" "$runs" "$secs"
printf 'the first and the last second dropped; the median run and the worst\n'
printf '%4s %9s %9s %10s %8s %7s %9s %8s %12s %6s\n' rit slower/s exact/s scanner/s worst/s ms/ch \
  "/ slower" "/ exact" "worst/exact" stops
for rit in 1 3 7; do
  b="$("$bounds" "$rit" "$reply_delay")" || e2e_fail "bench_channel_bounds failed"
  slower="$(awk '{ for (i = 1; i < NF; i++) if ($i == "slower") print $(i + 1) }' <<<"$b")"
  exact="$(awk '{ for (i = 1; i < NF; i++) if ($i == "exact") print $(i + 1) }' <<<"$b")"
  sort -n -k1,1 "$out/$rit" | awk -v rit="$rit" -v s="$slower" -v e="$exact" -v stops="${stops[$rit]}" '
    { r[NR] = $1; ms[NR] = $3 }
    END {
      m = int((NR + 1) / 2)
      printf "%4d %9.2f %9.2f %10.2f %8.2f %7.2f %9.3f %8.3f %12.3f %6d\n", rit, 1000 / s, 1000 / e,
        r[m], r[1], ms[m], r[m] * s / 1000, r[m] * e / 1000, r[1] * e / 1000, stops }'
done
