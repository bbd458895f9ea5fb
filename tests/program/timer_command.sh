#!/usr/bin/env bash
# What a user's timer runs with no program running: `kelvari --wake` and `--record-for` start
# one (with the user's settings) and hand themselves over; other commands still say that none
# runs.
#
#   timer_command.sh PATH_TO_KELVARI
set -uo pipefail
program=$1
source "$(dirname "$0")/second_start_rig.sh"

printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\SOFTWARE\Ostrami\Kelvari 1.0]' \
  '"FMSystem"=dword:00000000' '"N3Name"="Jazz"' '"N3Freq"=dword:060fd1a0' \
  '"N3Stereo"=dword:00000001' '"RadioVolume"=dword:00000006' '"TuneOnStartup"=dword:00000000' \
  >"$settings"
expect 1 err "Kelvari is not running" -- --mute
# Started for the command with its own options: simulated, its ports in the log.
: >"$work/ports"
expect 0 out "" -- --simulate --port-log "$work/ports" --station 3 --wake --fade 0
for _ in $(seq 200); do
  "$program" --alarms 2>&1 | grep -q "no alarms are set" && break
  sleep 0.05
done
[ -s "$work/ports" ] || fail "the started program wrote no port log: not the simulated card"
for _ in $(seq 100); do
  grep -qF '"LastStantion"=dword:00000003' "$settings" && break
  sleep 0.05
done
grep -qF '"LastStantion"=dword:00000003' "$settings" || fail "the wake did not tune slot 3: $(cat "$settings")"
expect 1 err "cannot record: Automatic: none for this card" -- --record-for 1
"$program" --quit || fail "--quit: status $?"
for _ in $(seq 100); do "$program" --mute >/dev/null 2>&1 || break; sleep 0.05; done
expect 1 err "Kelvari is not running" -- --mute

[ "$failures" -eq 0 ] && echo "timer commands: all passed"
exit $((failures > 0))
