#!/bin/bash
# A dongle's worker outliving the program's end: qvnmain and qvnanl over sdr:driver=qvnsim end
# with status 0 (FINE, and ESC in the analyzer's first form), not killed at exit by the device
# library's tables being freed under the worker.
. "$(dirname "$0")/lib.sh"

e2e_start
qvnmain="$(e2e_program qvnmain)"
qvnanl="$(e2e_program qvnanl)"
[ -n "${QVN_DONGLE_DIR:-}" ] && [ -d "$QVN_DONGLE_DIR" ] || e2e_skip "the simulated dongle is not built"
env="SDL_AUDIODRIVER=dummy SOAPY_SDR_PLUGIN_PATH=$QVN_DONGLE_DIR QVN_COM1=sdr:driver=qvnsim"

e2e_run "clear; $env $qvnmain 2>err.txt; echo \"status \$?\""
e2e_wait_row 25 "ENTER per attivare l'opzione." 20 || e2e_fail "qvnmain did not show its main menu"
e2e_keys Up
e2e_wait_row 14 "-> FINE" || e2e_fail "FINE was not chosen"
e2e_keys Enter
e2e_wait_for "status " 20 || e2e_fail "qvnmain did not end"
e2e_wait_for "status 0" 2 || e2e_fail "qvnmain over the dongle did not end with status 0: $(cat "$E2E_DIR/err.txt")"

# The analyzer opens the port before its first form; ESC there leaves it.
e2e_run "clear; $env $qvnanl 0 7 2>err.txt; echo \"status \$?\""
e2e_wait_for "Frequenza di inizio" 20 || e2e_fail "qvnanl did not show its first form"
e2e_keys Escape
e2e_wait_for "status " 20 || e2e_fail "qvnanl did not end"
e2e_wait_for "status 0" 2 || e2e_fail "qvnanl over the dongle did not end with status 0: $(cat "$E2E_DIR/err.txt")"
e2e_pass
