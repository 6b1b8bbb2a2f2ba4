#!/bin/bash
# qvnmain's manual tuning drives the QUORVAN through qvnrigd (QVN_COM1=rigctld:HOST:PORT,
# Hamlib's network client) while rigctl, a second client, reads the frequency back: the
# steps must reach qvnsim's line, the meter must show the station's level through the
# decibel round trip, and rigctl must see what qvnmain tuned.
. "$(dirname "$0")/rigd_lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters

e2e_start
qvnmain="$(e2e_program qvnmain)"

# One station at 145.550 MHz, narrow FM, level K (11 segments).
printf '145.5500 N 12500 K\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"
rigd_start
e2e_poll 10 e2e_sim_last_command_is T0145.500.0N || e2e_fail "the start state was not sent"
show_rigd() { echo "---- qvnrigd ----"; cat "$E2E_DIR/rigd.err"; }

e2e_run "clear; QVN_COM1=rigctld:127.0.0.1:$RIGD_PORT $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." 20 || { show_rigd; e2e_fail "qvnmain did not show its main menu"; }
e2e_poll 20 rigd_log_has "collegato (1 di 16)" || { show_rigd; e2e_fail "qvnmain did not connect to qvnrigd"; }

# Sintonia > Manuale: F1 N 145.500.0, attenuator N; step K 25.
e2e_qvnmain_manual N 145 5000N K 25

# Two steps up: each reaches the line as a command string, through qvnrigd.
e2e_type "+"
e2e_poll 20 e2e_sim_last_command_is T0145.525.0N || { show_rigd; e2e_fail "the first + did not reach the line: $(e2e_sim_commands | tail -n 3 | tr '\n' ' ')"; }
e2e_type "+"
e2e_poll 20 e2e_sim_last_command_is T0145.550.0N || { show_rigd; e2e_fail "the second + did not reach the line: $(e2e_sim_commands | tail -n 3 | tr '\n' ' ')"; }

# The station's K comes back as S9+20 and is drawn as 11 segments.
e2e_wait_row 15 "║ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒     " 20 || { show_rigd; e2e_fail "the meter does not show the station"; }

# rigctl, a second client while qvnmain's stays connected, reads back what qvnmain tuned.
got="$(rigd_rigctl f m 2>"$E2E_DIR/rigctl.err")"
[ "$got" = $'145550000\nFM\n12500' ] || { show_rigd; e2e_fail "rigctl read '$got' ($(head -c 300 "$E2E_DIR/rigctl.err"))"; }
rigd_log_has "collegato (2 di 16)" || { show_rigd; e2e_fail "rigctl was not a second client beside qvnmain"; }

e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not leave manual tuning"
e2e_keys Up Enter
e2e_wait_shell 20 || e2e_fail "qvnmain did not end on FINE"
e2e_pass
