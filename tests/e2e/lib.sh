# Real-terminal tests: a program runs in a detached 80 x 25 tmux pane and is watched from
# outside. Source this file from a tests/e2e/*_test.sh script (bash); CTest runs every such
# script with QVN_BIN set to the build's bin folder. Exit status 77 means skipped.
#
# Each test gets a fresh scratch folder $E2E_DIR (a folder that cannot be made fails the
# test); e2e_start adds a private tmux server (socket qvn-<pid>) and a shell in a pane of
# 80 x 25 cells with the prompt "$ ", in that folder. When the script ends, whatever the
# outcome, the tmux server goes, then every program started in the background (the last
# started first, each gone before the next), then the folder.
#
# Rows and columns are counted from 1, as on the suite's screens.
#
#   e2e_scratch                make $E2E_DIR alone, for a test without a terminal
#   e2e_start                  e2e_scratch, then the server and the shell pane (skips when
#                              tmux is missing)
#   e2e_program NAME           path of a built program in $QVN_BIN; fails when it is not there
#   e2e_type TEXT              type TEXT literally (no Enter)
#   e2e_run CMD                type CMD and Enter at the shell prompt
#   e2e_keys KEY...            send tmux key names: Enter Escape Up Down Left Right F1 C-c ...
#   e2e_screen                 print the whole pane (25 lines)
#   e2e_row N                  print row N of the pane
#   e2e_cursor                 print the cursor position as "X Y"
#   e2e_wait_for TEXT [SECS]   wait until TEXT shows anywhere in the pane (default 10 s)
#   e2e_wait_row N TEXT [SECS] wait until row N contains TEXT
#   e2e_wait_gone TEXT [SECS]  wait until TEXT no longer shows anywhere in the pane
#   e2e_wait_shell [SECS]      wait until the program in the pane has ended (the shell is back)
#   e2e_wait_still [SECS]      wait until the pane and the cursor have not changed for half a
#                              second (a screen painted whole, to be kept for comparison)
#   e2e_program_pid            pid of the program running in the pane (empty when none)
#   e2e_expect_row N TEXT      fail unless row N contains TEXT
#   e2e_expect_row_starts N TEXT  fail unless row N starts with TEXT
#   e2e_expect_cursor X Y      fail unless the cursor is at column X, row Y
#                              (the three expectations wait as e2e_wait_row does before they
#                              fail: tmux may show a screen half painted)
#   e2e_expect_sane_terminal   clear the pane, run "stty -a" and fail unless the line
#                              discipline is back to shell modes (icanon, echo, icrnl, opost)
#   e2e_resize COLS ROWS       resize the pane's window
#   e2e_fail MESSAGE           print MESSAGE, the pane, what e2e_fail_details prints (a test
#                              may define it) and the end of qvnsim's log; end as failed
#   e2e_skip MESSAGE           end the test as skipped
#   e2e_pass                   end the test as passed
#
# Steps through qvnmain's screens that several tests share:
#   e2e_qvnmain_delay MS       from the main menu, Parametri > Ritardo MS, back to the menu
#   e2e_qvnmain_range_forms MODE MHZ1 REST1 MHZ2 KHZ2 UNIT STEP
#                              the F1, F2 and step forms of a range scan, from the F1 form on
#                              (REST1: kHz, hundreds digit and attenuator letter, e.g. 5000N)
#   e2e_qvnmain_manual MODE MHZ REST UNIT STEP
#                              from the main menu, Sintonia > Manuale with the F1 and step
#                              forms (REST as for the range forms), until manual tuning runs
#   e2e_qvnmain_monitor_single MODE FREQ DELAY
#                              from the main menu, Monitorizza > Singola Frequenza past the
#                              warning, the frequency form (FREQ: MHz, kHz, hundreds digit and
#                              attenuator letter, e.g. 01455000N) and the ON/OFF delay form
#
# Programs in the background and qvnsim:
#   e2e_background CMD...      run CMD in the background, ended when the test ends; its pid
#                              in $E2E_LAST_PID
#   e2e_qvnsim_pty ARG...      start qvnsim on the pty $E2E_DIR/com1 with ARG..., logging to
#                              $E2E_DIR/sim.log (its output in $E2E_DIR/sim.out, its pid in
#                              $E2E_SIM_PID); waits until the pty is there
#   e2e_sim_messages           the messages qvnsim got, each up to its CR, one a line
#   e2e_sim_commands           the command strings among them ("T0145.500.0N")
#   e2e_sim_last_command_is CS true when the last command string qvnsim got is CS
#
# Waits are timeouts for slow machines, never measurements: no test asserts a time.
# QVN_E2E_SLOW (a whole number, default 1) stretches every timeout, for slow builds such as
# the sanitizer one.

