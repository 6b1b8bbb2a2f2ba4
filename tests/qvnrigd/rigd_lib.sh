# qvnrigd between the real programs: qvnsim on a pseudo-terminal, qvnrigd on that line and on
# a loopback port the system chooses, Debian's rigctl (libhamlib-utils) as the client. Source
# it from a tests/qvnrigd/*_test.sh script (bash); CTest sets QVN_BIN to the build's bin
# folder. Exit status 77 means skipped. Every process started here is killed at the end, and
# the scratch folder $RIGD_DIR removed.
#
#   rigd_start_sim [OPTION...]   qvnsim on $RIGD_DIR/com1, logging to $RIGD_DIR/sim.log
#   rigd_start [OPTION...]       qvnrigd on that pty (--port 0); sets RIGD_PORT
#   rigd_rigctl CMD...           one rigctl -m 2 session with these commands (no cache)
#   rigd_commands                the command strings qvnsim got, one a line
#   rigd_last_command_is CS      true when the last command string qvnsim got is CS
#   rigd_log_has TEXT            true when qvnrigd's standard error holds TEXT
#   rigd_poll SECS COMMAND...    runs COMMAND every 0.1 s until it succeeds or SECS pass
#   rigd_fail MESSAGE / rigd_pass / rigd_skip MESSAGE
#
# Waits are timeouts for slow machines, never measurements. QVN_E2E_SLOW (whole number,
# default 1) stretches them, for the sanitizer build.

set -u

RIGD_DIR="$(mktemp -d "${TMPDIR:-/tmp}/qvnrigd-test.XXXXXX")"
RIGD_PIDS=()
RIGD_PORT=""
RIGD_PID=""

# The last started first, each gone before the next: no client is left to reopen qvnsim's
# link once qvnsim has removed it.
rigd_cleanup() {
  local i
  for ((i = ${#RIGD_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${RIGD_PIDS[i]}" 2>/dev/null
    wait "${RIGD_PIDS[i]}" 2>/dev/null
  done
  rm -rf "$RIGD_DIR"
}
trap rigd_cleanup EXIT

rigd_skip() {
  echo "SKIP: $*"
  exit 77
}

rigd_pass() {
  echo "PASS"
  exit 0
}

rigd_fail() {
  echo "FAIL: $*"
  echo "---- qvnrigd ----"
  cat "$RIGD_DIR/rigd.err" 2>/dev/null
  echo "---- qvnsim ($(readlink "$RIGD_DIR/com1" 2>/dev/null); $(wc -l <"$RIGD_DIR/sim.log" 2>/dev/null) log lines, the last 20) ----"
  tail -n 20 "$RIGD_DIR/sim.log" 2>/dev/null
  cat "$RIGD_DIR/sim.out" 2>/dev/null
  exit 1
}

rigd_poll() {
  local secs="$1"
  shift
  local tries=$((secs * 10 * ${QVN_E2E_SLOW:-1}))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

command -v rigctl >/dev/null 2>&1 || rigd_skip "rigctl is not installed (libhamlib-utils)"
[ -n "${QVN_BIN:-}" ] || rigd_fail "QVN_BIN is not set (the build's bin folder)"
for p in qvnsim qvnrigd; do [ -x "$QVN_BIN/$p" ] || rigd_fail "program $p is not built"; done

rigd_start_sim() {
  "$QVN_BIN/qvnsim" --pty "$RIGD_DIR/com1" --log "$RIGD_DIR/sim.log" "$@" \
    >"$RIGD_DIR/sim.out" 2>&1 &
  RIGD_PIDS+=($!)
  rigd_poll 10 test -e "$RIGD_DIR/com1" || rigd_fail "qvnsim did not open its pty: $(cat "$RIGD_DIR/sim.out")"
}

rigd_listening() { grep -q 'in ascolto su' "$RIGD_DIR/rigd.err" 2>/dev/null; }

rigd_start() {
  "$QVN_BIN/qvnrigd" --device "$RIGD_DIR/com1" --port 0 "$@" 2>"$RIGD_DIR/rigd.err" &
  RIGD_PID=$!
  RIGD_PIDS+=($RIGD_PID)
  rigd_poll 20 rigd_listening || rigd_fail "qvnrigd did not start listening"
  RIGD_PORT="$(sed -n 's/.*in ascolto su 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$RIGD_DIR/rigd.err")"
  [ -n "$RIGD_PORT" ] || rigd_fail "no port in qvnrigd's start line"
}

# The cache off, so every command reaches qvnrigd.
rigd_rigctl() { rigctl -m 2 -r "127.0.0.1:$RIGD_PORT" -C cache_timeout=0 "$@"; }

rigd_commands() {
  grep -oE ' [RT][0-9]{4}\.[0-9]{3}\.[0-9][ACNWLU]\\r$' "$RIGD_DIR/sim.log" | tr -d ' ' | sed 's/\\r$//'
}
rigd_last_command_is() { [ "$(rigd_commands | tail -n 1)" = "$1" ]; }
rigd_log_has() { grep -qF -- "$1" "$RIGD_DIR/rigd.err"; }
