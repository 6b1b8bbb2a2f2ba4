# qvnrigd between the real programs: qvnsim on a pseudo-terminal, qvnrigd on that line and on
# a loopback port the system chooses, Debian's rigctl (libhamlib-utils) as the client. Source
# it from a tests/qvnrigd/*_test.sh script (bash); CTest sets QVN_BIN to the build's bin
# folder. Exit status 77 means skipped. Every process started here is killed at the end, and
# the scratch folder $RIGD_DIR removed.
#
#   rigd_start_sim [OPTION...]   qvnsim on $RIGD_DIR/com1, logging to $RIGD_DIR/sim.log
#   rigd_start [OPTION...]       qvnrigd on that pty (--port 0); sets RIGD_PORT
#   rigd_start_on DEV [OPTION...]  qvnrigd on the device DEV instead (--port 0); sets RIGD_PORT
#   rigd_start_rigctld           Debian's rigctld -m 1 (the dummy rig) on a free port of a
#                                loopback address of its own; sets RIGCTLD_ADDR and RIGCTLD_PID
#   rigd_stop_of PID SIGNAL      sends SIGNAL, waits; fails unless status 0 and "fermato"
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
  local i pid
  for ((i = ${#RIGD_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${RIGD_PIDS[i]}"
    # A stopped one takes its TERM only once continued. One that runs gets no CONT: that would
    # cancel the stop a sanitizer build's leak check sends itself as the program ends, and the
    # check would wait for it for ever.
    case "$(ps -o stat= -p "$pid" 2>/dev/null)" in
      T*) kill "$pid" 2>/dev/null; kill -CONT "$pid" 2>/dev/null ;;
      *) kill "$pid" 2>/dev/null ;;
    esac
    wait "$pid" 2>/dev/null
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

rigd_start() { rigd_start_on "$RIGD_DIR/com1" "$@"; }

rigd_start_on() {
  local dev="$1"
  shift
  : >"$RIGD_DIR/rigd.err"
  "$QVN_BIN/qvnrigd" --device "$dev" --port 0 "$@" 2>"$RIGD_DIR/rigd.err" &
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

# The kernel's table of TCP sockets has ADDR:PORT (hex, as /proc/net/tcp writes it) listening.
rigd_listening_at() { awk -v want="$1" '$2 == want && $4 == "0A" {found = 1} END {exit !found}' /proc/net/tcp; }

rigd_start_rigctld() {
  command -v rigctld >/dev/null 2>&1 || rigd_skip "rigctld is not installed (libhamlib-utils)"
  local attempt a b c port hex
  for attempt in 1 2 3 4 5; do
    a=$((RANDOM % 256)) b=$((RANDOM % 256)) c=$((RANDOM % 254 + 1)) port=$((RANDOM % 20000 + 30000))
    hex="$(printf '%02X%02X%02X7F:%04X' "$c" "$b" "$a" "$port")"
    rigctld -m 1 -T "127.$a.$b.$c" -t "$port" >/dev/null 2>&1 &
    RIGCTLD_PID=$!
    RIGD_PIDS+=($RIGCTLD_PID)
    if rigd_poll 20 rigd_listening_at "$hex"; then
      RIGCTLD_ADDR="127.$a.$b.$c:$port"
      return 0
    fi
    kill "$RIGCTLD_PID" 2>/dev/null
  done
  rigd_fail "rigctld did not start listening"
}

rigd_stop_of() {
  kill "-$2" "$1"
  wait "$1"
  local status=$?
  [ $status -eq 0 ] || rigd_fail "qvnrigd ended with status $status on $2"
  rigd_log_has "qvnrigd: fermato" || rigd_fail "no stop line in the log after $2"
}
