#!/bin/bash
# qvnrigd on qvnsim keeps serving its other clients through a malformed and an oversized
# line, a client killed while its command is with the line, and a seventeenth client; client
# bytes reach its log only as printable glyphs; TERM ends it cleanly.
. "$(dirname "$0")/rigd_lib.sh"

e2e_qvnsim_pty
rigd_start --delay 100  # a tuning takes 1.4 s on the line: time to kill a client during it

wait_secs=$((20 * ${QVN_E2E_SLOW:-1}))
connect() { exec {fd}<>"/dev/tcp/127.0.0.1/$RIGD_PORT" || e2e_fail "cannot connect"; }
ask() {  # FD LINE EXPECTED
  printf '%s\n' "$2" >&"$1"
  local reply=""
  read -t "$wait_secs" -r reply <&"$1"
  [ "$reply" = "$3" ] || e2e_fail "'$(printf '%s' "$2" | head -c 40)': got '$reply', wanted '$3'"
}

connect
a=$fd
ask $a $'\001\377junk' "RPRT -1"
ask $a "$(printf '%5000s' '' | tr ' ' x)" "RPRT -1"
ask $a "J 100" "RPRT -4"
ask $a "F 145500070" "RPRT 0"
ask $a "f" "145500100"
rigd_log_has 'comando rifiutato "??junk" (RPRT -1)' || e2e_fail "the malformed line was not logged as glyphs"
rigd_log_has 'riga piu` lunga di 1024 caratteri' || e2e_fail "the oversized line was not logged"
! grep -q $'\001' "$E2E_DIR/rigd.err" || e2e_fail "a control byte reached the log"

# A client that sends a tuning and is killed at once; the next client's command waits for
# that tuning and sees it.
{ bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"; printf "F 7090000\n" >&3; kill -9 $$' _ "$RIGD_PORT"; } 2>/dev/null
connect
b=$fd
ask $b "f" "7090000"
e2e_poll 20 e2e_sim_last_command_is T0007.090.0N || e2e_fail "the killed client's tuning did not reach the line"
ask $a "m" "FM"
read -t "$wait_secs" -r _ <&$a  # the passband line

# Fourteen more make sixteen; the seventeenth is told why and closed at once (none of the
# sixteen has been idle a minute), the sixteen are served.
clients=($a $b)
for _ in $(seq 14); do
  connect
  ask $fd "v" "VFOA"
  clients+=($fd)
done
e2e_poll 20 rigd_log_has "collegato (16 di 16)" || e2e_fail "sixteen clients are not connected"
connect
extra=$fd
read -t "$wait_secs" -r why <&$extra
[ "$why" = "qvnrigd: gia\` 16 client collegati, nessuno fermo da 60 s; riprovare piu\` tardi" ] ||
  e2e_fail "the seventeenth client was told '$why'"
read -t "$wait_secs" -r _ <&$extra
[ $? -eq 1 ] || e2e_fail "the seventeenth client was not closed"
e2e_poll 20 rigd_log_has "rifiutato: gia\` 16 client collegati" || e2e_fail "the seventeenth client was not logged"
for c in "${clients[@]}"; do ask $c "t" "0"; done

# TERM: a clean end, status 0.
kill -TERM "$RIGD_PID"
wait "$RIGD_PID"
status=$?
[ $status -eq 0 ] || e2e_fail "qvnrigd ended with status $status on TERM"
rigd_log_has "qvnrigd: fermato" || e2e_fail "no stop line in the log"

e2e_pass
