#!/bin/bash
# A frequency list travels through the whole suite as a radio hobbyist would take it: a CHIRP
# CSV (BOM, comments, an empty slot, a 6.25 kHz channel the receiver cannot tune) imported
# with qvndb and checked; qvnmain > Data_Base > Visualizza shows it through qvngen; the
# database scan against qvnsim on a pty stops on the active channels only, M tunes by hand
# from a hit and R stores it in QVNTMP.DB; qvndb log2csv turns that into CSV, and the list
# goes back out to CHIRP unchanged. Guards against the programs disagreeing on a file.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the pane's rows are cut by characters

e2e_start
qvnmain="$(e2e_program qvnmain)"
qvndb="$(e2e_program qvndb)"
cp "$(dirname "$0")/../../data/qvn.CFG" "$E2E_DIR/"

# The stations of the list, always on; nothing at 145.350.
printf '124.6750 A 8000 J\n145.5000 N 12000 N\n' >"$E2E_DIR/plan.txt"
e2e_qvnsim_pty --band "$E2E_DIR/plan.txt"
cd "$E2E_DIR" || e2e_fail "no working folder"

# 1. CHIRP CSV -> database. Line 6 (145.00625) and line 7 (an empty slot) are reported and
# skipped.
printf '\xef\xbb\xbf# 2 m e banda aerea\r\n'\
'Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n'\
'0,TWR,124.675000,,0.000000,,88.5,88.5,023,NN,AM,25.00,,Torre Linate,,,,\r\n'\
'# ripetitori\r\n'\
'1,QUIET,145.350000,,0.000000,,88.5,88.5,023,NN,FM,12.50,,Nessuno qui,,,,\r\n'\
'2,PMR,145.006250,,0.000000,,88.5,88.5,023,NN,FM,6.25,,Fuori passo,,,,\r\n'\
'3,EMPTY,0.000000,,0.000000,,88.5,88.5,023,NN,FM,5.00,,,,,,\r\n'\
'4,S20,145.500000,,0.000000,,88.5,88.5,023,NN,NFM,12.50,,"Simplex, chiamata",,,,\r\n' >chirp.csv
"$qvndb" import chirp.csv lista.db 2>import.err
rc=$?
[ "$rc" = 1 ] || e2e_fail "qvndb import gave $rc for a list with a skipped row: $(cat import.err)"
grep -q '^chirp.csv:6: ' import.err || e2e_fail "the 6.25 kHz row was not reported: $(cat import.err)"
grep -q '^chirp.csv:7: nessuna frequenza' import.err || e2e_fail "the empty slot was not reported: $(cat import.err)"
[ "$(grep -c '^chirp.csv:' import.err)" = 2 ] || e2e_fail "other rows reported: $(cat import.err)"
rec() { printf '%-73s\r\n' "$1"; }
{ printf '0\r\n'; rec "T0124.675.0A  TWR Torre Linate"; rec "T0145.350.0N  QUIET Nessuno qui"
  rec "T0145.500.0N  S20 Simplex, chiamata"; } >lista.ref
cmp -s lista.db lista.ref || e2e_fail "lista.db is not the expected database: $(cat -A lista.db)"
check="$("$qvndb" check lista.db 2>&1)" || e2e_fail "qvndb check finds problems: $check"

e2e_run "clear; QVN_COM1=$E2E_DIR/com1 $qvnmain"
e2e_wait_row 25 "ENTER per attivare l'opzione." || e2e_fail "qvnmain did not show its main menu"

# 2. Data_Base > Visualizza: qvngen's picker offers lista.db, its viewer shows every line.
e2e_keys Down Enter
e2e_wait_row 7 "║-> Inserisci  <-║" || e2e_fail "Data_Base did not open"
e2e_keys Down Down Down Down Enter
e2e_wait_row 5 "Seleziona il Data_Base da VISUALIZZARE" 20 || e2e_fail "qvngen V did not start"
e2e_wait_row 12 " lista.db " || e2e_fail "the picker does not offer lista.db"
e2e_keys Enter
e2e_wait_row 1 " lista.db " 20 || e2e_fail "the viewer did not open lista.db"
e2e_expect_row_starts 2 "│0 "
e2e_expect_row_starts 3 "│T0124.675.0A  TWR Torre Linate "
e2e_expect_row_starts 4 "│T0145.350.0N  QUIET Nessuno qui "
e2e_expect_row_starts 5 "│T0145.500.0N  S20 Simplex, chiamata "
e2e_expect_row_starts 6 "│   "
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." 20 || e2e_fail "qvnmain did not come back after the viewer"

# 3. Monitorizza > Scansione automatica Data_Base on lista.db.
e2e_keys Down Down Enter
e2e_wait_row 7 "-> Singola Frequenza" || e2e_fail "Monitorizza did not open"
e2e_keys Down Down Down Down Enter
e2e_wait_for " Inserisci il nome del file da scandire ... " || e2e_fail "the scan did not ask for a name"
e2e_type "lista.db"
e2e_keys Enter
hit_prompt="ESC termina,  ENTER continua,  M manuale"
e2e_wait_row 1 " LOOP n.1 " 30 || e2e_fail "the scan did not start"
e2e_wait_row 25 "$hit_prompt" 30 || e2e_fail "the scan did not stop on the air-band station"
e2e_expect_row_starts 10 "║T0124.675.0A  TWR Torre Linate "

