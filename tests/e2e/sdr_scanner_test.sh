#!/bin/bash
# The storing range scanner in a real terminal over sdr:driver=qvnsim (the simulated dongle
# through SoapySDR, in real time, the built-in band plan): Monitorizza > Scanner e Memorizza
# from 145.000 to 146.000 narrow FM by 25 kHz, each pass from one band measurement. After
# some passes QVNTMP.TMP holds, pass after pass in scan order, every carrier of the plan that
# is always on, those that switch only where the plan has them, and nothing else.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters

e2e_start
qvnmain="$(e2e_program qvnmain)"
[ -n "${QVN_DONGLE_DIR:-}" ] && [ -d "$QVN_DONGLE_DIR" ] || e2e_skip "the simulated dongle is not built"
env="SDL_AUDIODRIVER=dummy SOAPY_SDR_PLUGIN_PATH=$QVN_DONGLE_DIR QVN_COM1=sdr:driver=qvnsim"

e2e_run "clear; $env $qvnmain 2>err.txt"
e2e_wait_row 25 "ENTER per attivare l'opzione." 20 || e2e_fail "qvnmain did not show its main menu"
e2e_keys Down Down Enter
e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
e2e_keys Down Down Enter
e2e_wait_row 5 " ATTENZIONE sto per cancellare il file QVNTMP.TMP" || e2e_fail "the warning did not show"
e2e_keys Enter
e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "the F1 form did not show"
e2e_qvnmain_range_forms N 145 0000N 146 000 K 25
e2e_wait_row 9 "SCANNER da F1/F2 e memorizza" || e2e_fail "the scan did not start"
# Passes go by faster than the pane is looked at: the twentieth or any later one.
loop_at_least() {
  local n
  n="$(e2e_row 5 | grep -oE 'LOOP = [0-9]+' | grep -oE '[0-9]+')"
  [ "${n:-0}" -ge "$1" ]
}
e2e_poll 30 loop_at_least 20 || e2e_fail "the scan did not reach its twentieth pass: $(e2e_row 5)"
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." 10 || e2e_fail "ESC did not end the scan"

tmp="$E2E_DIR/QVNTMP.TMP"
[ -f "$tmp" ] || e2e_fail "QVNTMP.TMP was not written"
freqs="$(cut -c1-12 "$tmp")"
# The plan's carriers from 145 to 146 MHz: always on, and switching on and off.
always='T0145.000.0N T0145.050.0N T0145.075.0N T0145.200.0N T0145.500.0N'
switching='T0145.025.0N T0145.100.0N T0145.550.0N T0145.600.0N'
other="$(printf '%s\n' "$freqs" | grep -vxF -e ${always// / -e } -e ${switching// / -e } || true)"
[ -z "$other" ] || e2e_fail "stored where the plan has no carrier: $other"
passes="$(printf '%s\n' "$freqs" | grep -cx 'T0145.500.0N')"
[ "$passes" -ge 19 ] || e2e_fail "145.500 stored only $passes times in 20 passes or more"
for f in $always; do
  n="$(printf '%s\n' "$freqs" | grep -cx "$f")"
  [ "$n" = "$passes" ] || e2e_fail "$f stored $n times, 145.500 $passes times"
done
# In scan order: the frequencies rise within a pass and fall back only where a new one starts.
starts="$(printf '%s\n' "$freqs" | awk 'NR > 1 && $0 <= last {n++} {last = $0} END {print n + 1}')"
[ "$starts" = "$passes" ] || e2e_fail "$starts runs upwards for $passes passes: $(cat "$tmp")"

e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
