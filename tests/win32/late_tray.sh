#!/usr/bin/env bash
# The Windows program under Wine started before the notification area: on a virtual screen
# with no tray yet it starts; once trayer starts, its icon docks there, and a click on it
# mutes. Screenshots are left in WORK.
#
#   late_tray.sh KELVARI_EXE WORK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/wine.bash"
. "$here/../../scripts/lib/desktop.bash"
exe=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() {
  echo "late_tray ($exe): $*" >&2
  exit 1
}
DISPLAY_PID="" TRAYER_PID=""
export WINEPREFIX="$work/prefix"
cleanup() {
  wine_end_prefix
  for pid in $TRAYER_PID $DISPLAY_PID; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
start_display "$work" || fail "no virtual screen"
export DISPLAY
wine_fresh_prefix "$work"
key='HKCU\Software\Ostrami\Kelvari 1.0'
for value in "N1Name REG_SZ One" "N1Freq REG_DWORD 101700000" "N1Stereo REG_DWORD 1"; do
  read -r name type data <<<"$value"
  wine reg add "$key" /v "$name" /t "$type" /d "$data" /f >/dev/null 2>&1
done
has_icon() { [ -n "$(wine_icon_place 2>/dev/null)" ]; }
log_lines() { wc -l <"$work/port.log"; }

wine "$exe" --simulate --port-log "$work/port.log" >"$work/out.txt" 2>&1 &
program=$!
wait_for 30 test -s "$work/port.log" || fail "the program did not start: $(cat "$work/out.txt")"
sleep 2
import -window root "$work/before-tray.png"
kill -0 "$program" 2>/dev/null || fail "the program ended without a notification area: $(cat "$work/out.txt")"

start_trayer 120 24 || fail "trayer did not start"
wait_for 20 has_icon || { import -window root "$work/no-icon.png"; fail "the icon did not dock when the notification area came"; }
import -window root "$work/docked.png"
read -r ix iy < <(wine_icon_place)
sleep 0.5
n=$(log_lines)
xdotool mousemove "$ix" "$iy" click 1
wait_for 10 bash -c "[ \$(wc -l <'$work/port.log') -gt $n ]" || fail "a click on the docked icon did nothing"
wine "$exe" --quit >/dev/null 2>&1 || fail "--quit found no program"
wait "$program" || fail "the program ended with status $?"
echo "late_tray: $(basename "$exe") docks its icon once the notification area starts after it"
