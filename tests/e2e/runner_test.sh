#!/bin/bash
# Starting a suite program from qvnmain: it is found beside qvnmain, gets its arguments as a
# vector, has the terminal in shell modes while it runs and takes Ctrl+C itself; the menu is
# repainted when it ends. TERM to qvnmain ends the child and then qvnmain. A program that is not there or cannot be executed gets a
# one-line message and the menu comes back.
. "$(dirname "$0")/lib.sh"

e2e_start
mkdir -p "$E2E_DIR/bin"
cp "$(e2e_program qvnmain)" "$E2E_DIR/bin/qvnmain"
qvnmain="$E2E_DIR/bin/qvnmain"

# No qvngen beside qvnmain yet: Data_Base > Inserisci ("qvngen I") reports it.
e2e_run "clear; QVN_COM1=sim $qvnmain"
e2e_wait_for "FINE" 10 || e2e_fail "qvnmain did not show its menu"
e2e_keys Down Enter
e2e_wait_for "Inserisci" 10 || e2e_fail "no Data_Base menu"
e2e_keys Enter
e2e_wait_for "Programma < qvngen > non trovato." 10 || e2e_fail "no message for a missing program"
e2e_wait_gone "non trovato" 10 || e2e_fail "the menu did not come back"

# A qvngen that cannot be executed.
printf 'not a program\n' >"$E2E_DIR/bin/qvngen"
chmod a-x "$E2E_DIR/bin/qvngen"
e2e_keys Down Enter   # the main menu starts again on File
e2e_wait_for "Inserisci" 10 || e2e_fail "no Data_Base menu"
e2e_keys Enter
e2e_wait_for "Programma < qvngen > non eseguibile (permessi)." 10 ||
  e2e_fail "no message for a program without execute permission"
e2e_wait_gone "non eseguibile" 10 || e2e_fail "the menu did not come back"
e2e_keys Up Enter   # Up from File wraps to FINE
e2e_wait_shell 10 || e2e_fail "FINE did not end qvnmain"

# A stand-in qvngen: shows its arguments and the terminal modes, then waits for a line.
cat >"$E2E_DIR/bin/qvngen" <<'SH'
#!/bin/sh
clear
echo "qvngen args: [$*] count $#"
stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '
echo
printf 'ready> '
read line
echo "qvngen read: $line"
sleep 1
SH
chmod +x "$E2E_DIR/bin/qvngen"

e2e_run "clear; QVN_COM1=sim $qvnmain"
e2e_wait_for "FINE" 10 || e2e_fail "qvnmain did not show its menu"
e2e_keys Down Enter
e2e_wait_for "Inserisci" 10 || e2e_fail "no Data_Base menu"
e2e_keys Enter
e2e_wait_for "ready>" 10 || e2e_fail "qvngen did not start"
e2e_expect_row 1 "qvngen args: [I] count 1"
e2e_expect_row 2 "icanon echo"
e2e_type "typed text"
e2e_keys Enter
e2e_wait_for "qvngen read: typed text" 10 || e2e_fail "the child did not get the keyboard"
e2e_wait_for "Data_Base" 10 || e2e_fail "the menu was not repainted after qvngen"
e2e_has_text "qvngen" && e2e_fail "the child's output was not painted over"

# Ctrl+C while the child runs ends the child only.
e2e_keys Down Enter
e2e_wait_for "Inserisci" 10 || e2e_fail "no Data_Base menu"
e2e_keys Enter
e2e_wait_for "ready>" 10 || e2e_fail "qvngen did not start again"
e2e_keys C-c
e2e_wait_for "Data_Base" 10 || e2e_fail "the menu did not come back after Ctrl+C in the child"
e2e_shell_is_back && e2e_fail "Ctrl+C in the child ended qvnmain"

# TERM sent to qvnmain while the child runs ends the child and then qvnmain (a supervisor
# stopping the suite), with the terminal back in shell modes.
e2e_keys Down Enter
e2e_wait_for "Inserisci" 10 || e2e_fail "no Data_Base menu"
e2e_keys Enter
e2e_wait_for "ready>" 10 || e2e_fail "qvngen did not start a third time"
main_pid="$(e2e_program_pid)"
child_pid="$(ps -o pid= --ppid "$main_pid" | tr -d ' ')"
[ -n "$child_pid" ] || e2e_fail "no child under qvnmain"
kill -TERM "$main_pid"
e2e_wait_shell 10 || e2e_fail "TERM during the child did not end qvnmain"
kill -0 "$child_pid" 2>/dev/null && e2e_fail "the child outlived qvnmain's TERM"
e2e_run "echo \"status=\$?\""
e2e_wait_for "status=143" 10 || e2e_fail "qvnmain did not end with the status of TERM"
e2e_expect_sane_terminal
e2e_pass
