#!/bin/bash
# A terminal smaller than 80 x 25 gets a message and a wait; once it is large enough again the
# screen comes back whole and the program goes on. The message is in the suite's error colours
# (yellow on red) and, in a narrow window, wrapped at word ends.
. "$(dirname "$0")/lib.sh"

e2e_start
qvnnum="$(e2e_program qvnnum)"
e2e_run "clear; $qvnnum"
e2e_wait_row 5 "MHz" || e2e_fail "qvnnum did not start"

e2e_resize 70 20
e2e_wait_for "Finestra troppo piccola (70 x 20): servono 80 x 25 caratteri." 10 ||
  e2e_fail "no message for a 70 x 20 terminal"

# Narrow: word by word, each row a band of the message's colours (bright yellow, 93, on red, 41).
e2e_resize 30 8
e2e_wait_row 1 "Finestra troppo piccola" 10 || e2e_fail "no message for a 30 x 8 terminal"
e2e_expect_row 2 "(30 x 8): servono 80 x 25"
e2e_expect_row 3 "caratteri."
# tmux's capture names the colours once, where they start: nothing may change them after.
message="$(e2e_tmux capture-pane -p -e -t "$E2E_SESSION" | head -n 3 | tr -d '\n')"
case "$message" in
  "$(printf '\033[93m\033[41m')Finestra"*) ;;
  *) e2e_fail "the message does not start in yellow on red: $(cat -v <<<"$message")" ;;
esac
[ "$(tr -dc '\033' <<<"$message" | wc -c)" = 2 ] ||
  e2e_fail "the message's colours change within it: $(cat -v <<<"$message")"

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