set -u

# Sourced once, whoever sources it first.
[ -n "${E2E_LIB_LOADED:-}" ] && return 0
E2E_LIB_LOADED=1

E2E_SOCKET="qvn-$$"
E2E_SESSION="e2e"
E2E_DIR=""
E2E_SHELL_NAME="bash"
E2E_PIDS=()
E2E_LAST_PID=""
E2E_SIM_PID=""

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# No client is left to reopen qvnsim's link once qvnsim has removed it.
e2e_cleanup() {
  local i pid
  e2e_tmux kill-server >/dev/null 2>&1 || true
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${E2E_PIDS[i]}"
    # A stopped one takes its TERM only once continued. One that runs gets no CONT: that would
    # cancel the stop a sanitizer build's leak check sends itself as the program ends, and the
    # check would wait for it for ever.
    case "$(ps -o stat= -p "$pid" 2>/dev/null)" in
      T*) kill "$pid" 2>/dev/null; kill -CONT "$pid" 2>/dev/null ;;
      *) kill "$pid" 2>/dev/null ;;
    esac
    wait "$pid" 2>/dev/null
  done
  if [ -n "$E2E_DIR" ] && [ -d "$E2E_DIR" ]; then rm -rf "$E2E_DIR"; fi
}

e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

e2e_pass() {
  echo "PASS"
  exit 0
}

e2e_fail() {
  echo "FAIL: $*"
  if e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
    echo "---- pane (cursor $(e2e_cursor)) ----"
    e2e_screen | awk '{ printf "%2d|%s\n", NR, $0 }'
    echo "-------------------------------"
  fi
  if declare -F e2e_fail_details >/dev/null; then e2e_fail_details; fi
  if [ -n "$E2E_SIM_PID" ]; then
    echo "---- qvnsim ($(readlink "$E2E_DIR/com1" 2>/dev/null); $(wc -l <"$E2E_DIR/sim.log" 2>/dev/null) log lines, the last 20) ----"
    tail -n 20 "$E2E_DIR/sim.log" 2>/dev/null
    cat "$E2E_DIR/sim.out" 2>/dev/null
  fi
  exit 1
}

e2e_scratch() {
  [ -n "$E2E_DIR" ] && return 0
  E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/qvn-e2e.XXXXXX")" || {
    E2E_DIR=""
    e2e_fail "no scratch folder under ${TMPDIR:-/tmp}"
  }
  trap e2e_cleanup EXIT
}

e2e_start() {
  command -v tmux >/dev/null 2>&1 || e2e_skip "tmux is not installed"
  command -v bash >/dev/null 2>&1 || e2e_skip "bash is not installed"
  [ -n "${QVN_BIN:-}" ] || e2e_fail "QVN_BIN is not set (the build's bin folder)"
  e2e_scratch
  # A plain shell: no rc files, a short prompt, no history, a UTF-8 locale.
  e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$E2E_DIR" \
    "env -u TMUX LC_ALL=C.UTF-8 PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile" ||
    e2e_fail "tmux could not start a session"
  e2e_tmux set-option -g -t "$E2E_SESSION" status off >/dev/null
  e2e_tmux set-window-option -t "$E2E_SESSION" window-size manual >/dev/null 2>&1 || true
  e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25 >/dev/null 2>&1 || true
  e2e_wait_for '$' 10 || e2e_fail "the shell prompt did not show"
}

