#!/usr/bin/env bash
# What the man pages say about values, fields and exit statuses is what the programs do: each
# row runs a command and names the words its page must hold for what the command showed.
#   man_page_facts.sh MAN_DIR KELVARICTL KELVARI
set -uo pipefail
man=$1 kelvarictl=$2 kelvari=$3
# A page as one line of text: roff requests and escapes gone, lines joined.
text_of() { sed -E 's/\\-/-/g; s/\\c$//; s/^\.[A-Za-z]+ ?//; s/"//g' "$man/$1" | tr '\n' ' ' | tr -s ' '; }
. "$(dirname "$0")/../lib/checks.bash"
# Settings and a runtime folder of its own: a kelvari the user runs meanwhile must not be the
# one the commands reach.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p -m 700 "$work/config" "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" HOME="$work"
# page | words the page holds | status | what the last line of output holds ("" for any) | command
while IFS='|' read -r page words status last command; do
  [ -n "$page" ] || continue
  # shellcheck disable=SC2086  # the command's words
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $command 2>&1 </dev/null)
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qF -- "$last" <<<"$(tail -n 1 <<<"$out")"; then
    fail "'$command': status $got, last line '$(tail -n 1 <<<"$out")'; expected $status and '$last'"
  fi
  if ! grep -qF -- "$words" <<<"$(text_of "$page")"; then
    fail "$page does not say '$words', which '$command' shows"
  fi
done <<ROWS
kelvarictl.1|LEVEL from 0 to 255|0||$kelvarictl --bus dry volume 255
kelvarictl.1|LEVEL from 0 to 255|2||$kelvarictl --bus dry volume 256
kelvarictl.1|any other value for mono|0|stereo 0 volume|$kelvarictl --bus sim --stereo-wanted 2 tune 100000000
kelvarictl.1|the others always show 1|0|stereo 1 volume|$kelvarictl --bus sim --card zoltrix --stereo-wanted 0 tune 100000000
kelvarictl.1|2 Bad arguments: an unknown option|2||$kelvarictl --bus dry --card 7 mute
kelvari.1|cannot start: there is no display|1|QT_QPA_PLATFORM=offscreen|$kelvari --simulate
kelvari.1|arguments that are not options|2||$kelvari --simulate stray
ROWS
finish man_page_facts