# M: step K 25, then manual tuning from the hit; R stores the frequency in QVNTMP.DB.
e2e_keys M
e2e_wait_row 8 " Step (K/H) ......... " || e2e_fail "M did not ask for the step"
e2e_type "K"
e2e_wait_row 9 " (1 .. 999) ......... " || e2e_fail "the step form did not ask for kHz"
e2e_type "25"
e2e_keys Enter
e2e_wait_row 11 " Dati corretti (S)/N " || e2e_fail "the step form did not ask for confirmation"
e2e_keys Enter
e2e_wait_row 25 "A attenuatore, R registra" 20 || e2e_fail "manual tuning did not start from the hit"
e2e_wait_row 14 " Step ......... 25 KHz" || e2e_fail "manual tuning did not show its step"
e2e_expect_row 12 " Attenuatore .. OFF"
e2e_expect_row 13 " Modo ......... AM"
e2e_keys R
stored() { [ -f QVNTMP.DB ] && [ "$(wc -l <QVNTMP.DB)" -ge 1 ]; }
e2e_poll 20 stored || e2e_fail "R stored nothing in QVNTMP.DB"
e2e_wait_gone "Sto salvando" 20 || e2e_fail "the storing notice stayed"
e2e_keys Escape
e2e_wait_row 25 "$hit_prompt" 20 || e2e_fail "ESC in manual tuning did not bring back the hit prompt"
e2e_expect_row_starts 10 "║T0124.675.0A  TWR Torre Linate "

# ENTER goes on: 145.350 has nothing, so the next stop is 145.500, then the next pass.
e2e_keys Enter
e2e_wait_row 10 "T0145.500.0N  S20 Simplex, chiamata" 30 || e2e_fail "the scan did not reach 145.500"
# The record shows on row 10 while it is scanned too: a stop is a screen that stays still.
e2e_wait_still 20 || e2e_fail "the scan did not stop"
e2e_expect_row_starts 10 "║T0145.500.0N  S20 Simplex, chiamata"
e2e_expect_row 25 "$hit_prompt"
e2e_expect_row 1 " LOOP n.1 "
e2e_keys Enter
e2e_wait_row 1 " LOOP n.2 " 30 || e2e_fail "the scan did not start its second pass"
e2e_wait_row 10 "T0124.675.0A  TWR Torre Linate" 30 || e2e_fail "the second pass did not reach 124.675"
e2e_wait_still 20 || e2e_fail "the second pass did not stop"
e2e_expect_row_starts 10 "║T0124.675.0A  TWR Torre Linate"
e2e_expect_row 25 "$hit_prompt"
e2e_keys Escape
e2e_wait_row 25 "ENTER per attivare l'opzione." 20 || e2e_fail "ESC at a hit did not end the scan"
e2e_keys Up Enter
e2e_wait_shell 20 || e2e_fail "qvnmain did not end on FINE"

# The receiver got the records as stored, the quiet one too, and never the skipped row.
for f in T0124.675.0A T0145.350.0N T0145.500.0N; do
  e2e_sim_commands | grep -qx "$f" || e2e_fail "the scan never sent $f: $(e2e_sim_commands | sort -u | tr '\n' ' ')"
done
e2e_sim_commands | grep -q '^T0145\.006' && e2e_fail "the skipped 6.25 kHz row reached the receiver"
cmp -s lista.db lista.ref || e2e_fail "the scan changed lista.db"

# 4. QVNTMP.DB: one line with date and time; log2csv gives the same moment in ISO 8601.
[ "$(wc -l <QVNTMP.DB)" = 1 ] || e2e_fail "QVNTMP.DB has not exactly one line: $(cat -A QVNTMP.DB)"
line="$(head -n 1 QVNTMP.DB)"
re='^T0124\.675\.0A  DATA ([0-9]{1,2})-([0-9]{1,2})-([0-9]{4})  ORA ([0-2][0-9]):([0-5][0-9]) '$'\r''$'
[[ "$line" =~ $re ]] || e2e_fail "QVNTMP.DB line is not a stored frequency: $(cat -A QVNTMP.DB)"
stamp="$(printf '%04d-%02d-%02dT%s:%s' "${BASH_REMATCH[3]}" "$((10#${BASH_REMATCH[2]}))" \
  "$((10#${BASH_REMATCH[1]}))" "${BASH_REMATCH[4]}" "${BASH_REMATCH[5]}")"
"$qvndb" log2csv QVNTMP.DB found.csv 2>log.err || e2e_fail "qvndb log2csv failed: $(cat log.err)"
printf 'time,frequency_mhz,mode,attenuator,state\r\n%s,124.6750,AM,off,\r\n' "$stamp" >expected.csv
cmp -s found.csv expected.csv || e2e_fail "found.csv is not the stored frequency: $(cat -A found.csv)"

# 5. Back to CHIRP: the exported list imports to the same database.
"$qvndb" export lista.db back.csv 2>export.err || e2e_fail "qvndb export failed: $(cat export.err)"
grep -q '^0,TWR Torre Linate,124.675000,off,' back.csv || e2e_fail "the export lost the name or frequency: $(cat back.csv)"
"$qvndb" import back.csv back.db 2>reimport.err || e2e_fail "the export does not import: $(cat reimport.err)"
cmp -s back.db lista.db || e2e_fail "export and import changed the records: $(cat -A back.db)"

e2e_expect_sane_terminal
e2e_pass
