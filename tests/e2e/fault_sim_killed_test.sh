#!/bin/bash
# The receiver lost in the middle of a function: qvnsim on a pty killed with SIGKILL during the
# storing range scan, the single-frequency monitor and the database scan. qvnmain keeps its
# screen, says on row 25 that the line is broken, stores nothing more, ESC ends the function,
# and QVNTMP.TMP keeps every line it had, whole. A receiver that comes back on the same path is
# reached again by itself during the scan, and once the port is chosen again (Parametri >
# Porte > COM_1), as after plugging a USB serial adapter back in.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"
qvnsim="$(e2e_program qvnsim)"
sim_pid=""
stop_sim() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  e2e_cleanup
}
trap stop_sim EXIT

# start_sim N LEVEL: a receiver answering LEVEL everywhere, logging to sim-N.log.
start_sim() {
  rm -f "$E2E_DIR/com1"
  "$qvnsim" --pty "$E2E_DIR/com1" --level "$2" --no-pacing --log "$E2E_DIR/sim-$1.log" \
    >"$E2E_DIR/sim-$1.out" 2>&1 &
  sim_pid=$!
  e2e_poll 10 test -e "$E2E_DIR/com1" || e2e_fail "qvnsim did not open its pty: $(cat "$E2E_DIR/sim-$1.out")"
}
kill_sim() {
  kill -KILL "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  sim_pid=""
}
requests() { cat "$E2E_DIR/sim-$1.log" 2>/dev/null | grep -c ' Y\\r$'; }
asked() { [ "$(requests "$1")" -ge "$2" ]; }

# kept ROW TEXT: once qvnmain has said the line is broken, the function's screen is still
# there, and ESC ends it.
kept_then_esc() {
  e2e_wait_row 25 "interrotta" 20 || e2e_fail "the broken line was not said ($2): \"$(e2e_row 25)\""
  e2e_expect_row "$1" "$2"
  e2e_shell_is_back && e2e_fail "qvnmain ended when the receiver went"
  e2e_keys Escape
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not end the function ($2)"
}

# Parametri > Porte > COM_1: the port is set up again.
choose_com1() {
  e2e_keys Down Down Down Down Enter
  e2e_wait_row 7 "║-> Porte   <-║" || e2e_fail "Parametri did not open"
  e2e_keys Enter
  e2e_wait_row 7 "║->  COM_1  <-║" || e2e_fail "Porte did not open on COM_1"
  e2e_keys Enter
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "the port choice did not end"
  e2e_has_text "QVN_COM1" && e2e_fail "the port came back with a message"
}

tmp="$E2E_DIR/QVNTMP.TMP"
line=$'^T0145\\.[0-9]{3}\\.0N  DATA [0-9]{1,2}-[0-9]{1,2}-[0-9]{4}  ORA [0-2][0-9]:[0-5][0-9]:[0-5][0-9] ( +ON)?\r$'
whole_lines() {
  local bad
  bad="$(grep -cvE "$line" "$tmp" || true)"
  [ "$bad" = 0 ] || e2e_fail "QVNTMP.TMP has $bad broken lines: $(grep -vE "$line" "$tmp" | head -n 3 | cat -A)"
  [ "$(tail -c 2 "$tmp" | od -An -c | tr -d ' ')" = '\r\n' ] || e2e_fail "QVNTMP.TMP ends in a cut line"
}
lines() { wc -l <"$tmp"; }

start_sim 1 P
e2e_run "clear; QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# Monitorizza > Scanner e Memorizza, 145.000 to 145.100 by 5 kHz: every channel is a hit.
e2e_keys Down Down Enter
e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
e2e_keys Down Down Enter
e2e_wait_row 5 " ATTENZIONE sto per cancellare il file QVNTMP.TMP" || e2e_fail "the warning did not show"
e2e_keys Enter
e2e_qvnmain_range_forms N 145 0000N 145 100 K 5
e2e_wait_row 9 "SCANNER da F1/F2 e memorizza" || e2e_fail "the scan did not start"
at_least() { [ -f "$tmp" ] && [ "$(lines)" -ge "$1" ]; }
e2e_poll 30 at_least 10 || e2e_fail "the scan stored fewer than 10 hits"
# Killed: the broken line is said, nothing more is stored; restarted on the same path, the
# scan goes on by itself.
kill_sim
e2e_wait_row 25 "interrotta" 20 || e2e_fail "the broken line was not said: \"$(e2e_row 25)\""
said="$(lines)"
e2e_expect_row 9 "SCANNER da F1/F2 e memorizza"
[ "$(lines)" = "$said" ] || e2e_fail "QVNTMP.TMP grew on a dead line"
start_sim 4 P
e2e_poll 20 asked 4 3 || e2e_fail "the restarted receiver was not asked again by itself"
e2e_poll 20 at_least $((said + 3)) || e2e_fail "the scan did not go on after the restart"
e2e_wait_row 25 "ESC per terminare" 20 || e2e_fail "row 25 did not come back: \"$(e2e_row 25)\""
kill_sim
stored="$(lines)"
kept_then_esc 9 "SCANNER da F1/F2 e memorizza"
[ "$(lines)" -ge "$stored" ] || e2e_fail "QVNTMP.TMP lost lines: $stored before, $(lines) after"
whole_lines

# The receiver back on the same path; the port chosen again reaches it: the meter asks it.
start_sim 2 P
choose_com1
e2e_keys Down Down Down Enter
e2e_wait_row 7 "║-> Manuale <-║" || e2e_fail "Sintonia did not open"
e2e_keys Down Enter
e2e_wait_row 25 "< ESC >  per terminare" || e2e_fail "the meter did not start"
e2e_poll 10 asked 2 5 || e2e_fail "the receiver that came back is not asked for levels"
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not leave the meter"

# Monitorizza > Singola Frequenza, 145.500.0 narrow FM, delay 2 s: ON, then the receiver goes.
e2e_qvnmain_monitor_single N 01455000N 2
e2e_wait_row 11 " FREQUENZA .... T0145.500.0N" || e2e_fail "the monitor did not start"
on_stored() { [ -f "$tmp" ] && grep -q ' ON'$'\r''$' "$tmp"; }
e2e_poll 15 on_stored || e2e_fail "the monitor stored no ON"
kill_sim
kept_then_esc 11 " FREQUENZA .... T0145.500.0N"
[ "$(grep -c . "$tmp")" -ge 1 ] || e2e_fail "QVNTMP.TMP lost its ON line"
whole_lines

# Monitorizza > Scansione automatica Data_Base over a two-record database, no signal anywhere.
printf '0\r\nT0145.000.0N  UNO\r\nT0145.500.0N  DUE\r\n' >"$E2E_DIR/scan.db"
start_sim 3 %
choose_com1
e2e_keys Down Down Enter
e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
e2e_keys Down Down Down Down Enter
e2e_wait_for "Inserisci il nome del file da scandire" || e2e_fail "the database scan did not ask for a name"
e2e_type scan.db
e2e_keys Enter
e2e_wait_row 1 "Scansione Data_Base" || e2e_fail "the database scan did not start"
e2e_wait_row 1 "LOOP n.3" 20 || e2e_fail "the database scan did not reach its third pass"
kill_sim
kept_then_esc 1 "Scansione Data_Base"
[ "$(cat "$E2E_DIR/scan.db")" = "$(printf '0\r\nT0145.000.0N  UNO\r\nT0145.500.0N  DUE\r')" ] ||
  e2e_fail "the scanned database changed"

e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
