#!/usr/bin/env bash
# `kelvari --record` and `--stop-recording` from a second start against a running
# `kelvari --simulate`: the second start's status and message say whether the recording runs.
#
#   record_command.sh PATH_TO_KELVARI
set -uo pipefail
program=$1
. "$(dirname "$0")/second_start_rig.sh"
music="$HOME/Music"

# start_with SOURCE_LINE...: the rig's running program, with these stored values.
start_with() {
  printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\SOFTWARE\Ostrami\Kelvari 1.0]' \
    '"FMSystem"=dword:00000000' '"FMRadioPort"=dword:00000350' \
    '"TuneOnStartup"=dword:00000001' '"MuteOnExit"=dword:00000000' "$@" >"$settings"
  start
}

# The simulated card has no sound of its own: nothing to record.
start_with
expect 1 err "Automatic: none for this card: choose a capture device" -- --record
expect 0 out "nothing was being recorded" -- --stop-recording
stop

# ALSA's null devices: refused while muted, then it records and keeps the file.
start_with '"AudioSource"="null"' '"AudioOutput"="null"'
expect 1 err "The radio is muted" -- --mute --record
expect 0 out "recording into $music/" -- --unmute --record
expect 0 out "recording into $music/" -- --record
# The stop does not wait for the disk: the answer names the file being finished. A recording
# that had already ended by itself (a full disk) is answered with why, naming the file too.
"$program" --stop-recording >"$work/out" 2>"$work/err"
case "$?:$(cat "$work/out" "$work/err")" in
  "0:kelvari: the recording is being finished into $music/"*.flac | \
    "1:kelvari: the recording did not end cleanly: "*"$music/"*) ;;
  *) fail "--stop-recording while recording: $?: $(cat "$work/out" "$work/err")" ;;
esac
expect 0 out "nothing was being recorded" -- --stop-recording
# Recording again at once, while the first file may still be written: a file of its own.
expect 0 out "recording into $music/" -- --record
stop
# The exit waited for both files.
[ "$(find "$music" -name '*.flac' -size +0 | wc -l)" -eq 2 ] ||
  fail "not two recordings in $music: $(ls -lA "$music" 2>&1)"

# A music folder that cannot be made: the reason, status 1.
rm -rf "$music"; : >"$music"
start_with '"AudioSource"="null"' '"AudioOutput"="null"'
expect 1 err "Cannot make the folder" -- --record
stop

finish record_command
