#!/bin/bash
# Manual tuning in a real terminal with a radio through Hamlib: qvnmain on
# QVN_COM1=rigctld:ADDRESS, Debian's rigctld serving Hamlib's dummy rig. Sintonia > Manuale at
# 145.500.0 narrow FM by 25 kHz, then three "+": after each one the rig, read back by rigctl,
# is on the frequency the big digits show, and the mode is FM. rigctld is killed whatever
# happens, even when this script itself is killed.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters

command -v rigctld >/dev/null 2>&1 && command -v rigctl >/dev/null 2>&1 ||
  e2e_skip "rigctld and rigctl are not installed (libhamlib-utils)"
e2e_start
qvnmain="$(e2e_program qvnmain)"

rig_pid=""
stop_rig() {
  if [ -n "$rig_pid" ]; then kill "$rig_pid" 2>/dev/null && wait "$rig_pid" 2>/dev/null; fi
  e2e_cleanup
}
trap stop_rig EXIT
# rigctld 4.5 can drop a client that connects while it still closes the previous one's
# socket: a read-back that got nothing is asked again.
rig() {
  local out="" try
  for try in 1 2 3; do
    out="$(rigctl -m 2 -r "$address" "$@" 2>/dev/null)" && [ -n "$out" ] && break
  done
  printf '%s\n' "$out"
}
rig_answers() { [ -n "$(rigctl -m 2 -r "$address" f 2>/dev/null)" ]; }
# A loopback address of its own and a random port: rigctld ends at once when the port is
# taken, and the next try draws another.
for try in 1 2 3 4 5; do
  address="127.$((RANDOM % 254 + 1)).$((RANDOM % 256)).$((RANDOM % 254 + 1)):$((20000 + RANDOM % 40000))"
  rigctld -m 1 -T "${address%:*}" -t "${address##*:}" >"$E2E_DIR/rigctld.out" 2>&1 &
  rig_pid=$!
  # Gone with this shell even if it is killed without running its EXIT trap.
  ( while kill -0 $$ 2>/dev/null; do sleep 1; done; kill "$rig_pid" 2>/dev/null ) >/dev/null 2>&1 &
  e2e_poll 10 rig_answers && break
  kill "$rig_pid" 2>/dev/null; wait "$rig_pid" 2>/dev/null
  rig_pid=""
done
[ -n "$rig_pid" ] || e2e_fail "rigctld did not start: $(cat "$E2E_DIR/rigctld.out")"

# The big digits of rows 2 to 5 read back as the frequency in Hz (empty when unreadable):
# four MHz digits, three kHz digits and the hundreds of Hz, each 4 cells wide, 10 apart.
glyphs=("█▀▀██  ██  █▀▀▀▀" "  █   █   █   ▀ " "▀▀▀█▄▄▄██   ▀▀▀▀" "▀▀▀█▄▄▄█   █▀▀▀▀"
        "█  ██▄▄█   █   ▀" "█▀▀▀█▄▄▄   █▀▀▀▀" "█▀▀▀█▄▄▄█  █▀▀▀▀" "█▀▀█   █   █   ▀"
        "█▀▀██▄▄██  █▀▀▀▀" "█▀▀██▄▄█   █   ▀")
screen_hz() {
  local rows=() y x g d digits=""
  for y in 2 3 4 5; do rows+=("$(e2e_row $y)"); done
  for x in 1 11 21 31 41 51 61 71; do
    g="${rows[0]:$x:4}${rows[1]:$x:4}${rows[2]:$x:4}${rows[3]:$x:4}"
    for d in 0 1 2 3 4 5 6 7 8 9; do
      if [ "$g" = "${glyphs[$d]}" ]; then digits+=$d; continue 2; fi
    done
    return
  done
  echo $((10#$digits * 100))
}
rig_on_screen() {  # the rig on ${1:-the screen's} frequency, and the screen on it
  local shown
  shown="$(screen_hz)"
  [ -n "$shown" ] && [ "$shown" = "${1:-$shown}" ] && [ "$(rig f)" = "$shown" ]
}

e2e_run "clear; QVN_COM1=rigctld:$address $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# Sintonia (four rows down from File), then Manuale: F1 mode N, 145 MHz, 500 kHz, hundreds 0,
# attenuator N; the step K 25.
e2e_qvnmain_manual N 145 5000N K 25

e2e_poll 10 rig_on_screen 145500000 ||
  e2e_fail "the rig is not on F1: rig $(rig f), screen $(screen_hz)"
for want in 145525000 145550000 145575000; do
  e2e_type "+"
  e2e_poll 10 rig_on_screen "$want" ||
    e2e_fail "after + the rig is on $(rig f) and the screen shows $(screen_hz), not $want"
done
[ "$(rig m | head -n 1)" = "FM" ] || e2e_fail "the rig's mode is $(rig m | head -n 1), not FM"
e2e_expect_row 25 "ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra"

e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "ESC did not leave manual tuning"
e2e_keys Up Enter
e2e_wait_shell 10 || e2e_fail "qvnmain did not end on FINE"
e2e_expect_sane_terminal
e2e_pass
