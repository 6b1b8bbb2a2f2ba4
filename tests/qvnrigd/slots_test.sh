#!/bin/bash
# Sixteen of Debian's rigctl -m 2 sessions that connected and went quiet hold every slot of
# qvnrigd; once they have been idle past --idle, a seventeenth rigctl is served in the slot of
# the one idle longest, whose closing is logged, and the other fifteen are still served.
. "$(dirname "$0")/rigd_lib.sh"

e2e_qvnsim_pty
rigd_start --idle 1
fds=()
for i in $(seq 16); do
  mkfifo "$E2E_DIR/in$i"
  rigd_rigctl - <"$E2E_DIR/in$i" >"$E2E_DIR/out$i" 2>&1 &
  E2E_PIDS+=($!)
  exec {fd}>"$E2E_DIR/in$i"
  fds+=($fd)
  e2e_poll 20 rigd_log_has "collegato ($i di 16)" || e2e_fail "session $i did not connect"
done
sleep 2  # every session idle past the second --idle allows

got="$(rigd_rigctl F 145525000 f 2>"$E2E_DIR/rigctl.err")"
[ "$got" = "145525000" ] || e2e_fail "the seventeenth session got '$got' ($(head -c 300 "$E2E_DIR/rigctl.err"))"
rigd_log_has "s senza comandi, per far posto a 127.0.0.1:" || e2e_fail "the closed session was not logged"
! rigd_log_has "rifiutato: gia" || e2e_fail "a session was refused"

# The fifteen left are served; their answers show the seventeenth's tuning.
for i in $(seq 2 16); do echo f >&"${fds[i - 1]}"; done
for i in $(seq 2 16); do
  e2e_poll 20 grep -qx "f 145525000" "$E2E_DIR/out$i" || e2e_fail "session $i: $(cat "$E2E_DIR/out$i")"
done

e2e_pass
