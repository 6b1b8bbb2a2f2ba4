#!/bin/bash
# Keys in a real terminal (TERM=tmux-256color) during Monitorizza > Scanner against qvnsim on
# a pty, over a range with no station: sequences the decoder does not know (a key of some
# other terminal, a modifier the PC had not, bracketed paste) do not end the scan as an ESC
# would; the Esc key alone does.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"

printf '430.0000 N 12500 K\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"

# The pass the scan is in, from " FREQUENZA = ...    LOOP = N ".
pass() { e2e_screen | grep -oE 'LOOP = [0-9]+' | head -n 1 | grep -oE '[0-9]+'; }
passes_beyond() { local p; p="$(pass)"; [ -n "$p" ] && [ "$p" -gt "$1" ]; }

e2e_run "clear; TERM=tmux-256color QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
# Monitorizza, then Scanner (one row down): 145.000 to 145.100 narrow FM by 25 kHz.
e2e_keys Down Down Enter
e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
e2e_keys Down Enter
e2e_qvnmain_range_forms N 145 0000N 145 100 K 25
e2e_wait_row 9 "SCANNER da F1 a F2" || e2e_fail "the scan did not start"
e2e_poll 30 passes_beyond 1 || e2e_fail "the scan did not reach its second pass"

# ESC [ 99 ~, ESC [ 1 ; 9 A, ESC [ 200 ~, each sent as the terminal would, one by one.
for hex in "1b 5b 39 39 7e" "1b 5b 31 3b 39 41" "1b 5b 32 30 30 7e"; do
  before="$(pass)"
  # shellcheck disable=SC2086
  e2e_tmux send-keys -t "$E2E_SESSION" -H $hex
  e2e_poll 30 passes_beyond $((before + 1)) || e2e_fail "the scan stopped after the bytes $hex"
  e2e_expect_row 9 "SCANNER da F1 a F2"
done

e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not end the scan"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