e2e_program() {
  local p="$QVN_BIN/$1"
  [ -x "$p" ] || e2e_fail "program $1 is not built ($p)"
  printf '%s\n' "$p"
}

e2e_type() { e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"; }

e2e_run() {
  e2e_type "$1"
  e2e_tmux send-keys -t "$E2E_SESSION" Enter
}

e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

e2e_row() { e2e_screen | sed -n "${1}p"; }

e2e_cursor() {
  local xy
  xy="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_x} #{cursor_y}')"
  set -- $xy
  echo "$(($1 + 1)) $(($2 + 1))"
}

# e2e_poll SECS COMMAND...: runs COMMAND every 0.1 s until it succeeds or SECS (times
# QVN_E2E_SLOW) have passed.
e2e_poll() {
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

e2e_has_text() { e2e_screen | grep -qF -- "$1"; }
e2e_row_has() { e2e_row "$1" | grep -qF -- "$2"; }

e2e_wait_for() { e2e_poll "${2:-10}" e2e_has_text "$1"; }
e2e_lacks_text() { ! e2e_has_text "$1"; }
e2e_wait_gone() { e2e_poll "${2:-10}" e2e_lacks_text "$1"; }
e2e_wait_row() { e2e_poll "${3:-10}" e2e_row_has "$1" "$2"; }

e2e_wait_still() {
  local tries=$((${1:-10} * 10 * ${QVN_E2E_SLOW:-1})) same=0 last="" now
  while [ "$tries" -gt 0 ]; do
    now="$(e2e_cursor)|$(e2e_screen)"
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 5 ] && return 0
    else
      same=0
      last="$now"
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

e2e_shell_is_back() {
  [ "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_current_command}')" = "$E2E_SHELL_NAME" ]
}

e2e_wait_shell() { e2e_poll "${1:-10}" e2e_shell_is_back; }

e2e_program_pid() {
  local shell
  shell="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"
  ps -o pid= --ppid "$shell" 2>/dev/null | head -n 1 | tr -d ' '
}

e2e_expect_row() {
  e2e_wait_row "$1" "$2" || e2e_fail "row $1 does not contain \"$2\": \"$(e2e_row "$1")\""
}

e2e_row_starts() {
  local row
  row="$(e2e_row "$1")"
  case "$row" in
    "$2"*) return 0 ;;
  esac
  return 1
}

e2e_expect_row_starts() {
  e2e_poll 10 e2e_row_starts "$1" "$2" ||
    e2e_fail "row $1 does not start with \"$2\": \"$(e2e_row "$1")\""
}

e2e_cursor_at() { [ "$(e2e_cursor)" = "$1 $2" ]; }

e2e_expect_cursor() {
  e2e_poll 10 e2e_cursor_at "$1" "$2" || e2e_fail "cursor at ($(e2e_cursor)), expected ($1 $2)"
}

# The local modes come last in stty's listing, echo last of the words picked.
e2e_modes_shown() { e2e_screen | grep -F 'MODES: ' | grep -qE 'echo *$'; }

e2e_expect_sane_terminal() {
  # The marker is typed split in two, so only the command's output shows it whole.
  e2e_run "clear; printf 'MO%sS: ' DE; stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo|icrnl|opost|isig)' | tr '\\n' ' '; echo"
  e2e_poll 10 e2e_modes_shown || e2e_fail "stty -a did not answer"
  local modes m
  modes="$(e2e_screen | grep -F 'MODES: ' | head -n 1)"
  for m in icanon echo icrnl opost isig; do
    case " $modes " in
      *" $m "*) ;;
      *) e2e_fail "terminal not restored: \"$modes\" (wanted $m)" ;;
    esac
  done
}

