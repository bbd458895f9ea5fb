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

# Read through a pipe, as cron and `$(...)` read it: the answer comes when the command ends,
# not when the program it started ends, and the program's own output goes to its log.
: >"$work/ports"
("$program" --simulate --port-log "$work/ports" --wake --fade 0 2>&1; echo "status $?") |
  cat >"$work/piped" &
reader=$!
for _ in $(seq 200); do kill -0 $reader 2>/dev/null || break; sleep 0.05; done
kill -0 $reader 2>/dev/null && fail "--wake through a pipe: its reader waits for the program"
[ "$(head -c 300 "$work/piped")" = "kelvari: waking up to volume 6 over 0 s
status 0" ] || fail "--wake through a pipe: not just its answer: $(head -c 300 "$work/piped")"
[ -f "$HOME/.local/state/kelvari/started.log" ] || fail "the started program has no log"
started=$(pgrep -f -- "--port-log $work/ports" | head -1)
[ "$(cat "/proc/$started/comm" 2>/dev/null)" = "$(basename "$program")" ] ||
  fail "the started program is not listed by its name: '$(cat "/proc/$started/comm" 2>/dev/null)'"
"$program" --quit || fail "--quit after the piped --wake: status $?"
for _ in $(seq 100); do "$program" --mute >/dev/null 2>&1 || break; sleep 0.05; done
wait $reader
# One that cannot come up says why, from its log.
QT_QPA_PLATFORM=no-such-platform expect 1 err 'Could not find the Qt platform plugin "no-such-platform"' \
  -- --simulate --port-log "$work/ports" --wake

[ "$failures" -eq 0 ] && echo "timer commands: all passed"
exit $((failures > 0))
