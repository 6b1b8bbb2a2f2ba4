#!/bin/bash
# A terminal that is not UTF-8 (LC_ALL=C, TERM=xterm) gets qvnmain's frames in its own
# line-drawing set and no byte it cannot show: UTF-8 sent there is mojibake. The meter bar's
# shade is the set's checkerboard, the big digits' full block the set's block where the
# terminal has one (tmux-256color) and '#' where not (xterm), their half blocks '"' and '_'.
# In a UTF-8 locale the same frames are Unicode.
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
        a) c="▒" ;; 0) c="█" ;;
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

# Manual tuning at a station: the big digits and the meter bar, for a terminal with the set's
# block and one without.
printf '145.5500 N 12500 K\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"
for row in 'tmux-256color:█' 'xterm:#'; do
  term="${row%%:*}"
  block="${row#*:}"
  e2e_run "clear; LC_ALL=C TERM=$term QVN_COM1=$E2E_DIR/com1 $qvnmain"
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "$term: no main menu"
  e2e_keys Down Down Down Enter
  e2e_wait_row 7 "-> Manuale <-" || e2e_fail "$term: Sintonia did not open"
  e2e_keys Enter
  e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "$term: the frequency form did not show"
  e2e_type N145
  e2e_keys Enter
  e2e_type 5500N
  e2e_wait_row 15 " Dati corretti (S)/N " || e2e_fail "$term: the frequency form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 8 " Step (K/H) ......... " || e2e_fail "$term: the step form did not show"
  e2e_type K25
  e2e_keys Enter
  e2e_wait_row 11 " Dati corretti (S)/N " || e2e_fail "$term: the step form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 25 "ESC per terminare, S step" || e2e_fail "$term: manual tuning did not start"
  b="$block"
  digits="$b\"\"$b        $b       $b  $b      $b\"\"\"      $b\"\"\"      $b\"\"\"      $b\"\"$b      $b\"\"$b"
  e2e_poll 10 line_row_has 2 "$digits" || e2e_fail "$term: the big digits' top row: \"$(line_row 2)\""
  line_row_has 3 "${b}__$b      ${b}___      ${b}___      ${b}___" ||
    e2e_fail "$term: the big digits' second row: \"$(line_row 3)\""
  e2e_poll 10 line_row_has 15 "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒ " || e2e_fail "$term: the meter bar: \"$(line_row 15)\""
  LC_ALL=C e2e_screen | LC_ALL=C grep -q "$(printf '[\200-\377]')" &&
    e2e_fail "$term: bytes the terminal cannot show reached it"
  e2e_keys Escape
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "$term: ESC did not leave manual tuning"
  e2e_keys Up Enter
  e2e_wait_shell 10 || e2e_fail "$term: qvnmain did not end on FINE"
done

# In a UTF-8 locale the double frame is Unicode.
e2e_run "clear; TERM=xterm QVN_COM1=sim $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_expect_row 7 "║-> File        <-║"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_pass
