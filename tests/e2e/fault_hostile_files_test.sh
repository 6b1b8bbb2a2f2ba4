#!/bin/bash
# Hostile bytes in a real terminal: a help text and file names holding escape sequences, BEL,
# NUL, binary bytes and a newline are shown as code page 437 glyphs by qvnhlp's viewer and as
# '?' by qvngen's directory picker; none reaches the terminal as a control sequence (the
# screen is not cleared, the pane title stays, the terminal is sane afterwards). qvndb's
# messages about a downloaded list holding escape sequences reach the terminal as '?'. A FIFO
# named qvn.CFG does not hold qvngen at its start. A closed terminal (SIGHUP) during ORDINA
# of the real program leaves no temporary file, and the database as it was.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnhlp="$(e2e_program qvnhlp)"
qvngen="$(e2e_program qvngen)"
qvndb="$(e2e_program qvndb)"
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
rm -f "$E2E_DIR/"$'\033[2Jx.db' "$E2E_DIR/"$'a\nb.db' "$E2E_DIR/"$'t\033]0;pwned\007.db'

# qvndb: an OSC 52 clipboard write, a title and a reset in a CSV field and in a name.
printf 'Name,Frequency,Mode\r\nA,145.5,\033]52;c;cHduZWQ=\007\033]0;pwned\007\033c\r\n' >"$E2E_DIR/list.csv"
e2e_run "clear; cd '$E2E_DIR' && $qvndb import list.csv out.db; echo FATTO-\$?"
e2e_wait_for "FATTO-1" || e2e_fail "qvndb did not report the row"
e2e_expect_row 1 'list.csv:2: modo "?]52;c;cHduZWQ=??]0;pwned??c" sconosciuto: riga saltata'
[ "$(title)" = "$title_before" ] || e2e_fail "a CSV field set the pane title: $(title)"
e2e_expect_sane_terminal

# A FIFO as qvn.CFG: the picker comes up all the same.
mkfifo "$E2E_DIR/qvn.CFG"
e2e_run "clear; $qvngen D"
e2e_wait_for "Directory of *.*" || e2e_fail "qvngen waited on the FIFO qvn.CFG"
e2e_keys Escape
e2e_wait_shell 10 || e2e_fail "Esc did not end qvngen"
rm -f "$E2E_DIR/qvn.CFG" "$E2E_DIR/list.csv" "$E2E_DIR/out.db" "$E2E_DIR/qvn.hlp"

# SIGHUP while ORDINA sorts a large database: no temporary file is left, the database is whole.
awk 'BEGIN { printf "0\r\n"; for (i = 0; i < 600000; i++)
  printf "T%04d.%03d.0N  voce %-54d\r\n", (i * 7919) % 2033, (i * 104729) % 1000, i }' >"$E2E_DIR/radio.db"
sum_before="$(cksum <"$E2E_DIR/radio.db")"
temp_there() { ls -A "$E2E_DIR" | grep -q '^\.radio\.db\.tmp-'; }
e2e_run "clear; $qvngen O"
e2e_wait_for "Directory of *.db" || e2e_fail "the picker did not show"
e2e_keys Enter
e2e_poll 20 temp_there || e2e_fail "the sort never made its temporary file"
pid="$(e2e_program_pid)"
[ -n "$pid" ] || e2e_fail "no qvngen to hang up"
kill -HUP "$pid"
e2e_wait_shell 20 || e2e_fail "SIGHUP did not end qvngen"
temp_there && e2e_fail "a temporary file was left: $(ls -A "$E2E_DIR")"
[ "$(cksum <"$E2E_DIR/radio.db")" = "$sum_before" ] || e2e_fail "the database changed"
e2e_expect_sane_terminal
e2e_pass
