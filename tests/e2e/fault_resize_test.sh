#!/bin/bash
# The terminal made smaller than 80 x 25 (too narrow, too short, tiny, at start) and then large
# enough again while qvnmain shows a menu and qvngen a half-filled form: the size message,
# then the same screen cell for cell, the cursor back in its field, and the program goes on
# with what was typed before; keys typed while the message shows reach the program.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"
qvngen="$(e2e_program qvngen)"

# shrink_and_back COLS ROWS...: each size in turn and back to 80 x 25; the pane must show
# what it showed before, and the cursor must be where it was.
shrink_and_back() {
  local before at
  e2e_wait_still || e2e_fail "the screen did not settle"
  before="$(e2e_screen)"
  at="$(e2e_cursor)"
  while [ $# -ge 2 ]; do
    e2e_resize "$1" "$2"
    # Wrapped at word ends: the sizes stay whole on one row.
    e2e_wait_row 1 "Finestra troppo" 10 || e2e_fail "no size message at $1 x $2"
    e2e_wait_for "($1 x $2)" || e2e_fail "the size message at $1 x $2 cut its sizes"
    e2e_resize 80 25
    same_screen() { [ "$(e2e_screen)" = "$before" ]; }
    e2e_poll 10 same_screen || e2e_fail "the screen did not come back whole after $1 x $2"
    e2e_expect_cursor ${at}
    shift 2
  done
}

# The main menu with Parametri's sub-menu open.
e2e_run "clear; QVN_COM1=sim $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_keys Down Down Down Down Enter
e2e_wait_row 7 "║-> Porte   <-║" || e2e_fail "Parametri did not open"
shrink_and_back 79 25 80 24 20 5
# small_keys COLS ROWS KEY...: the keys typed while the terminal is that small.
small_keys() {
  e2e_resize "$1" "$2"
  e2e_wait_for "Finestra troppo piccola ($1 x $2)" 10 || e2e_fail "no size message at $1 x $2"
  shift 2
  e2e_keys "$@"
  e2e_resize 80 25
}
# The sub-menu takes Down while the terminal is small: Ritardo is marked once it fits; ESC
# closes it.
small_keys 60 20 Down
e2e_wait_row 8 "║-> Ritardo <-║" || e2e_fail "the sub-menu did not take Down typed while small"
e2e_keys Escape
e2e_wait_row 7 "║-> File" || e2e_fail "ESC did not go back to the main menu"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal

# qvngen INSERISCI, started in a pane too small: the message first, the question once it fits.
e2e_resize 60 20
e2e_run "clear; $qvngen I"
e2e_wait_for "Finestra troppo piccola (60 x 20)" 10 || e2e_fail "no size message at start"
e2e_resize 80 25
e2e_wait_for "Nuovo Data_Base ?" || e2e_fail "qvngen did not go on once the terminal fit"
e2e_type S
e2e_keys Enter
e2e_type rsz
e2e_keys Enter
e2e_wait_for "[ Data_Base rsz.db ]" || e2e_fail "qvngen did not open the record form"
e2e_type PONTE
e2e_keys Enter
e2e_type 0145
e2e_keys Enter
e2e_type 5
e2e_wait_for "KHz ......... 5" || e2e_fail "the kHz field did not take a digit"
shrink_and_back 79 25 80 24
small_keys 70 20 0
e2e_wait_for "KHz ......... 50" || e2e_fail "the kHz field did not take a digit typed while small"
e2e_type 0
e2e_keys Enter
for v in 0 N N; do
  e2e_type "$v"
  e2e_keys Enter
done
record_saved() { [ "$(cat "$E2E_DIR/rsz.db" 2>/dev/null)" = "$(printf '0\r\nT0145.500.0N  PONTE%54s\r' '')" ]; }
e2e_poll 10 record_saved || e2e_fail "the record typed across the resizes is wrong: $(cat -A "$E2E_DIR/rsz.db")"
e2e_wait_gone PONTE || e2e_fail "no second form"
e2e_keys Escape
e2e_wait_shell 10 || e2e_fail "ESC did not end qvngen"
e2e_expect_sane_terminal
e2e_pass