e2e_resize() { e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2" >/dev/null; }

e2e_qvnmain_delay() {
  e2e_keys Down Down Down Down Enter
  e2e_wait_row 7 "║-> Porte   <-║" || e2e_fail "Parametri did not open"
  e2e_keys Down Enter
  e2e_wait_row 19 " Ritardo ....... " || e2e_fail "the delay form did not show"
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_row 21 " Dati corretti (S)/N " || e2e_fail "the delay form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "the delay form did not end"
}

e2e_qvnmain_range_forms() {
  e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "the F1 form did not show"
  e2e_type "$1"
  e2e_type "$2"
  e2e_keys Enter
  e2e_type "$3"
  e2e_wait_row 15 " Dati corretti (S)/N " || e2e_fail "the F1 form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 19 " MHz  (max 2032) " || e2e_fail "the F2 form did not show"
  e2e_type "$4"
  e2e_keys Enter
  e2e_type "$5"
  e2e_wait_row 22 " Dati corretti (S)/N " || e2e_fail "the F2 form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 8 " Step (K/H) ......... " || e2e_fail "the step form did not show"
  e2e_type "$6"
  e2e_type "$7"
  e2e_keys Enter
  e2e_wait_row 11 " Dati corretti (S)/N " || e2e_fail "the step form did not ask for confirmation"
  e2e_keys Enter
}

e2e_qvnmain_manual() {
  e2e_keys Down Down Down Enter
  e2e_wait_row 7 "║-> Manuale <-║" || e2e_fail "Sintonia did not open"
  e2e_keys Enter
  e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "the frequency form did not show"
  e2e_type "$1"
  e2e_type "$2"
  e2e_keys Enter
  e2e_type "$3"
  e2e_wait_row 15 " Dati corretti (S)/N " || e2e_fail "the frequency form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 8 " Step (K/H) ......... " || e2e_fail "the step form did not show"
  e2e_type "$4"
  e2e_type "$5"
  e2e_keys Enter
  e2e_wait_row 11 " Dati corretti (S)/N " || e2e_fail "the step form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_row 25 "ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra" ||
    e2e_fail "manual tuning did not start"
}

e2e_qvnmain_monitor_single() {
  e2e_keys Down Down Enter
  e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
  e2e_keys Enter
  e2e_wait_row 5 " ATTENZIONE sto per cancellare il file QVNTMP.TMP" || e2e_fail "the monitor gave no warning"
  e2e_keys Enter
  e2e_wait_row 9 " Modo  (ACNWLU)  " || e2e_fail "the monitor's form did not show"
  e2e_type "$1"
  e2e_type "$2"
  e2e_wait_row 15 " Dati corretti (S)/N " || e2e_fail "the monitor's form did not ask for confirmation"
  e2e_keys Enter
  e2e_wait_for "Ritardo ......." || e2e_fail "the delay form did not show"
  e2e_type "$3"
  e2e_keys Enter
  e2e_wait_for "Dati corretti (S)/N" || e2e_fail "the delay form did not ask for confirmation"
  e2e_keys Enter
}

e2e_background() {
  "$@" &
  E2E_LAST_PID=$!
  E2E_PIDS+=("$E2E_LAST_PID")
}

e2e_qvnsim_pty() {
  local qvnsim
  qvnsim="$(e2e_program qvnsim)"
  e2e_background "$qvnsim" --pty "$E2E_DIR/com1" --log "$E2E_DIR/sim.log" "$@" >"$E2E_DIR/sim.out" 2>&1
  E2E_SIM_PID=$E2E_LAST_PID
  e2e_poll 10 test -e "$E2E_DIR/com1" || e2e_fail "qvnsim did not open its pty: $(cat "$E2E_DIR/sim.out")"
}

# The log has "<ms> <text>" with CR written \r for a message, "<ms> > <byte>" for a reply.
e2e_sim_messages() { sed -n '/^[0-9]* > /d; s/^[0-9]* //; s/\\r$//p' "$E2E_DIR/sim.log" 2>/dev/null; }
e2e_sim_commands() { e2e_sim_messages | grep -xE '[RT][0-9]{4}\.[0-9]{3}\.[0-9][ACNWLU]'; }
e2e_sim_last_command_is() { [ "$(e2e_sim_commands | tail -n 1)" = "$1" ]; }
