#!/usr/bin/env bash
# The Windows program's command line under Wine, with nothing running: --help prints the
# Windows usage, which lists the commands it takes and none of the Linux program's that it
# refuses (recording, the radio device's, Qt's options); the commands listed are taken (they
# find no program: status 1), the others are refused before anything starts (status 2, why).
#
#   command_line.sh KELVARI_EXE
set -euo pipefail
exe=$1
fail() {
  echo "command_line: $*" >&2
  exit 1
}
# run ARG...: sets rc and out (CR LF made LF).
run() {
  rc=0
  out=$(wine "$exe" "$@" 2>&1 </dev/null) || rc=$?
  out=$(tr -d '\r' <<<"$out")
}

run --help
[ "$rc" -eq 0 ] || fail "--help ended with status $rc: $out"
usage=$out
[[ $usage == "Usage: kelvari "* ]] || fail "--help printed no usage: $usage"
for listed in --simulate --port-log --mute --unmute --toggle-mute --next --previous --station \
              --tune --volume --sleep --alarm --alarms --no-alarm --wake --fade \
              --export-stations --import-stations --fill --quit; do
  grep -q -- "^ *$listed\\b" <<<"$usage" || grep -q -- ", $listed\\b" <<<"$usage" ||
    fail "the usage does not list $listed"
done
for refused in --record --stop-recording --record-for --record-at --recordings --no-recording \
               --find-stations --region --sensitivity "start one"; do
  if grep -q -- "$refused\\b" <<<"$usage"; then fail "the usage lists $refused, which Windows refuses"; fi
done

# Every command of the usage at once: read, then handed to no running program.
run --mute --unmute --toggle-mute --next --previous --station 3 --tune 101.7 --volume 5 \
    --sleep 5 --alarm 07:30,daily --alarms --no-alarm 1 --wake --fade 5 \
    --export-stations out.csv --import-stations in.csv --fill --quit
[ "$rc" -eq 1 ] && grep -q "Kelvari is not running" <<<"$out" ||
  fail "the usage's commands with nothing running ended with status $rc: $out"
# An option's value is no option of its own, also when it looks like one.
run --port-log --recordings --mute
[ "$rc" -eq 1 ] && grep -q "Kelvari is not running" <<<"$out" ||
  fail "--port-log --recordings --mute with nothing running ended with status $rc: $out"
# --wake starts no program on Windows.
run --wake
[ "$rc" -eq 1 ] && grep -q "Kelvari is not running" <<<"$out" ||
  fail "--wake with nothing running ended with status $rc: $out"

# ARGS|what the refusal names
while IFS='|' read -r args expected; do
  read -r -a words <<<"$args"
  run "${words[@]}"
  [ "$rc" -eq 2 ] || fail "$args ended with status $rc, not 2: $out"
  grep -qF -- "kelvari: $expected" <<<"$out" || fail "$args said: $out"
  [ "$(sed -n '/^Usage: /,$p' <<<"$out")" = "$usage" ] || fail "$args printed another usage: $out"
done <<'TABLE'
--record|--record is not available on Windows: Kelvari has no sound there
--record=wav|--record is not available on Windows
--mute --stop-recording|--stop-recording is not available on Windows
--record-for 5|--record-for is not available on Windows
--find-stations|--find-stations is not available on Windows: it is for a radio device
--find-stations=replace|--find-stations is not available on Windows
--region europe|--region is not available on Windows
--sensitivity 50|--sensitivity is not available on Windows
--region mars|--region is not available on Windows
--record-at 07:00|--record-at is not available on Windows: Kelvari has no sound there
--recordings|--recordings is not available on Windows
--no-recording 1|--no-recording is not available on Windows
-platform xcb --mute|unknown option -platform
--simulate -reverse|unknown option -reverse
--bogus|unknown option --bogus
--station 21|--station needs a station number from 1 to 20
TABLE
echo "command_line: --help prints the Windows usage; its commands are taken and the others refused"
