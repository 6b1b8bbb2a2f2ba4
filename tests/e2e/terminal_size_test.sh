#!/bin/bash
# A terminal smaller than 80 x 25 gets a message and a wait; once it is large enough again the
# screen comes back whole and the program goes on.
. "$(dirname "$0")/lib.sh"

e2e_start
qvnnum="$(e2e_program qvnnum)"
e2e_run "clear; $qvnnum"
e2e_wait_row 5 "MHz" || e2e_fail "qvnnum did not start"

e2e_resize 70 20
e2e_wait_for "Finestra troppo piccola (70 x 20): servono 80 x 25 caratteri." 10 ||
  e2e_fail "no message for a 70 x 20 terminal"

e2e_resize 80 25
e2e_wait_row 5 "MHz" || e2e_fail "the screen did not come back at 80 x 25"
e2e_expect_row_starts 1 "  █       █▀▀█      █▀▀▀      █▀▀█        █       █▀▀█        █       █▀▀█"
e2e_has_text "troppo piccola" && e2e_fail "the size message stayed on the screen"

# The program goes on: two keys end it.
e2e_keys x
e2e_wait_row 1 "▀▀▀█      █▀▀█      ▀▀▀█" || e2e_fail "no second screen after the resize"
e2e_keys x
e2e_wait_shell 10 || e2e_fail "qvnnum did not end"
e2e_expect_sane_terminal
e2e_pass
