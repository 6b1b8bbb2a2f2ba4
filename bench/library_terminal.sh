#!/bin/bash
# The library's commands as the operator meets them: the real qvngen in an 80 x 25 tmux pane
# (tests/e2e/lib.sh), each timed from the key that starts it until its result is on the screen,
# beside a baseline typed in the same pane and timed the same way. Medians of RUNS runs, with
# the ratio of the medians:
#   viewer End on a file of VIEW_RECORDS records: End in qvngen VA until the last record shows,
#     against G in a running less; and from the command line, qvngen VA (Enter, End) against
#     less +G, until the last record shows;
#   ORDINA on RECORDS records: Enter at the picker until the shell is back, against
#     LC_ALL=C sort of the same file into another (ORDINA also syncs the sorted copy to disk);
#   RICERCA on the same database, for a text on a few records, on most and on all: Enter after
#     the text until the viewer shows the first page of the result, against grep -F of the
#     text into a file.
# The screen is read as fast as tmux answers (about a millisecond a look), for both sides alike.
#
#   bench/library_terminal.sh [-n RUNS (default 5)] [RECORDS (default 1000000)] [VIEW_RECORDS (default 3000000)]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
: "${QVN_BIN:=$here/../build/bin}"
export QVN_BIN
runs=5
while getopts "n:" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    *) echo "usage: $0 [-n RUNS] [RECORDS] [VIEW_RECORDS]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
records="${1:-1000000}" view_records="${2:-3000000}"
command -v less >/dev/null || { echo "less is not installed"; exit 1; }
# No preprocessor or options of the caller's: less as it comes.
unset LESS LESSOPEN LESSCLOSE
. "$here/../tests/e2e/lib.sh"
e2e_start
qvngen="$(printf '%q' "$(e2e_program qvngen)")"

# A database of N records in random order, as the entry form writes them; the first and the
# last record's comments are marked so their page can be seen.
make_db() {  # FILE N
  awk -v n="$2" 'BEGIN {
    srand(20320000); split("PONTE AEREO MARINA POLIZIA TAXI METEO BEACON CB", w, " ")
    printf "0\r\n"
    for (i = 1; i <= n; i++) {
      c = w[int(rand() * 8) + 1] " " int(rand() * 100000)
      if (i == 1) c = "PRIMO RECORD"
      if (i == n) c = "ULTIMO RECORD"
      printf "%s%04d.%03d.%d%s  %-59s\r\n", substr("RT", int(rand() * 2) + 1, 1), int(rand() * 2033),
        int(rand() * 1000), int(rand() * 10), substr("ACNWLU", int(rand() * 6) + 1, 1), c
    }
  }' >"$1"
}
mkdir -p "$E2E_DIR/lib" "$E2E_DIR/view"
# The colours where qvngen looks for them first (without them it says so and waits a second).
cp "$here/../data/qvn.CFG" "$E2E_DIR/lib/"
cp "$here/../data/qvn.CFG" "$E2E_DIR/view/"
make_db "$E2E_DIR/lib/orig.txt" "$records"
make_db "$E2E_DIR/view/view.txt" "$view_records"
cat "$E2E_DIR/lib/orig.txt" "$E2E_DIR/view/view.txt" >/dev/null  # both in the page cache

# Microseconds now.
now() { echo "${EPOCHREALTIME/./}"; }
# Waits until TEXT shows (60 s at most); prints the microseconds since START.
shown_after() {  # START TEXT
  local screen deadline=$(($(now) + 60000000))
  while :; do
    screen="$(e2e_screen)"
    [[ "$screen" == *"$2"* ]] && break
    [ "$(now)" -lt "$deadline" ] || e2e_fail "\"$2\" did not show"
  done
  echo $(($(now) - $1))
}
gone() { while [[ "$(e2e_screen)" == *"$1"* ]]; do :; done; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
report() {  # WHAT OURS_FILE BASE_NAME BASE_FILE GOAL ("-": none)
  local a b
  a="$(median <"$2")" b="$(median <"$4")"
  awk -v w="$1" -v a="$a" -v b="$b" -v n="$3" -v g="$5" 'BEGIN {
    printf "%-34s %9.1f ms   %-16s %9.1f ms   ratio %6.2f (%s)\n", w, a / 1000, n, b / 1000, a / b,
      g == "-" ? "no goal: the picker is in it" : "goal <= " g }'
}
out="$E2E_DIR/times"
mkdir -p "$out"
fin=0
# Types CMD at the shell with a mark echoed after it, and waits for that mark.
shell_run() {  # CMD
  fin=$((fin + 1))
  e2e_run "clear; $1; echo FINE-$fin"
  shown_after "$(now)" "FINE-$fin" >/dev/null
}

printf 'qvngen in an 80 x 25 tmux pane, median of %d runs: %d records (%s MB); the viewer on %d (%s MB)\n' \
  "$runs" "$records" "$(($(stat -c %s "$E2E_DIR/lib/orig.txt") >> 20))" "$view_records" \
  "$(($(stat -c %s "$E2E_DIR/view/view.txt") >> 20))"

