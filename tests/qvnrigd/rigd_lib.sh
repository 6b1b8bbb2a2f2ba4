# qvnrigd between the real programs: qvnsim on a pseudo-terminal, qvnrigd on that line and on
# a loopback port the system chooses, Debian's rigctl (libhamlib-utils) as the client. Source
# it from a tests/qvnrigd/*_test.sh script (bash); CTest sets QVN_BIN to the build's bin
# folder. It stands on tests/e2e/lib.sh: the scratch folder $E2E_DIR, the programs in the
# background ended at the end, e2e_poll, e2e_fail/e2e_pass/e2e_skip, qvnsim on its pty
# (e2e_qvnsim_pty) and its log (e2e_sim_commands, e2e_sim_last_command_is).
#
#   rigd_start [OPTION...]       qvnrigd on qvnsim's pty (--port 0); sets RIGD_PORT, RIGD_PID
#   rigd_start_on DEV [OPTION...]  qvnrigd on the device DEV instead (--port 0)
#   rigd_start_rigctld           Debian's rigctld -m 1 (the dummy rig) on a free port of a
#                                loopback address of its own; sets RIGCTLD_ADDR and RIGCTLD_PID
#   rigd_stop_of PID SIGNAL      sends SIGNAL, waits; fails unless status 0 and "fermato"
#   rigd_rigctl CMD...           one rigctl -m 2 session with these commands (no cache)
#   rigd_log_has TEXT            true when qvnrigd's standard error holds TEXT
#
# Waits are timeouts for slow machines, never measurements. QVN_E2E_SLOW (whole number,
# default 1) stretches them, for the sanitizer build.

. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
e2e_scratch

RIGD_PORT=""
RIGD_PID=""

e2e_fail_details() {
  echo "---- qvnrigd ----"
  cat "$E2E_DIR/rigd.err" 2>/dev/null
}

command -v rigctl >/dev/null 2>&1 || e2e_skip "rigctl is not installed (libhamlib-utils)"
[ -n "${QVN_BIN:-}" ] || e2e_fail "QVN_BIN is not set (the build's bin folder)"
for p in qvnsim qvnrigd; do [ -x "$QVN_BIN/$p" ] || e2e_fail "program $p is not built"; done

rigd_listening() { grep -q 'in ascolto su' "$E2E_DIR/rigd.err" 2>/dev/null; }

rigd_start() { rigd_start_on "$E2E_DIR/com1" "$@"; }

rigd_start_on() {
  local dev="$1"
  shift
  : >"$E2E_DIR/rigd.err"
  e2e_background "$QVN_BIN/qvnrigd" --device "$dev" --port 0 "$@" 2>"$E2E_DIR/rigd.err"
  RIGD_PID=$E2E_LAST_PID
  e2e_poll 20 rigd_listening || e2e_fail "qvnrigd did not start listening"
  RIGD_PORT="$(sed -n 's/.*in ascolto su 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$E2E_DIR/rigd.err")"
  [ -n "$RIGD_PORT" ] || e2e_fail "no port in qvnrigd's start line"
}

# The cache off, so every command reaches qvnrigd.
rigd_rigctl() { rigctl -m 2 -r "127.0.0.1:$RIGD_PORT" -C cache_timeout=0 "$@"; }

rigd_log_has() { grep -qF -- "$1" "$E2E_DIR/rigd.err"; }

# The kernel's table of TCP sockets has ADDR:PORT (hex, as /proc/net/tcp writes it) listening.
rigd_listening_at() { awk -v want="$1" '$2 == want && $4 == "0A" {found = 1} END {exit !found}' /proc/net/tcp; }

rigd_start_rigctld() {
  command -v rigctld >/dev/null 2>&1 || e2e_skip "rigctld is not installed (libhamlib-utils)"
  local attempt a b c port hex
  for attempt in 1 2 3 4 5; do
    a=$((RANDOM % 256)) b=$((RANDOM % 256)) c=$((RANDOM % 254 + 1)) port=$((RANDOM % 20000 + 30000))
    hex="$(printf '%02X%02X%02X7F:%04X' "$c" "$b" "$a" "$port")"
    e2e_background rigctld -m 1 -T "127.$a.$b.$c" -t "$port" >/dev/null 2>&1
    RIGCTLD_PID=$E2E_LAST_PID
    if e2e_poll 20 rigd_listening_at "$hex"; then
      RIGCTLD_ADDR="127.$a.$b.$c:$port"
      return 0
    fi
    kill "$RIGCTLD_PID" 2>/dev/null
  done
  e2e_fail "rigctld did not start listening"
}

rigd_stop_of() {
  kill "-$2" "$1"
  wait "$1"
  local status=$?
  [ $status -eq 0 ] || e2e_fail "qvnrigd ended with status $status on $2"
  rigd_log_has "qvnrigd: fermato" || e2e_fail "no stop line in the log after $2"
}
