#!/bin/bash
# The cursor shapes on each terminal type: hidden in qvnmain's menu, shown in its forms (the
# solid cursor, which screen and tmux-256color do not show with cvvis alone), hidden again
# back in the menu. Where the terminfo entry has Ss the solid cursor is asked for as a block
# (DECSCUSR 1) and qvngen's underline as an underline (3), and Se puts the terminal's own
# back at the end; an xterm is asked to send Alt as ESC and the key (mode 1036) while the
# program runs, with its own setting saved and restored. The bytes are read from the pane's
# output.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"

cursor_flag() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag}'; }
cursor_is() { [ "$(cursor_flag)" = "$1" ]; }

raw="$E2E_DIR/pane.raw"
e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat >>'$raw'"
# sent_since OFFSET TEXT: the pane got TEXT (printf escapes) after OFFSET bytes of output.
sent_since() { tail -c +"$(($1 + 1))" "$raw" | grep -qF -- "$(printf "$2")"; }
raw_size() { stat -c %s "$raw" 2>/dev/null || echo 0; }

for term in xterm xterm-256color screen tmux-256color linux rxvt; do
  infocmp "$term" >/dev/null 2>&1 || { echo "no terminfo entry for $term: left out"; continue; }
  styles=0
  infocmp -x "$term" | grep -qE '[[:space:]]Ss=' && styles=1
  meta=0
  infocmp "$term" | grep -qF 'smm=\E[?1034h' && meta=1
  start="$(raw_size)"
  e2e_run "clear; TERM=$term QVN_COM1=sim $qvnmain"
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "$term: qvnmain did not show its main menu"
  e2e_poll 10 cursor_is 0 || e2e_fail "$term: the cursor shows in the menu"
  # Sintonia > Manuale: the frequency form, a solid cursor in its field.
  e2e_keys Down Down Down Enter
  e2e_wait_row 7 "-> Manuale" || e2e_fail "$term: Sintonia did not open"
  e2e_keys Enter
  e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "$term: the frequency form did not show"
  e2e_poll 10 cursor_is 1 || e2e_fail "$term: no cursor in the form"
  if [ "$styles" = 1 ]; then
    e2e_poll 10 sent_since "$start" '\033[1 q' || e2e_fail "$term: the form's cursor was not asked for as a block"
  elif sent_since "$start" '\033[1 q'; then
    e2e_fail "$term: a cursor style was sent to a terminal without Ss"
  fi
  e2e_keys Escape
  e2e_wait_row 25 "Inserimento dati ANNULLATO." || e2e_fail "$term: ESC did not abandon the form"
  e2e_keys Enter
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "$term: ESC did not leave the form"
  e2e_poll 10 cursor_is 0 || e2e_fail "$term: the cursor stayed in the menu"
  e2e_keys Up Enter
  e2e_wait_shell 10 || e2e_fail "$term: qvnmain did not end on FINE"
  e2e_poll 10 cursor_is 1 || e2e_fail "$term: the shell got no cursor"
  if [ "$styles" = 1 ]; then
    sent_since "$start" "$(infocmp -x -1 "$term" | sed -n 's/^[[:space:]]*Se=\(.*\),$/\1/p' | sed 's/\\E/\\033/g')" ||
      e2e_fail "$term: Se did not put the terminal's cursor back"
  fi
  if [ "$meta" = 1 ]; then
    sent_since "$start" '\033[?1036s\033[?1036h' || e2e_fail "$term: Alt was not asked for as ESC and the key"
    sent_since "$start" '\033[?1036r' || e2e_fail "$term: the terminal's own Alt setting was not put back"
  elif sent_since "$start" '\033[?1036'; then
    e2e_fail "$term: xterm's Alt mode was sent to another terminal"
  fi
done

# qvngen's fields show the library's underline cursor.
qvngen="$(e2e_program qvngen)"
start="$(raw_size)"
e2e_run "clear; TERM=xterm $qvngen I"
e2e_wait_for "Nuovo Data_Base ?" || e2e_fail "qvngen I did not ask for the database"
e2e_poll 10 sent_since "$start" '\033[3 q' || e2e_fail "qvngen's cursor was not asked for as an underline"
e2e_keys Escape
e2e_wait_shell 10 || { e2e_keys Escape Escape; e2e_wait_shell 10; } || e2e_fail "qvngen I did not end on Esc"
e2e_pass
