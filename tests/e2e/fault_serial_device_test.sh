#!/bin/bash
# A serial device that is missing or is not a terminal: qvnmain and qvnanl say so on the
# message line, naming the device and its variable, and then work as with a silent receiver:
# the menus answer, the meter starts (row 25 saying again why nothing answers) and ESC ends
# it, a port change to another bad device is reported the same way, FINE leaves a sane
# terminal.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"
qvnanl="$(e2e_program qvnanl)"
printf 'T0145.500.0N\r\n' >"$E2E_DIR/plain.txt"
mkfifo "$E2E_DIR/fifo"  # opens like a device, but is no terminal

for row in "/nonexistent/ttyS0:file o directory inesistente" "$E2E_DIR/fifo:non e\` una porta seriale" \
  "$E2E_DIR/plain.txt:non e\` una porta seriale"; do
  dev="${row%%:*}"
  reason="${row#*:}"
  e2e_run "clear; QVN_COM1='$dev' QVN_COM2=/nonexistent/ttyS1 $qvnmain"
  e2e_wait_row 25 "QVN_COM1=$dev): $reason" || e2e_fail "no message for $dev"
  e2e_keys x  # the message gives way to a key
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "the menu did not follow the message ($dev)"
  # Sintonia > Segnale with nobody answering, then ESC.
  e2e_keys Down Down Down Enter
  e2e_wait_row 7 "║-> Manuale <-║" || e2e_fail "Sintonia did not open ($dev)"
  e2e_keys Down Enter
  e2e_wait_row 13 "SEGNALE" || e2e_fail "the meter did not start ($dev)"
  # While it runs, row 25 keeps saying why nothing answers.
  e2e_wait_row 25 "QVN_COM1=$dev): $reason" || e2e_fail "the meter does not say the port is missing ($dev)"
  e2e_keys Escape
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not leave the meter ($dev)"
  # Parametri > Porte > COM_2, whose device is missing too: a second message, then the menu.
  e2e_keys Down Down Down Down Enter
  e2e_wait_row 7 "║-> Porte   <-║" || e2e_fail "Parametri did not open ($dev)"
  e2e_keys Enter
  e2e_wait_row 7 "║->  COM_1  <-║" || e2e_fail "Porte did not open on COM_1 ($dev)"
  e2e_keys Down Enter
  e2e_wait_row 25 "QVN_COM2=/nonexistent/ttyS1): file o directory inesistente" ||
    e2e_fail "no message for COM_2 ($dev)"
  e2e_keys x
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "the menu did not follow ($dev)"
  e2e_keys Up Enter
  e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE ($dev)"
  e2e_expect_sane_terminal
  [ "$(cat "$E2E_DIR/plain.txt")" = $'T0145.500.0N\r' ] || e2e_fail "the regular file was written to"
done

# The analyzer: the same message, then its first form.
e2e_run "clear; QVN_COM1='$E2E_DIR/fifo' $qvnanl 0 25"
e2e_wait_row 25 "QVN_COM1=$E2E_DIR/fifo): non e\` una porta seriale" || e2e_fail "qvnanl gave no message"
e2e_keys x
e2e_wait_for "Frequenza di inizio" || e2e_fail "qvnanl did not go on to its form"
pid="$(e2e_program_pid)"
kill -TERM "$pid"
e2e_wait_shell 10 || e2e_fail "qvnanl did not end on TERM"
e2e_expect_sane_terminal
e2e_pass
