#!/bin/bash
# INT (Ctrl+C typed), TERM and HUP reaching each program while it waits for keys, and qvnmain
# while it scans against qvnsim on a pty: the program ends with the status a shell expects,
# the terminal is back in shell modes with the cursor shown, the shell prompt below what was
# drawn (never over a menu), and the files written so far are whole (database records,
# QVNTMP.TMP lines); TERM and HUP while qvnmain runs a child end both; Ctrl+Z leaves a sane
# terminal and fg a working menu.
# qvnnum is in terminal_signals_test.sh.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"
qvngen="$(e2e_program qvngen)"
qvnhlp="$(e2e_program qvnhlp)"
tintset="$(e2e_program TINTSET)"
qvnanl="$(e2e_program qvnanl)"
data="$(dirname "$0")/../../data"
cp "$data/qvn.hlp" "$data/TINTSET.HLP" "$data/qvn.CFG" "$E2E_DIR/"

cursor_shown() { [ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_flag}')" = 1 ]; }

# signal SIG: Ctrl+C typed for INT, else kill sent to the program in the pane.
signal() {
  if [ "$1" = INT ]; then
    e2e_keys C-c
  else
    local pid
    pid="$(e2e_program_pid)"
    [ -n "$pid" ] || e2e_fail "no program to send $1 to"
    kill -"$1" "$pid"
  fi
}

# The prompt is on the cursor's row and nothing of the program's screen is below it.
prompt_below() {
  local y
  y="$(e2e_cursor | cut -d ' ' -f 2)"
  e2e_row "$y" | grep -q '^\$' || return 1
  [ -z "$(e2e_screen | sed -n "$((y + 1)),\$p" | tr -d ' \n')" ]
}

# ended WHAT SIG: the program is gone with 128 + the signal, the prompt below its screen, the
# terminal sane, cursor shown.
ended() {
  local status
  case "$2" in INT) status=130 ;; TERM) status=143 ;; HUP) status=129 ;; esac
  e2e_wait_shell 10 || e2e_fail "SIG$2 did not end $1"
  e2e_poll 5 prompt_below || e2e_fail "SIG$2 to $1 left the prompt over its screen"
  e2e_poll 5 cursor_shown || e2e_fail "SIG$2 to $1 left the cursor hidden"
  e2e_run "echo \"status=\$?\""
  e2e_wait_for "status=$status" 10 || e2e_fail "SIG$2 did not end $1 with status $status"
  e2e_expect_sane_terminal
}

# Programs waiting for keys: the command line, then what shows once it waits.
waits=(
  "QVN_COM1=sim $qvnmain|ENTER per attivare l'opzione."
  "$qvnhlp H|GUIDA ALL'USO DEL PROGRAMMA"
  "$tintset qvn.CFG|<PageUp> & <PageDown>, <Esc> to exit"
  "QVN_COM1=sim $qvnanl 0 25|Frequenza di inizio"
)
cfg_before="$(od -An -tx1 "$E2E_DIR/qvn.CFG")"
for sig in INT TERM HUP; do
  for w in "${waits[@]}"; do
    cmd="${w%%|*}"
    e2e_run "clear; $cmd"
    e2e_wait_for "${w#*|}" || e2e_fail "no wait for keys from: $cmd"
    signal "$sig"
    ended "${cmd##*/}" "$sig"
  done
  # TINTSET's colour screen, past its help.
  e2e_run "clear; $tintset qvn.CFG"
  e2e_wait_for "<Esc> to exit" || e2e_fail "TINTSET did not show its help"
  e2e_keys Escape
  e2e_wait_for "Modifica del file del video qvn.CFG" || e2e_fail "TINTSET did not show its colours"
  e2e_keys +
  e2e_wait_row 23 "*" || e2e_fail "TINTSET did not take the + key"
  signal "$sig"
  ended TINTSET "$sig"
  [ "$(od -An -tx1 "$E2E_DIR/qvn.CFG")" = "$cfg_before" ] || e2e_fail "SIG$sig to TINTSET changed qvn.CFG"

  # qvngen INSERISCI: one record saved, the second form open. The database keeps the header
  # and the one record, whole.
  rm -f "$E2E_DIR/sig.db"
  e2e_run "clear; $qvngen I"
  e2e_wait_for "Nuovo Data_Base ?" || e2e_fail "qvngen I did not ask for a new database"
  e2e_type S
  e2e_keys Enter
  e2e_type sig
  e2e_keys Enter
  e2e_wait_for "[ Data_Base sig.db ]" || e2e_fail "qvngen did not open the record form"
  for v in PONTE 0145 500 0 N N; do
    e2e_type "$v"
    e2e_keys Enter
  done
  e2e_poll 10 test -s "$E2E_DIR/sig.db" || e2e_fail "no database written"
  record_wanted() { [ "$(cat "$E2E_DIR/sig.db")" = "$(printf '0\r\nT0145.500.0N  PONTE%54s\r' '')" ]; }
  e2e_poll 10 record_wanted || e2e_fail "the record did not reach sig.db: $(cat -A "$E2E_DIR/sig.db")"
  e2e_wait_gone PONTE || e2e_fail "qvngen did not show a second form"
  e2e_type RADIO  # half a form typed
  e2e_wait_for "COMMENTO .... RADIO" || e2e_fail "the second form did not take the comment"
  signal "$sig"
  ended qvngen "$sig"
  record_wanted || e2e_fail "SIG$sig to qvngen spoilt sig.db: $(cat -A "$E2E_DIR/sig.db")"
