#!/usr/bin/env bash
# A new user's first steps on a fresh clone of this checkout's HEAD, in an 80 x 25 tmux pane:
# ./run.sh builds and starts qvnmain (its progress line never going back), a second ./run.sh
# shows no progress line at all, the README's simulator example runs as written, and
# `cmake --install build --prefix DIR` puts all nine programs in DIR/bin, with a QVN.EDT that
# makes File > Edit start the operator's editor in a folder that has none.
#   scripts/check-fresh-clone.sh     (CI runs it; CMAKE_BUILD_PARALLEL_LEVEL limits the jobs)
# Everything happens in one scratch folder, removed at the end.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/tests/e2e/lib.sh"
export QVN_BIN=unused  # lib.sh's programs are the clone's, named by path below
e2e_start
clone="$E2E_DIR/quorvan"
git clone -q "$top" "$clone" || e2e_fail "git clone failed"
e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat >>'$E2E_DIR/pane.log'"
pane_log_size() { stat -c %s "$E2E_DIR/pane.log" 2>/dev/null || echo 0; }
ended() { grep -qF "run.sh ended: $1" "$E2E_DIR/pane.log"; }
# The main menu is up, then FINE ends qvnmain and run.sh with it.
menu_then_fine() {
  e2e_wait_row 25 "ENTER per attivare l'opzione." "$1" || e2e_fail "$2: qvnmain's menu did not show"
  e2e_keys Up Enter
  e2e_poll 20 ended "$3" || e2e_fail "$2: FINE did not end run.sh with status 0"
}

e2e_run "cd '$clone' && ./run.sh; echo \"run.sh ended: \$?\" first"
menu_then_fine 1200 "first run" "0 first"
percents="$(tr '\r' '\n' <"$E2E_DIR/pane.log" | sed -n 's/^Building the suite\.\.\. *\([0-9]*\)%.*/\1/p')"
[ -n "$percents" ] || e2e_fail "the first run showed no progress line"
sort -n -c <<<"$percents" 2>/dev/null || e2e_fail "the progress line went back: $(tr '\n' ' ' <<<"$percents")"

before="$(pane_log_size)"
e2e_run "clear; ./run.sh; echo \"run.sh ended: \$?\" second"
menu_then_fine 120 "second run" "0 second"
tail -c +"$((before + 1))" "$E2E_DIR/pane.log" | grep -qF "Building the suite" &&
  e2e_fail "the second run, with nothing to build, showed a progress line"

# The README's simulator example, with its pty in the scratch folder: qvnmain starts in
# qvn-data/ and leaves the checkout clean.
rx="$E2E_DIR/qvn-rx"
"$clone/build/bin/qvnsim" --pty "$rx" --log "$rx.log" >"$E2E_DIR/sim.out" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; e2e_cleanup' EXIT
e2e_poll 10 test -e "$rx" || e2e_fail "qvnsim made no pty at $rx"
e2e_run "clear; QVN_COM1='$rx' ./run.sh; echo \"run.sh ended: \$?\" sim"
e2e_wait_row 25 "ENTER per attivare l'opzione." 60 || e2e_fail "simulator run: no menu"
e2e_keys Down Down Down Enter
e2e_wait_row 7 "Manuale" || e2e_fail "simulator run: Sintonia did not open"
e2e_keys Down Enter
e2e_wait_row 13 "SEGNALE" || e2e_fail "simulator run: the meter did not start"
e2e_keys Escape
menu_then_fine 20 "simulator run" "0 sim"
[ -s "$rx.log" ] || e2e_fail "qvnsim heard nothing from qvnmain"
dirty="$(git -C "$clone" status --porcelain --ignored=no)"
[ -z "$dirty" ] || e2e_fail "the runs left files in the checkout: $dirty"

prefix="$E2E_DIR/prefix"
cmake --install "$clone/build" --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 ||
  { cat "$E2E_DIR/install.log"; e2e_fail "cmake --install failed"; }
missing=""
for p in qvnmain qvngen qvnanl qvnhlp TINTSET qvnnum qvndb qvnsim qvnrigd; do
  [ -x "$prefix/bin/$p" ] || missing="$missing $p"
done
[ -z "$missing" ] || e2e_fail "not installed in $prefix/bin:$missing"

# File > Edit on a first run in a folder without QVN.EDT: the installed one starts $VISUAL.
mkdir "$E2E_DIR/empty"
printf '#!/bin/sh\npwd >"%s"\n' "$E2E_DIR/edited" >"$E2E_DIR/editor"
chmod +x "$E2E_DIR/editor"
e2e_run "clear; cd '$E2E_DIR/empty' && VISUAL='$E2E_DIR/editor' '$prefix/bin/qvngen' E; echo \"qvngen ended: \$?\""
e2e_wait_for "qvngen ended: 0" 20 || e2e_fail "qvngen E did not end"
[ "$(cat "$E2E_DIR/edited" 2>/dev/null)" = "$E2E_DIR/empty" ] ||
  e2e_fail "File > Edit did not start \$VISUAL in the working folder"
echo "fresh clone checked: run.sh twice, the simulator example, nine programs installed, File > Edit"
e2e_pass
