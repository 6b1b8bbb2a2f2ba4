#!/bin/bash
# Debian's rigctl -m 2 against qvnrigd on qvnsim over a pty: every command must put the right
# command string on the line (qvnsim's log), f must answer what was set, l STRENGTH must follow
# the simulated level, what a receiver cannot do must be refused with Hamlib's number, and two
# rigctl sessions at once must both be answered.
. "$(dirname "$0")/rigd_lib.sh"

# Two stations: 145.5 MHz narrow FM at K, 7.09 MHz LSB at F.
printf '145.5000 N 12500 K\n7.0900 L 2700 F\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"
rigd_start
e2e_poll 10 e2e_sim_last_command_is T0145.500.0N || e2e_fail "the start state was not sent"

expect_out() {  # EXPECTED COMMAND...: rigctl's standard output must be EXPECTED
  local got
  got="$(rigd_rigctl "${@:2}" 2>"$E2E_DIR/rigctl.err")"
  [ "$got" = "$1" ] || e2e_fail "rigctl $*: got '$got', wanted '$1' ($(head -c 300 "$E2E_DIR/rigctl.err"))"
}
expect_line() {  # COMMAND STRING: the last one qvnsim got
  e2e_poll 10 e2e_sim_last_command_is "$1" || e2e_fail "the line got $(e2e_sim_commands | tail -n 1), wanted $1"
}

# Frequency: set on the line, read back.
expect_out "" F 7090000
expect_line T0007.090.0N
expect_out "145500000" F 145500000 f
expect_line T0145.500.0N

# Mode: the next command string ends in U; m answers mode and passband.
expect_out "" M USB 2400
expect_line T0145.500.0U
expect_out $'USB\n2400' m

# Level: the station's K in its own mode is S9+20; the attenuator takes it down 4 letters,
# and the command string starts with R.
expect_out "" M FM 0
expect_out "20" l STRENGTH
expect_out "" L ATT 10
expect_line R0145.500.0N
expect_out $'10\n-12' l ATT l STRENGTH
expect_out "" L ATT 0 F 7090000 M LSB 0
expect_line T0007.090.0L
expect_out "-18" l STRENGTH
expect_out "-54" F 300000000 l STRENGTH  # nothing there: below S1

# A receiver does not transmit: PTT on is refused with RIG_ENAVAIL (-11), PTT reads 0; it
# does not mute either, and says so when asked.
expect_out "0" t
expect_out "0" u MUTE
rigd_rigctl T 1 >"$E2E_DIR/ptt.out" 2>&1
grep -q "Feature not available" "$E2E_DIR/ptt.out" || e2e_fail "T 1 was not refused: $(cat "$E2E_DIR/ptt.out")"
e2e_poll 10 rigd_log_has '"T 1" (RPRT -11)' || e2e_fail "the refused T 1 was not logged"

# Two sessions at once, each with its own answers.
mkfifo "$E2E_DIR/a.in" "$E2E_DIR/b.in"
rigd_rigctl - <"$E2E_DIR/a.in" >"$E2E_DIR/a.out" 2>&1 &
E2E_PIDS+=($!)
exec 7>"$E2E_DIR/a.in"
rigd_rigctl - <"$E2E_DIR/b.in" >"$E2E_DIR/b.out" 2>&1 &
E2E_PIDS+=($!)
exec 8>"$E2E_DIR/b.in"
e2e_poll 20 rigd_log_has "collegato (2 di 16)" || e2e_fail "the two sessions are not connected together"
has() { grep -qxF -- "$2" "$E2E_DIR/$1"; }
echo "F 145500000" >&7
echo "M FM 0" >&8
# The sessions are two programs: b's reading must come after a's tuning, not race it.
e2e_poll 20 grep -q "^F 145500000" "$E2E_DIR/a.out" || e2e_fail "session a: $(cat "$E2E_DIR/a.out")"
e2e_poll 20 grep -q "^M FM 0" "$E2E_DIR/b.out" || e2e_fail "session b: $(cat "$E2E_DIR/b.out")"
echo "f" >&7
echo "l STRENGTH" >&8
e2e_poll 20 has a.out "f 145500000" || e2e_fail "session a: $(cat "$E2E_DIR/a.out")"
e2e_poll 20 has b.out "l STRENGTH 20" || e2e_fail "session b: $(cat "$E2E_DIR/b.out")"
echo "m" >&7
echo "F 7090000" >&8
e2e_poll 20 has a.out "m FM" || e2e_fail "session a: $(cat "$E2E_DIR/a.out")"
expect_line T0007.090.0N
echo "f" >&7
e2e_poll 20 has a.out "f 7090000" || e2e_fail "session a does not see b's frequency: $(cat "$E2E_DIR/a.out")"
exec 7>&- 8>&-

# HUP (the terminal it was started from closed): a clean end, status 0.
kill -HUP "$RIGD_PID"
wait "$RIGD_PID"
status=$?
[ $status -eq 0 ] || e2e_fail "qvnrigd ended with status $status on HUP"
rigd_log_has "qvnrigd: fermato" || e2e_fail "no stop line in the log"

e2e_pass
