#!/bin/bash
# The cursor shapes on each terminal type: hidden in qvnmain's menu, shown in its forms (the
# solid cursor, which screen and tmux-256color do not show with cvvis alone), hidden again
# back in the menu.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"

cursor_flag() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag}'; }
cursor_is() { [ "$(cursor_flag)" = "$1" ]; }

for term in xterm xterm-256color screen tmux-256color linux rxvt; do
  infocmp "$term" >/dev/null 2>&1 || { echo "no terminfo entry for $term: left out"; continue; }
  e2e_run "clear; TERM=$term QVN_COM1=sim $qvnmain"
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "$term: qvnmain did not show its main menu"
  e2e_poll 10 cursor_is 0 || e2e_fail "$term: the cursor shows in the menu"
  # Sintonia > Manuale: the frequency form, a solid cursor in its field.
  e2e_keys Down Down Down Enter
  e2e_wait_row 7 "-> Manuale" || e2e_fail "$term: Sintonia did not open"
  e2e_keys Enter
  e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "$term: the frequency form did not show"
  e2e_poll 10 cursor_is 1 || e2e_fail "$term: no cursor in the form"
  e2e_keys Escape
  e2e_wait_row 25 "Inserimento dati ANNULLATO." || e2e_fail "$term: ESC did not abandon the form"
  e2e_keys Enter
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "$term: ESC did not leave the form"
  e2e_poll 10 cursor_is 0 || e2e_fail "$term: the cursor stayed in the menu"
  e2e_keys Up Enter
  e2e_wait_shell 10 || e2e_fail "$term: qvnmain did not end on FINE"
  e2e_poll 10 cursor_is 1 || e2e_fail "$term: the shell got no cursor"
done
e2e_pass
