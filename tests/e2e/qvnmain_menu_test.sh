#!/bin/bash
# qvnmain in a real terminal with the simulated receiver: the banner and the main menu show,
# ESC there beeps, File opens on Copia, Parametri > Porte opens the port choice and ESC brings
# the main menu back, FINE leaves the flag and the closing banner at the top of the terminal
# (no alternate screen), the shell goes on at row 10, column 1, and the terminal is back in
# shell modes.
. "$(dirname "$0")/lib.sh"

e2e_start
qvnmain="$(e2e_program qvnmain)"
e2e_run "clear; QVN_COM1=sim $qvnmain"

e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_expect_row_starts 1 "QUORVAN ver 3.01  By T.Brugola  Q5-2047    QUORVAN ver 3.01  By T.Brugola  Q5Q"
e2e_expect_row_starts 6 "A            ╔═════════════════╗"
e2e_expect_row_starts 7 "N            ║-> File        <-║"
e2e_expect_row_starts 14 ".            ║   FINE          ║"
e2e_expect_row_starts 15 "0            ╚═════════════════╝"
e2e_expect_row_starts 23 "B.Q5-2047  QUORVAN ver 3.01 By T.Brugola  Q5-2047   QUORVAN ver 3.01  By T.  B"

# ESC in the main menu beeps and changes nothing: the bell reaches tmux, which notes it.
bells="$E2E_DIR/bells"
e2e_tmux set-option -g bell-action any >/dev/null
e2e_tmux set-hook -g alert-bell "run-shell 'echo bell >> $bells'"
e2e_keys Escape
e2e_poll 10 test -s "$bells" || e2e_fail "ESC in the main menu did not beep"
e2e_expect_row 7 "║-> File        <-║"

# File opens on its second item, Copia; ESC closes it with nothing run.
e2e_keys Enter
e2e_wait_row 7 "║-> Copia      <-║" || e2e_fail "File did not open on Copia"
e2e_expect_row 6 "║   Cancella     ║"
e2e_keys Escape
e2e_wait_gone "Copia" || e2e_fail "ESC did not close the File menu"
e2e_expect_row 7 "║-> File        <-║"

# Parametri (four rows down), then Porte: the port choice opens on COM_1, the port in use.
e2e_keys Down Down Down Down Enter
e2e_wait_row 7 "║-> Porte   <-║" || e2e_fail "Parametri did not open"
e2e_expect_row 8 "║   Ritardo   ║"
e2e_expect_row 25 "ESC annulla.  FRECCE per scegliere l'opzione."
e2e_keys Enter
e2e_wait_row 7 "║->  COM_1  <-║" || e2e_fail "the port choice did not open on COM_1"
e2e_expect_row 8 "║    COM_2    ║"

# ESC closes the port choice; the main loop redraws the banner and the menu, on File.
e2e_keys Escape
e2e_wait_row 7 "║-> File        <-║                                             N" ||
  e2e_fail "ESC did not bring the main menu back"
e2e_expect_row_starts 25 "         FRECCE per scegliere l'opzione."

# Up from File goes to FINE; ENTER ends the program.
e2e_keys Up
e2e_wait_row 14 "║-> FINE" || e2e_fail "Up from File did not go to FINE"
e2e_keys Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_wait_row 10 '$' 5 || e2e_fail "no shell prompt after qvnmain"

[ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}')" = 0 ] ||
  e2e_fail "the terminal was left on the alternate screen"
for r in 1 2 3 4 8 9; do
  [ -z "$(e2e_row "$r" | tr -d ' ')" ] || e2e_fail "row $r is not blank: \"$(e2e_row "$r")\""
done
# The flag: three two-row bands, green, light grey and red, from column 20 to 64.
e2e_expect_row_starts 5 "                   ╔══════════════╔══════════════╔═════════════╗"
e2e_expect_row_starts 6 "                   ╚══════════════╚══════════════╚═════════════╝"
e2e_tmux capture-pane -e -p -t "$E2E_SESSION" | sed -n 5p | grep -qE '42m.*47m.*41m' ||
  e2e_fail "the flag is not green, light grey and red"
e2e_expect_row_starts 7 "                     QUORVAN ver 3.01  By T.Brugola  Q5-2047"
e2e_expect_row_starts 10 '$'
e2e_expect_cursor 3 10

e2e_expect_sane_terminal
e2e_pass