done

# Ctrl+Z stops qvnmain with the terminal in shell modes; fg brings the menu back whole.
e2e_run "clear; QVN_COM1=sim $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_keys Down
e2e_wait_row 8 "-> Data_Base" || e2e_fail "the menu did not move"
e2e_keys C-z
e2e_wait_shell 10 || e2e_fail "Ctrl+Z did not stop qvnmain"
e2e_expect_sane_terminal
e2e_run "fg"
e2e_wait_row 8 "-> Data_Base" || e2e_fail "fg did not repaint the menu"
e2e_expect_row_starts 1 "QUORVAN ver 3.01  By T.Brugola  Q5-2047"
e2e_keys Down
e2e_wait_row 9 "-> Monitorizza" || e2e_fail "the menu takes no keys after fg"
e2e_keys Up Up Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE after fg"
e2e_expect_sane_terminal

# TERM and HUP to qvnmain while it runs a child, qvnhlp (Spiegazioni) or qvngen (Data_Base >
# Inserisci): a supervisor stopping the suite, or the line gone, ends both, and no program is
# left holding the terminal.
gone() { ! kill -0 "$child_pid" 2>/dev/null; }
for run in "HUP|Down Down Down Down Down Enter|GUIDA ALL'USO DEL PROGRAMMA" \
           "TERM|Down Down Down Down Down Enter|GUIDA ALL'USO DEL PROGRAMMA" \
           "TERM|Down Enter Enter|Nuovo Data_Base ?" \
           "HUP|Down Enter Enter|Nuovo Data_Base ?"; do
  IFS='|' read -r sig keys shown <<<"$run"
  e2e_run "clear; QVN_COM1=sim $qvnmain"
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
  # shellcheck disable=SC2086
  e2e_keys $keys
  e2e_wait_for "$shown" || e2e_fail "the child did not start: no \"$shown\""
  main_pid="$(e2e_program_pid)"
  child_pid="$(ps -o pid= --ppid "$main_pid" | tr -d ' ')"
  [ -n "$child_pid" ] || e2e_fail "no child under qvnmain"
  kill -"$sig" "$main_pid"
  ended "qvnmain running a child ($shown)" "$sig"
  e2e_poll 5 gone || e2e_fail "the child outlived qvnmain's SIG$sig"
done

# The storing scanner against a receiver that reports a signal everywhere, so every channel
# is a line of QVNTMP.TMP, stopped by each signal in turn.
e2e_qvnsim_pty --level P --no-pacing

tmp="$E2E_DIR/QVNTMP.TMP"
lines_at_least() { [ -f "$tmp" ] && [ "$(wc -l <"$tmp")" -ge "$1" ]; }
line=$'^T0145\\.[01][0-9]{2}\\.0N  DATA [0-9]{1,2}-[0-9]{1,2}-[0-9]{4}  ORA [0-2][0-9]:[0-5][0-9]:[0-5][0-9] \r$'
for sig in INT TERM HUP; do
  e2e_run "clear; QVN_COM1=$E2E_DIR/com1 $qvnmain"
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
  e2e_keys Down Down Enter
  e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
  e2e_keys Down Down Enter
  e2e_wait_row 5 " ATTENZIONE sto per cancellare il file QVNTMP.TMP" || e2e_fail "the warning did not show"
  e2e_keys Enter
  e2e_qvnmain_range_forms N 145 0000N 145 100 K 5
  e2e_wait_row 9 "SCANNER da F1/F2 e memorizza" || e2e_fail "the scan did not start"
  e2e_poll 30 lines_at_least 30 || e2e_fail "the scan stored fewer than 30 hits"
  signal "$sig"
  ended "the scanning qvnmain" "$sig"
  [ "$(tail -c 2 "$tmp" | od -An -c | tr -d ' ')" = '\r\n' ] || e2e_fail "SIG$sig left a cut last line: $(tail -n 2 "$tmp" | cat -A)"
  bad="$(grep -cvE "$line" "$tmp" || true)"
  [ "$bad" = 0 ] || e2e_fail "SIG$sig left $bad broken lines in QVNTMP.TMP: $(grep -vE "$line" "$tmp" | head -n 3 | cat -A)"
done
e2e_pass
