#!/usr/bin/env bash
# `kelvari --alarm`, `--alarms` and `--no-alarm`, and the same for timed recordings
# (`--record-at`, `--recordings`, `--no-recording`), from a second start against a running
# `kelvari --simulate`: answered with the outcome, stored in the settings file, read back by the
# next start.
#
#   alarm_command.sh PATH_TO_KELVARI
set -uo pipefail
program=$1
source "$(dirname "$0")/second_start_rig.sh"

printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\SOFTWARE\Ostrami\Kelvari 1.0]' \
  '"FMSystem"=dword:00000000' '"N3Name"="Jazz"' '"N3Freq"=dword:060fd1a0' \
  '"N3Stereo"=dword:00000001' >"$settings"
start
expect 0 out "no alarms are set" -- --alarms
expect 0 out "alarm 1: 06:45 mon-fri, slot 3, volume 8, fade 20 s" -- --alarm 06:45,Mon-Fri,3,8,20
expect 0 out "alarm 2: 21:00 sat+sun, 101.7 MHz" -- --alarm=21:00,weekend,101.7
expect 2 err "'25:00' is not a time of day" -- --alarm 25:00
expect 1 err "cannot set the alarm: no station is stored in slot 9" -- --alarm 07:00,daily,9
expect 0 out "2: 21:00 sat+sun, 101.7 MHz, the volume set, fade 30 s; next " -- --alarms
stored '"Alarm1"="06:45,mon-fri,3,8,20"' || fail "Alarm1 not stored: $(cat "$settings")"
expect 0 out "alarm 2 removed" -- --no-alarm 2
expect 1 err "there is no alarm 2" -- --no-alarm 2
expect 0 out "no timed recordings are set" -- --recordings
expect 0 out "recording 1: 06:55 mon-fri, slot 3, 35 min, muted" -- --record-at 06:55,mon-fri,3,35,muted
expect 1 err "cannot set the recording: it would overlap recording 1 (06:55 mon-fri, slot 3" \
  -- --record-at 07:00,mon,101.7,10
expect 2 err "the recording's length is 1 to 1440 minutes, not '0'" -- --record-at 07:00,,,0
expect 0 out "recording 2: 22:00 daily, 101.7 MHz, 60 min, heard" -- --record-at=22:00,daily,101.7
expect 0 out "timed recording 2 removed" -- --no-recording 2
grep -qF '"TimedRecording1"="06:55,mon-fri,3,35,muted"' "$settings" ||
  fail "TimedRecording1 not stored: $(cat "$settings")"
stop
grep -q '"Alarm2"' "$settings" && fail "Alarm2 still stored"

# The next start reads it back.
start
expect 0 out "1: 06:45 mon-fri, slot 3, volume 8, fade 20 s; next " -- --alarms
expect 0 out "1: 06:55 mon-fri, slot 3, 35 min, muted; next " -- --recordings
stop

[ "$failures" -eq 0 ] && echo "alarm commands: all passed"
exit $((failures > 0))
