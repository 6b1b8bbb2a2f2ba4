#!/bin/bash
# qvnmain > Spiegazioni starts qvnhlp, which shows the shipped help text in its viewer;
# Esc ends the viewer and qvnmain's main menu comes back.
. "$(dirname "$0")/lib.sh"

e2e_start
cp "$(dirname "$0")/../../data/qvn.hlp" "$E2E_DIR/"
qvnmain="$(e2e_program qvnmain)"
e2e_program qvnhlp >/dev/null
e2e_run "clear; QVN_COM1=sim $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# Spiegazioni is five rows below File.
e2e_keys Down Down Down Down Down
e2e_wait_row 12 "-> Spiegazioni" || e2e_fail "Spiegazioni was not selected"
e2e_keys Enter
e2e_wait_for "GUIDA ALL'USO DEL PROGRAMMA" || e2e_fail "the help text did not show"
e2e_wait_for "HELP" || e2e_fail "the viewer's title is missing"

e2e_keys PageDown
e2e_wait_for "First Page" 2 && e2e_fail "PgDn on the first page went nowhere"
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "Esc did not bring the menu back"
e2e_expect_row_starts 1 "QUORVAN ver 3.01  By T.Brugola  Q5-2047"
e2e_pass
