#!/bin/bash
# qvnrigd's stop signals reach it whatever thread the line has: with Hamlib's dummy rig in the
# process (hamlib:1), with a rigctld (rigctld:), and with a rigctld that accepts and never
# answers (Hamlib's open of it is still waiting), INT, TERM and HUP end it with "fermato" and
# status 0.
. "$(dirname "$0")/rigd_lib.sh"

rigd_start_on hamlib:1
rigd_rigctl F 145500000 >/dev/null || e2e_fail "rigctl could not tune hamlib:1"
rigd_stop_of "$RIGD_PID" TERM

rigd_start_rigctld
rigd_start_on "rigctld:$RIGCTLD_ADDR"
[ "$(rigd_rigctl F 145525000 f)" = "145525000" ] || e2e_fail "rigctl through qvnrigd to rigctld"
rigd_stop_of "$RIGD_PID" INT

# A stopped rigctld still takes connections in the kernel but answers nothing: the open waits.
kill -STOP "$RIGCTLD_PID"
rigd_start_on "rigctld:$RIGCTLD_ADDR"
rigd_stop_of "$RIGD_PID" HUP
kill -CONT "$RIGCTLD_PID"

e2e_pass
