#!/bin/bash
# Tuning in a real terminal against qvnsim on a pty: Sintonia > Manuale with F1 145.500.0 N
# and a step of K 25; two "+" tune the receiver to T0145.550.0N, the big digits read
# 0145 550 0 and the meter shows the station there; with TERM=tmux-256color, whose keypad
# the program leaves in numeric mode, KP+ steps up and KP- down as "+" and "-" do. Sintonia > Segnale only asks
# for levels: the receiver gets no tuning command while it runs.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters

e2e_start
qvnmain="$(e2e_program qvnmain)"

# One station at 145.550 MHz, narrow FM, level K (11 segments); nothing 25 kHz below it.
printf '145.5500 N 12500 K\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"

level_requests() { e2e_sim_messages | grep -cx Y; }

e2e_run "clear; TERM=tmux-256color QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# Sintonia (four rows down from File), then Manuale: F1 mode N, 145 MHz, 500 kHz, hundreds 0,
# attenuator N; the step K 25.
e2e_qvnmain_manual N 145 5000N K 25
e2e_poll 10 e2e_sim_last_command_is T0145.500.0N || e2e_fail "the receiver was not tuned to F1: $(e2e_sim_commands | tail -n 3)"
e2e_expect_row 14 " Step ......... 25 KHz"

e2e_type "+"
e2e_poll 10 e2e_sim_last_command_is T0145.525.0N || e2e_fail "the first + did not tune 145.525: $(e2e_sim_commands | tail -n 3)"
e2e_type "+"
e2e_poll 10 e2e_sim_last_command_is T0145.550.0N || e2e_fail "the second + did not tune 145.550: $(e2e_sim_commands | tail -n 3)"
[ "$(e2e_sim_commands | tail -n 3 | tr '\n' ' ')" = "T0145.500.0N T0145.525.0N T0145.550.0N " ] ||
  e2e_fail "unexpected tuning sequence: $(e2e_sim_commands | tr '\n' ' ')"

# The big digits: 0 1 4 5, 5 5 0, 0, with the dots under rows 5 at columns 40 and 70.
e2e_wait_row 2 "█▀▀█        █       █  █      █▀▀▀      █▀▀▀      █▀▀▀      █▀▀█      █▀▀█" ||
  e2e_fail "the big digits do not read 0145 550 0"
e2e_expect_row 3 "█  █        █       █▄▄█      █▄▄▄      █▄▄▄      █▄▄▄      █  █      █  █"
e2e_expect_row 4 "█  █        █          █         █         █         █      █  █      █  █"
e2e_expect_row 5 "▀▀▀▀        ▀          ▀      ▀▀▀▀    ▀ ▀▀▀▀      ▀▀▀▀      ▀▀▀▀    ▀ ▀▀▀▀"
# The station is there: the bar grows to level K, 11 segments from column 32.
e2e_wait_row 15 "║ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒     " || e2e_fail "the meter does not show the station"
row="$(e2e_row 15)"
bar="${row:31:34}"
[ "$bar" = "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒            " ] || e2e_fail "the bar is not level K: \"$bar\""

# The keypad stays numeric (in application mode rxvt could not tell its arrows from its
# digits), the cursor keys in the application mode terminfo's keys are written for.
[ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{keypad_flag} #{keypad_cursor_flag}')" = "0 1" ] ||
  e2e_fail "the keypad is not numeric with the cursor keys in application mode"
e2e_keys KP+
e2e_poll 10 e2e_sim_last_command_is T0145.575.0N || e2e_fail "KP+ did not tune 145.575: $(e2e_sim_commands | tail -n 3)"
e2e_expect_row 25 "ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra"
e2e_keys KP-
e2e_poll 10 e2e_sim_last_command_is T0145.550.0N || e2e_fail "KP- did not tune 145.550: $(e2e_sim_commands | tail -n 3)"
[ "$(e2e_sim_commands | tail -n 2 | tr '\n' ' ')" = "T0145.575.0N T0145.550.0N " ] ||
  e2e_fail "unexpected tuning sequence after KP+ and KP-: $(e2e_sim_commands | tail -n 4 | tr '\n' ' ')"
e2e_expect_row 25 "ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra"

e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not leave manual tuning"
tunings_before="$(e2e_sim_commands | wc -l)"
requests_before="$(level_requests)"

# Sintonia > Segnale: the meter runs at the frequency the receiver already has.
e2e_keys Down Down Down Enter
e2e_wait_row 7 "║-> Manuale <-║" || e2e_fail "Sintonia did not open again"
e2e_keys Down Enter
e2e_wait_row 25 "< ESC >  per terminare" || e2e_fail "the meter did not start"
e2e_expect_row 13 "║              SEGNALE               ║"
e2e_wait_row 15 "║ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒     " || e2e_fail "the meter does not show the station"
more_requests() { [ "$(level_requests)" -gt $((requests_before + 20)) ]; }
e2e_poll 10 more_requests || e2e_fail "the meter does not ask for levels"
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not leave the meter"
[ "$(e2e_sim_commands | wc -l)" = "$tunings_before" ] ||
  e2e_fail "the meter sent a tuning command: $(e2e_sim_commands | tail -n 2 | tr '\n' ' ')"

# FINE ends the program and the terminal is back in shell modes.
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
