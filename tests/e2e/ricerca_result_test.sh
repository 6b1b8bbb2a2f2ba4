#!/bin/bash
# RICERCA's result as the real qvngen makes it: while the viewer shows it, the folder holds no
# new name (the result is a file without one), so INT, TERM and HUP leave nothing behind; a
# "d$$$.txt" already there (here a link to a file in another folder) is left as it was.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

e2e_start
qvngen="$(e2e_program qvngen)"
cp "$(dirname "$0")/../../data/qvn.CFG" "$E2E_DIR/"
printf '0\r\nT0145.500.0N  PONTE R6\r\nR1234.567.8W  AEREO\r\n' >"$E2E_DIR/radio.db"
mkdir "$E2E_DIR/altrove"
printf 'non toccare\r\n' >"$E2E_DIR/altrove/segreto.txt"
ln -s altrove/segreto.txt "$E2E_DIR/d\$\$\$.txt"
listing() { (cd "$E2E_DIR" && ls -A | tr '\n' ' '); }
before="$(listing)"

for sig in INT TERM HUP; do
  e2e_run "clear; $(printf '%q' "$qvngen") R"
  e2e_wait_for "Seleziona il Data_Base" 20 || e2e_fail "no picker"
  e2e_keys Enter
  e2e_wait_for "Inserisci la stringa da ricercare" 20 || e2e_fail "no search prompt"
  e2e_type "PONTE"
  e2e_keys Enter
  e2e_wait_for "<Esc> to exit" 20 || e2e_fail "no viewer"
  e2e_wait_for "PONTE R6" 20 || e2e_fail "the matching line is not shown"
  [ "$(listing)" = "$before" ] || e2e_fail "a name appeared while the result is shown: $(listing)"
  if [ "$sig" = INT ]; then e2e_keys C-c; else kill -"$sig" "$(e2e_program_pid)"; fi
  e2e_wait_shell 20 || e2e_fail "SIG$sig did not end qvngen"
  [ "$(listing)" = "$before" ] || e2e_fail "SIG$sig left: $(listing)"
done
[ "$(readlink "$E2E_DIR/d\$\$\$.txt")" = altrove/segreto.txt ] || e2e_fail "the link was replaced"
[ "$(cat "$E2E_DIR/altrove/segreto.txt")" = $'non toccare\r' ] || e2e_fail "the link's file was written"
e2e_pass
