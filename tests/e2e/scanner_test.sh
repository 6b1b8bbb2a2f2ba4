#!/bin/bash
# The storing range scanner in a real terminal against qvnsim on a pty, with the default
# band plan: Monitorizza > Scanner e Memorizza from 124.650.0 to 124.700.0 AM by 25 kHz,
# where only 124.675 carries a station. After a few passes QVNTMP.TMP holds one line with
# date and time for every time 124.675 was scanned, and nothing from before the run.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters

e2e_start
qvnmain="$(e2e_program qvnmain)"

e2e_qvnsim_pty

# Findings of an earlier run, which the scanner must delete.
printf 'T0145.000.0N  DATA 1-1-1990  ORA 00:00:00 \r\n' >"$E2E_DIR/QVNTMP.TMP"

e2e_run "clear; QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# Monitorizza (two rows down from File), then Scanner e Memorizza (two rows down).
e2e_keys Down Down Enter
e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
e2e_keys Down Down Enter
e2e_wait_row 5 " ATTENZIONE sto per cancellare il file QVNTMP.TMP" || e2e_fail "the warning did not show"
e2e_expect_row 25 " ESC per terminare.    ENTER per continuare."
e2e_keys Enter

# F1: AM, 124 MHz, 650 kHz, hundreds 0, attenuator N; F2: 124 MHz 700 kHz; step K 25.
e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "the F1 form did not show"
e2e_expect_row 1 " SCANNER da F1 a F2 e memorizza "
e2e_qvnmain_range_forms A 124 6500N 124 700 K 25

e2e_wait_row 9 "SCANNER da F1/F2 e memorizza" || e2e_fail "the scan did not start"
e2e_expect_row 10 " F1 ........... T0124.650.0A"
e2e_expect_row 11 " F2 ........... T0124.700.0A"
e2e_expect_row 13 " Modo ......... AM"
e2e_expect_row 14 " Step ......... 25 KHz"
e2e_wait_row 5 "LOOP = 4 " 30 || e2e_fail "the scan did not reach its fourth pass"
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." 10 || e2e_fail "ESC did not end the scan"

# Each pass sent F1, the middle and F2, and nothing outside the range.
outside="$(e2e_sim_commands | grep -vxE 'T0124\.(650|675|700)\.0A' || true)"
[ -z "$outside" ] || e2e_fail "tuned outside the range: $outside"
passes_sent="$(e2e_sim_commands | grep -cx 'T0124.675.0A')"
[ "$passes_sent" -ge 3 ] || e2e_fail "124.675 was scanned only $passes_sent times"

# QVNTMP.TMP: one line per scan of 124.675, with today's date and a time, CR LF ended.
tmp="$E2E_DIR/QVNTMP.TMP"
[ -f "$tmp" ] || e2e_fail "QVNTMP.TMP was not written"
grep -q '1-1-1990' "$tmp" && e2e_fail "the old QVNTMP.TMP was not deleted"
lines="$(wc -l <"$tmp")"
[ "$lines" = "$passes_sent" ] || e2e_fail "QVNTMP.TMP has $lines lines for $passes_sent scans of 124.675: $(cat -A "$tmp")"
today="$(date +%-d-%-m-%Y)"
yesterday="$(date -d yesterday +%-d-%-m-%Y)"
bad="$(grep -cvE "^T0124\.675\.0A  DATA ($today|$yesterday)  ORA [0-2][0-9]:[0-5][0-9]:[0-5][0-9] "$'\r'"\$" "$tmp" || true)"
[ "$bad" = 0 ] || e2e_fail "QVNTMP.TMP has lines that are not hits with date and time: $(cat -A "$tmp")"

e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
