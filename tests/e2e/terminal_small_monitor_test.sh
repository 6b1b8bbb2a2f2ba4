#!/bin/bash
# An unattended monitor must not miss a change because the window was made small: the
# single-frequency monitor over qvnsim on a pty goes on asking for levels while the pane is
# 60 x 20, records the OFF that happens meanwhile, comes back whole at 80 x 25, and takes
# ESC typed while the pane is small.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvnmain="$(e2e_program qvnmain)"

# One station at 145.500 MHz, on for 3 s and off for 3 s, over and over.
printf '145.5000 N 12500 K 3 3\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"

tmp="$E2E_DIR/QVNTMP.TMP"
level_requests() { e2e_sim_messages | grep -cx Y; }
records() {
  if [ -f "$tmp" ]; then grep -c " $1"$'\r''$' "$tmp" || true; else echo 0; fi
}
more_than() { [ "$("$1" "${@:3}")" -gt "$2" ]; }

e2e_run "clear; QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"
e2e_qvnmain_delay 40

# Monitorizza > Singola Frequenza: 145.500.0 narrow FM, ON/OFF delay 1 s.
e2e_qvnmain_monitor_single N 01455000N 1
e2e_wait_row 11 " FREQUENZA .... T0145.500.0N" || e2e_fail "the monitor did not start"
e2e_poll 30 more_than records 0 ON || e2e_fail "the monitor recorded no ON"
# The screen but for the rows the monitor keeps changing (ON/OFF, the reply, the delay).
steady() { e2e_screen | sed -e 10d -e 14d -e 18d -e 25d; }
# Kept once it reads the same five times in a row (a screen painted whole).
steady_kept() {
  local now
  now="$(steady)"
  if [ "$now" = "${before:-}" ]; then same=$((same + 1)); else same=0; before="$now"; fi
  [ "$same" -ge 4 ]
}
same=0
e2e_poll 10 steady_kept || e2e_fail "the monitor's screen did not settle"

e2e_resize 60 20
e2e_wait_for "Finestra troppo piccola (60 x 20)" 10 || e2e_fail "no size message at 60 x 20"
requests="$(level_requests)"
offs="$(records OFF)"
e2e_poll 30 more_than level_requests $((requests + 20)) ||
  e2e_fail "the monitor stopped asking for levels while the pane was small"
e2e_poll 30 more_than records "$offs" OFF || e2e_fail "the OFF while the pane was small was not recorded"
e2e_has_text "Finestra troppo piccola (60 x 20)" || e2e_fail "the size message went while the pane was small"

e2e_resize 80 25
same_screen() { [ "$(steady)" = "$before" ]; }
e2e_poll 10 same_screen || e2e_fail "the monitor's screen did not come back whole"
e2e_expect_row 11 " FREQUENZA .... T0145.500.0N"

# ESC typed while the pane is small ends the monitor.
e2e_resize 60 20
e2e_wait_for "Finestra troppo piccola (60 x 20)" 10 || e2e_fail "no size message the second time"
e2e_keys Escape
e2e_resize 80 25
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC typed while small did not end the monitor"
bad="$(grep -cvE $'^T0145\\.500\\.0N  DATA [0-9]{1,2}-[0-9]{1,2}-[0-9]{4}  ORA [0-2][0-9]:[0-5][0-9]:[0-5][0-9] +(ON|OFF)\r$' "$tmp" || true)"
[ "$bad" = 0 ] || e2e_fail "QVNTMP.TMP has lines that are not ON/OFF records: $(cat -A "$tmp")"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
