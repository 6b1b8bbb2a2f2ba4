#!/bin/bash
# Hostile bytes in a real terminal: a help text and file names holding escape sequences, BEL,
# NUL, binary bytes and a newline are shown as code page 437 glyphs by qvnhlp's viewer and as
# '?' by qvngen's directory picker; none reaches the terminal as a control sequence (the
# screen is not cleared, the pane title stays, the terminal is sane afterwards).
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnhlp="$(e2e_program qvnhlp)"
qvngen="$(e2e_program qvngen)"
title() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_title}'; }
title_before="$(title)"

printf 'Prima riga\r\n\033[2J\033[31mROSSO\033c\033]0;pwned\007\r\n\000\001\002\377 binario\r\nUltima riga\r\n' \
  >"$E2E_DIR/qvn.hlp"
e2e_run "clear; $qvnhlp H"
e2e_wait_row 2 "│Prima riga" || e2e_fail "the viewer did not show the help"
e2e_expect_row 3 "│←[2J←[31mROSSO←c←]0;pwned•"
e2e_expect_row 5 "│Ultima riga"
e2e_expect_row 1 " HELP "
[ "$(title)" = "$title_before" ] || e2e_fail "the help text set the pane title: $(title)"
e2e_keys Escape
e2e_wait_shell 10 || e2e_fail "Esc did not end qvnhlp"
e2e_expect_sane_terminal

printf '0\r\n' >"$E2E_DIR/"$'\033[2Jx.db'
printf '0\r\n' >"$E2E_DIR/"$'a\nb.db'
printf '0\r\n' >"$E2E_DIR/"$'t\033]0;pwned\007.db'
e2e_run "clear; $qvngen D"
e2e_wait_for "Directory of *.*    4 files" || e2e_fail "the picker did not show"
e2e_wait_for "?[2Jx.db      a?b.db        qvn.hlp       t?]0;pwned?.»" || e2e_fail "the names are not shown safely"
[ "$(title)" = "$title_before" ] || e2e_fail "a file name set the pane title: $(title)"
e2e_keys Escape
e2e_wait_shell 10 || e2e_fail "Esc did not end qvngen"
e2e_expect_sane_terminal
e2e_pass
