#!/bin/bash
# The terminal renderer in a real terminal, with qvnnum: its big-digit screens show, two keys
# end it, its last screen stays in the terminal (no alternate screen), the shell goes on at
# the program's cursor and the terminal is back in shell modes.
. "$(dirname "$0")/lib.sh"

e2e_start
qvnnum="$(e2e_program qvnnum)"
e2e_run "clear; $qvnnum"

# First screen: "T1950.101.0A", the unit names on row 5.
e2e_wait_row 5 "MHz" || e2e_fail "qvnnum did not show its first screen"
e2e_expect_row 5 "KHz"
e2e_expect_row_starts 1 "  █       █▀▀█      █▀▀▀      █▀▀█        █       █▀▀█        █       █▀▀█"
e2e_expect_row 4 "▀▀▀▀    ▀   ▀"   # the dot at column 39 between the MHz and kHz digits

# Any key shows the second screen, "T950.202.0A": the leading 1 is gone.
e2e_keys x
e2e_wait_row 1 "▀▀▀█      █▀▀█      ▀▀▀█" || e2e_fail "the first key did not bring the second screen"
e2e_expect_row_starts 1 "          █▀▀█      █▀▀▀      █▀▀█      ▀▀▀█      █▀▀█      ▀▀▀█      █▀▀█"

# The second key ends the program; its screen stays and the prompt comes below it, on row 7.
e2e_keys Enter
e2e_wait_shell 10 || e2e_fail "qvnnum did not end after the second key"
e2e_wait_row 7 '$' 5 || e2e_fail "no shell prompt after qvnnum"
[ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}')" = 0 ] ||
  e2e_fail "the terminal was left on the alternate screen"
e2e_expect_row_starts 1 "          █▀▀█      █▀▀▀      █▀▀█      ▀▀▀█      █▀▀█      ▀▀▀█      █▀▀█"
e2e_expect_row 4 "▀▀▀▀"
e2e_expect_row_starts 5 "                 MHz"
e2e_expect_cursor 3 7

e2e_expect_sane_terminal
e2e_pass
