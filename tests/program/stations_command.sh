#!/usr/bin/env bash
# `kelvari --export-stations` and `--import-stations [--fill]` from a second start in another
# folder against a running `kelvari --simulate`: the files are the second start's, relative
# names included; a bad line imports nothing.
#
#   stations_command.sh PATH_TO_KELVARI
set -uo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/second_start_rig.sh"

printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\SOFTWARE\Ostrami\Kelvari 1.0]' \
  '"FMSystem"=dword:00000000' '"N3Name"="Jazz, Blues"' '"N3Freq"=dword:060fd1a0' \
  '"N3Stereo"=dword:00000001' >"$settings"
start
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
expect 0 out "the stations were written to $work/elsewhere/list.csv" -- --export-stations list.csv
[ "$(cat list.csv)" = "$(printf 'slot,name,frequency_mhz,stereo\n3,"Jazz, Blues",101.7,1')" ] ||
  fail "list.csv: $(cat list.csv)"
printf 'slot,name,frequency_mhz,stereo\n1,One,91.0,0\n2,Two,250,1\n' >bad.csv
expect 1 err "nothing was imported: $work/elsewhere/bad.csv, line 3: the frequency is 65.8 to 108" \
  -- --import-stations bad.csv
grep -q '"N1Name"' "$settings" && fail "a bad file imported something"
{ cat list.csv; printf '\n9,One,91.0,0\n'; } >fill.csv
expect 0 out "imported 1 station into slot 1; 1 already stored, left out" \
  -- --import-stations=../elsewhere/fill.csv --fill
stored '"N1Name"="One"' || fail "not filled into slot 1: $(cat "$settings")"
printf 'slot,name,frequency_mhz,stereo\n7,Seven,107.0,0\n' >seven.csv
expect 0 out "imported 1 station into slot 7; 2 emptied" -- --import-stations seven.csv
unstored '"N3Name"' || fail "slot 3 not emptied by the replace"
cd "$work" || exit 1
stop

[ "$failures" -eq 0 ] && echo "station file commands: all passed"
exit $((failures > 0))
