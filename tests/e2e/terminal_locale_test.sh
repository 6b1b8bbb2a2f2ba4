#!/bin/bash
# A terminal that is not UTF-8 (LC_ALL=C, TERM=xterm) gets qvnmain's frames in its own
# line-drawing set and no byte it cannot show: UTF-8 sent there is mojibake. In a UTF-8
# locale the same frames are Unicode.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"

# line_row N: row N as the terminal shows it, with the characters of its line-drawing set
# (between SO and SI in tmux's capture) written as the box characters they draw.
line_row() {
  local raw out="" acs=0 i c
  raw="$(e2e_tmux capture-pane -p -e -t "$E2E_SESSION" | sed -n "${1}p" | sed 's/\x1b\[[0-9;]*m//g')"
  for ((i = 0; i < ${#raw}; i++)); do
    c="${raw:i:1}"
    case "$c" in
      $'\x0e') acs=1; continue ;;
      $'\x0f') acs=0; continue ;;
    esac
    if [ "$acs" = 1 ]; then
      case "$c" in
        l) c="┌" ;; k) c="┐" ;; m) c="└" ;; j) c="┘" ;; q) c="─" ;; x) c="│" ;;
        t) c="├" ;; u) c="┤" ;; w) c="┬" ;; v) c="┴" ;; n) c="┼" ;;
      esac
    fi
    out+="$c"
  done
  printf '%s\n' "$out"
}
line_row_has() { line_row "$1" | grep -qF -- "$2"; }

e2e_run "clear; LC_ALL=C TERM=xterm QVN_COM1=sim $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_poll 10 line_row_has 6 "A            ┌─────────────────┐" ||
  e2e_fail "the menu's top edge is not in the line-drawing set: \"$(line_row 6)\""
line_row_has 7 "N            │-> File        <-│" ||
  e2e_fail "the menu's sides are not in the line-drawing set: \"$(line_row 7)\""
line_row_has 15 "0            └─────────────────┘" ||
  e2e_fail "the menu's bottom edge is not in the line-drawing set: \"$(line_row 15)\""
LC_ALL=C e2e_screen | LC_ALL=C grep -q "$(printf '[\200-\377]')" &&
  e2e_fail "bytes the terminal cannot show reached it"
# A sub-menu's frame too.
e2e_keys Down Down Down Enter
e2e_poll 10 line_row_has 7 "│-> Manuale <-│" || e2e_fail "Sintonia's frame: \"$(line_row 7)\""
e2e_keys Escape
e2e_wait_row 7 "-> File" || e2e_fail "ESC did not close Sintonia"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal

# In a UTF-8 locale the double frame is Unicode.
e2e_run "clear; TERM=xterm QVN_COM1=sim $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_expect_row 7 "║-> File        <-║"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_pass
