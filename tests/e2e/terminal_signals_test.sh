#!/bin/bash
# INT, TERM and HUP end a program with the status a shell expects, leaving its screen in the
# terminal and the terminal in shell modes.
. "$(dirname "$0")/lib.sh"

e2e_start
qvnnum="$(e2e_program qvnnum)"

# The status is asked for at the next prompt: an interactive shell drops the rest of a
# command line whose program died of INT.
expect_status() {
  e2e_wait_shell 10 || e2e_fail "$1 did not end qvnnum"
  e2e_expect_row 5 "MHz"   # its screen is still there
  e2e_run "echo \"status=\$?\""
  e2e_wait_for "status=$2" 10 || e2e_fail "$1 did not end qvnnum with status $2"
  e2e_expect_sane_terminal
}

# Ctrl+C typed at the terminal.
e2e_run "clear; $qvnnum"
e2e_wait_row 5 "MHz" || e2e_fail "qvnnum did not start"
e2e_keys C-c
expect_status "Ctrl+C" 130

# TERM and HUP sent from outside; ABRT as a failed check or an escaped exception raises it.
for sig in TERM:143 HUP:129 ABRT:134; do
  name="${sig%%:*}"
  status="${sig##*:}"
  e2e_run "clear; $qvnnum"
  e2e_wait_row 5 "MHz" || e2e_fail "qvnnum did not start"
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no pid for qvnnum"
  kill -"$name" "$pid"
  expect_status "SIG$name" "$status"
done
e2e_pass