# Viewer: the End key, and the whole command.
e2e_run "cd view"
for ((i = 0; i < runs; i++)); do
  e2e_run "clear; $qvngen VA"
  e2e_wait_for "view.txt" 20 || e2e_fail "no picker"
  e2e_keys Right Enter
  e2e_wait_for "PRIMO RECORD" 20 || e2e_fail "no first page"
  e2e_wait_for "<Esc> to exit" 20 || e2e_fail "no first page"
  t=$(now)
  e2e_keys End
  shown_after "$t" "ULTIMO RECORD" >>"$out/end"
  e2e_keys Escape
  e2e_wait_shell 20 || e2e_fail "qvngen did not end"

  e2e_run "clear; less -S view.txt"
  e2e_wait_for "PRIMO RECORD" 20 || e2e_fail "less shows nothing"
  t=$(now)
  e2e_keys G
  shown_after "$t" "ULTIMO RECORD" >>"$out/less_g"
  e2e_keys q
  e2e_wait_shell 20 || e2e_fail "less did not end"

  e2e_type "clear; $qvngen VA"
  t=$(now)
  e2e_keys Enter
  shown_after "$t" "view.txt" >/dev/null
  e2e_keys Right Enter
  shown_after "$t" "<Esc> to exit" >/dev/null
  e2e_keys End
  shown_after "$t" "ULTIMO RECORD" >>"$out/command"
  e2e_keys Escape
  e2e_wait_shell 20 || e2e_fail "qvngen did not end"

  e2e_type "clear; less -S +G view.txt"
  t=$(now)
  e2e_keys Enter
  shown_after "$t" "ULTIMO RECORD" >>"$out/less_cmd"
  e2e_keys q
  e2e_wait_shell 20 || e2e_fail "less did not end"
done
e2e_run "cd ../lib"

# ORDINA: a fresh unsorted copy for each run, for both; the two results must be the same.
for ((i = 0; i < runs; i++)); do
  shell_run "cp orig.txt radio.db"
  e2e_run "clear; $qvngen O; echo FINE-O$i"
  e2e_wait_for "Seleziona il Data_Base" 20 || e2e_fail "no picker"
  t=$(now)
  e2e_keys Enter
  shown_after "$t" "FINE-O$i" >>"$out/ordina"
  shell_run "mv radio.db ordina.txt; cp orig.txt radio.db"
  e2e_type "clear; LC_ALL=C sort radio.db -o sorted.txt; echo FINE-S$i"
  t=$(now)
  e2e_keys Enter
  shown_after "$t" "FINE-S$i" >>"$out/sort"
  cmp -s "$E2E_DIR/lib/ordina.txt" "$E2E_DIR/lib/sorted.txt" || e2e_fail "ORDINA and sort disagree"
done

# RICERCA: one qvngen R, one text after the other; Esc leaves each result.
shell_run "cp orig.txt radio.db"
texts=("PONTE 4242" "0" ".")
for ((k = 0; k < ${#texts[@]}; k++)); do
  : >"$out/ricerca$k"
  : >"$out/grep$k"
done
e2e_run "clear; $qvngen R"
e2e_wait_for "Seleziona il Data_Base" 20 || e2e_fail "no picker"
e2e_keys Enter
for ((i = 0; i < runs; i++)); do
  for ((k = 0; k < ${#texts[@]}; k++)); do
    e2e_wait_for "Inserisci la stringa da ricercare" 20 || e2e_fail "no search prompt"
    e2e_type "${texts[k]}"
    t=$(now)
    e2e_keys Enter
    shown_after "$t" "<Esc> to exit" >>"$out/ricerca$k"
    e2e_keys Escape
    gone "<Esc> to exit"
  done
done
e2e_keys Escape
e2e_wait_shell 20 || e2e_fail "qvngen did not end"
for ((i = 0; i < runs; i++)); do
  for ((k = 0; k < ${#texts[@]}; k++)); do
    e2e_type "clear; grep -F '${texts[k]}' radio.db >found.txt; echo FINE-G$i-$k"
    t=$(now)
    e2e_keys Enter
    shown_after "$t" "FINE-G$i-$k" >>"$out/grep$k"
  done
done

report "viewer End, $((view_records / 1000))k records" "$out/end" "less G" "$out/less_g" 2
report "viewer command to End, $((view_records / 1000))k" "$out/command" "less +G" "$out/less_cmd" -
report "ORDINA, $((records / 1000))k records" "$out/ordina" "LC_ALL=C sort" "$out/sort" 1.5
for ((k = 0; k < ${#texts[@]}; k++)); do
  hits=$(grep -cF -- "${texts[k]}" "$E2E_DIR/lib/orig.txt")
  report "RICERCA \"${texts[k]}\" ($hits lines)" "$out/ricerca$k" "grep -F" "$out/grep$k" 1
done
