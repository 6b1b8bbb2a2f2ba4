#!/bin/bash
# qvnrigd answers in the shape Debian's rigctld -m 1 (Hamlib's dummy rig) gives, line for line,
# for what clients write straight to the socket: several commands on one line, the extended
# prefixes, CR line ends, the read-only queries and MUTE. Values differ (the dummy is another
# radio), so every number reads as 9 and the texts that name the radio as "X". Then Debian's
# rigctl -m 2: a frequency off the 100 Hz grid is tuned to the nearest step and read back.
. "$(dirname "$0")/rigd_lib.sh"

e2e_qvnsim_pty
rigd_start
rigd_start_rigctld
wait_secs=$((20 * ${QVN_E2E_SLOW:-1}))

# The answer to LINE from HOST:PORT, up to the answer of a "+\chk_vfo" sent after it.
answer_of() {  # HOST PORT LINE
  local fd reply=""
  exec {fd}<>"/dev/tcp/$1/$2" || return 1
  printf '%b+\\chk_vfo\n' "$3" >&$fd
  while IFS= read -t "$wait_secs" -r line <&$fd; do
    [ "$line" = "ChkVFO: 0" ] && break
    reply+="$line"$'\n'
  done
  exec {fd}>&-
  printf '%s' "$reply" | sed -e 's/[0-9][0-9.]*/9/g' -e 's/^\(Info: \)\?\(QUORVAN\|Nothing much\).*/\1X/'
}

host="${RIGCTLD_ADDR%:*}"
port="${RIGCTLD_ADDR##*:}"
for both in "127.0.0.1 $RIGD_PORT" "$host $port"; do
  [ -n "$(answer_of $both 'M FM 0\n')" ] || e2e_fail "no answer from $both"
done
for line in 'fm\n' 'f m\n' 'F 145500000 m\n' '+fm\n' ';f m\n' '|fm\n' '+f+m\n' 'f\rm\r' \
  '+\\get_vfo_info VFOA\n' ';\\get_vfo_info VFOA\n' '\\get_vfo_info VFOA\n' \
  '\\get_info\n' '+\\get_info\n' '_\n' '\\get_dcd\n' '+\\get_dcd\n' \
  'u MUTE\n' '+u MUTE\n' ';u MUTE\n' 'U MUTE 0\n' '+U MUTE 0\n' 'V VFOA\n' 'V Main\n' 'V RX\n'; do
  ours="$(answer_of 127.0.0.1 "$RIGD_PORT" "$line")"
  theirs="$(answer_of "$host" "$port" "$line")"
  [ -n "$theirs" ] || e2e_fail "rigctld gave nothing for '$line'"
  [ "$ours" = "$theirs" ] || e2e_fail "'$line': qvnrigd's shape
$ours
rigctld -m 1's
$theirs"
done

got="$(rigd_rigctl F 145500070 f)"
[ "$got" = "145500100" ] || e2e_fail "F 145500070 then f gave '$got'"
e2e_poll 10 e2e_sim_last_command_is T0145.500.1N || e2e_fail "the line got $(e2e_sim_commands | tail -n 1)"
! rigd_log_has '"F 145500070"' || e2e_fail "the off-grid frequency was refused"

e2e_pass
