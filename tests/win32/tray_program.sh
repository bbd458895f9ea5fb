#!/usr/bin/env bash
# The Windows program under Wine on a throwaway desktop (scripts/with-desktop: Xvfb and trayer),
# with the simulated card: the icon docks; a left click mutes; the right button opens the drawn
# menu; choosing a station tunes it; a second start's --next moves on; Properties opens the
# shaped window, and its close picture writes the values (exported with regedit and read back
# by the Linux program's settings reader); a shell restart (TaskbarCreated) brings the icon
# back; Exit mutes when so chosen. The card operations, in the --port-log trace, must be the
# Linux program's for the same sequence. The drawn menu's default item is asked of the open
# menu by MENU_DEFAULT_EXE (tests/win32/menu_default.cpp). Screenshots are left in WORK.
#
#   tray_program.sh KELVARI_EXE SHELL_RESTART_EXE LINUX_BUILD WORK MENU_DEFAULT_EXE
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/wine.bash"
exe=$(realpath "$1") restart_helper=$2 linux=$3 work=$4 menu_default=$5
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() {
  echo "tray_program ($exe): $*" >&2
  exit 1
}
key='HKCU\Software\Ostrami\Kelvari 1.0'
trap wine_end_prefix EXIT
wine_fresh_prefix "$work"
# Two stations, and a card without a stereo report (its reads would follow the 10 ms tick).
reg() { wine reg add "$key" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1; }
reg FMSystem REG_DWORD 1
reg N1Name REG_SZ "Radio One"
reg N1Freq REG_DWORD 101700000
reg N1Stereo REG_DWORD 1
reg N3Name REG_SZ "Jazz"
reg N3Freq REG_DWORD 88300000
reg N3Stereo REG_DWORD 0

shot() { import -window root "$work/$1.png"; }
has_icon() { [ -n "$(wine_icon_place)" ]; }
log_lines() { wc -l <"$work/windows.log"; }
# Waits until the trace has grown past $1 lines and stood still for half a second.
settled_after() {
  local before=$1 n
  wait_for 10 bash -c "[ \$(wc -l <'$work/windows.log') -gt $before ]" || return 1
  n=$(log_lines)
  while sleep 0.5; [ "$(log_lines)" -ne "$n" ]; do n=$(log_lines); done
}
# The drawn menu's strip: the top left pixel of its gradient (RGB 8, 115, 164).
menu_strip() {
  convert "$work/$1.png" txt:- | awk -F'[,: ]+' '/#0873A4/ { print $1, $2; exit }'
}
click() { xdotool mousemove "$1" "$2" click "$3"; }

wine "$exe" --simulate --port-log "$work/windows.log" >"$work/out.txt" 2>&1 &
program=$!
wait_for 30 has_icon || { shot no-icon; fail "the icon did not dock in the notification area"; }
read -r ix iy < <(wine_icon_place)
wait_for 10 bash -c "[ -s '$work/windows.log' ]" || fail "start-up tuned nothing"
settled_after 0 || true
shot docked

# A left click mutes, once (a double click toggles once more, not twice).
n=$(log_lines)
click "$ix" "$iy" 1
settled_after "$n" || fail "a left click on the icon did nothing"
n=$(log_lines)
xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 80 1
settled_after "$n" || fail "a double click on the icon did nothing"
muted_twice=$(($(log_lines) - n))

# The right button opens the drawn menu; its first item is the first station.
click "$ix" "$iy" 3
sleep 1
shot menu
read -r mx my < <(menu_strip menu) || fail "no drawn menu (its strip) after a right click"
[ -n "${mx:-}" ] || fail "no drawn menu (its strip) after a right click"
n=$(log_lines)
click $((mx + 60)) $((my + 8)) 1
settled_after "$n" || fail "choosing the first station tuned nothing"

# A second start hands --next over: the next stored station.
n=$(log_lines)
wine "$exe" --next >"$work/next.txt" 2>&1 || fail "a second start's --next failed: $(cat "$work/next.txt")"
settled_after "$n" || fail "--next tuned nothing"

# A file named relative to a second start's folder is that folder's, not the running program's.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && wine "$exe" --export-stations stations.csv) >"$work/export.txt" 2>&1 ||
  fail "a second start's --export-stations failed: $(cat "$work/export.txt")"
grep -q "Radio One" "$work/elsewhere/stations.csv" 2>/dev/null ||
  fail "--export-stations stations.csv did not write into the second start's folder: $(cat "$work/export.txt")"

# The drawn menu's default item is Properties, drawn bold (asked of the open menu).
wine "$menu_default" >"$work/menu-default.txt" 2>&1 ||
  fail "$(tr -d '\r' <"$work/menu-default.txt")"

# A running program that does not answer (stopped): a second start gives up within its bound,
# with status 1, and drives nothing.
pid=$(wine_program_pid "$exe") || fail "no process of the program"
kill -STOP "$pid"
n=$(log_lines)
started=$(date +%s)
rc=0
timeout 60 wine "$exe" --next >"$work/hung.txt" 2>&1 || rc=$?
kill -CONT "$pid"
took=$(($(date +%s) - started))
[ "$rc" -eq 1 ] || fail "a second start beside a hung program ended with status $rc: $(cat "$work/hung.txt")"
grep -q "does not answer" "$work/hung.txt" || fail "a second start beside a hung program said: $(cat "$work/hung.txt")"
[ "$took" -le 20 ] || fail "a second start beside a hung program waited $took s"
sleep 1
[ "$(log_lines)" -eq "$n" ] || fail "the refused --next was carried out after all"

# Properties (the fifth item: two stations of 20 pixels, a separator of 10, Mute) opens the
# shaped window on the panel shown last.
click "$ix" "$iy" 3
sleep 1
shot menu-again
read -r mx my < <(menu_strip menu-again)
click $((mx + 60)) $((my + 80)) 1
wait_for 10 bash -c 'xdotool search --onlyvisible --name "^Kelvari 3.1$" >/dev/null' ||
  { shot no-window; fail "Properties did not open the window"; }
sleep 0.5
shot window
win=$(xdotool search --onlyvisible --name "^Kelvari 3.1$" | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
# Cut to the outline: the shape's extents lie inside the window (the outline leaves a pixel).
shaped=$(xwininfo -shape -id "$win" | awk '/Window shape extents:/ { print ($4 == "353x386+1+1") ? "yes" : $4; exit }')
# The Configuration picture, then: on exit "Mute Radio", the tray not animated, port 20C.
click $((X + 157 + 40)) $((Y + 349 + 9)) 1
sleep 0.5
click $((X + 47 + 184 + 6)) $((Y + 118 + 146 + 7)) 1
click $((X + 47 + 3 + 6)) $((Y + 118 + 156 + 7)) 1
click $((X + 47 + 6 + 6)) $((Y + 118 + 87 + 7)) 1
sleep 0.3
shot properties
# The close picture, pressed and let go on it, applies and hides the window.
click $((X + 333 + 6)) $((Y + 109 + 8)) 1
wait_for 10 bash -c '! xdotool search --onlyvisible --name "^Kelvari 3.1$" >/dev/null' ||
  fail "the close picture did not hide the window"
wine regedit /E "$work/export.reg" "HKEY_CURRENT_USER\\Software\\Ostrami\\Kelvari 1.0" ||
  fail "regedit could not export the key"
mkdir -p "$work/linux-readback/kelvari"
cp "$work/export.reg" "$work/linux-readback/kelvari/kelvari.reg"
XDG_CONFIG_HOME="$work/linux-readback" "$linux/tests/settings_readback" >"$work/readback.txt" ||
  fail "the Linux settings reader could not read the export"
for expected in FMSystem=1 TuneOnStartup=1 RadioVolume= FreqInNames=1 AnimTray=0 MuteOnExit=0 \
                FMRadioPort=524 LastStantion=3 "N1Name=Radio One" N3Freq=88300000; do
  grep -qx "$expected.*" "$work/readback.txt" ||
    fail "after OK the registry does not hold $expected; the Linux reader read: $(tr '\n' ' ' <"$work/readback.txt")"
done

# A shell restart: the icon goes with the old shell and comes back on TaskbarCreated.
wine "$restart_helper" "$work/removed" >"$work/restart.txt" 2>&1 &
helper=$!
wait_for 10 test -e "$work/removed" || fail "the shell stand-in could not take the icon away: $(cat "$work/restart.txt")"
sleep 0.5
gone=yes; has_icon && gone=no
rm -f "$work/removed"
wait "$helper" || fail "the shell stand-in failed: $(cat "$work/restart.txt")"
wait_for 10 has_icon || { shot no-icon-after-restart; fail "TaskbarCreated did not bring the icon back"; }
[ "$gone" = yes ] || fail "the icon stayed while the shell was away (the check saw nothing)"
shot icon-back

# Exit mutes: the on-exit choice is now "Mute Radio".
read -r ix iy < <(wine_icon_place)
click "$ix" "$iy" 3
sleep 1
shot menu-exit
read -r mx my < <(menu_strip menu-exit)
n=$(log_lines)
click $((mx + 60)) $((my + 110)) 1
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "Exit did not end the program"
wait "$program" || fail "the program ended with status $?"
exit_ops=$(($(log_lines) - n))
wine "$exe" --mute >"$work/after.txt" 2>&1 && fail "--mute with nothing running succeeded"
grep -q "Kelvari is not running" "$work/after.txt" || fail "--mute with nothing running said: $(cat "$work/after.txt")"

# The Linux program, for the same sequence: start, mute, double click (two toggles), station 1,
# --next, then Exit (its on-exit choice left as it starts: nothing at exit).
linux_home="$work/linux"
mkdir -p "$linux_home/config/kelvari" "$linux_home/runtime"
chmod 700 "$linux_home/runtime"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ostrami\\Kelvari 1.0]\n"FMSystem"=dword:00000001\n"N1Name"="Radio One"\n"N1Freq"=dword:060fd1a0\n"N1Stereo"=dword:00000001\n"N3Name"="Jazz"\n"N3Freq"=dword:054359e0\n"N3Stereo"=dword:00000000\n' \
  >"$linux_home/config/kelvari/kelvari.reg"
(
  export XDG_CONFIG_HOME="$linux_home/config" XDG_RUNTIME_DIR="$linux_home/runtime" \
         HOME="$linux_home" QT_QPA_PLATFORM=offscreen
  "$linux/kelvari" --simulate --port-log "$work/linux.log" >"$work/linux-out.txt" 2>&1 &
  first=$!
  for command in --toggle-mute --toggle-mute "--station 1" --next --quit; do
    # shellcheck disable=SC2086
    for _ in $(seq 50); do "$linux/kelvari" $command >/dev/null 2>&1 && break; sleep 0.1; done
  done
  wait "$first"
)
# Windows ends its lines with CR LF.
head -n $(($(log_lines) - exit_ops)) "$work/windows.log" | tr -d '\r' >"$work/windows-before-exit.log"
if ! diff "$work/linux.log" "$work/windows-before-exit.log" >"$work/trace.diff"; then
  fail "the port trace differs from the Linux program's for the same sequence (see $work/trace.diff)"
fi
# Exit's mute is the same card operation as the click's.
[ "$exit_ops" -gt 0 ] || fail "Exit touched no port although the on-exit choice is Mute Radio"
[ "$muted_twice" -gt 0 ] || fail "the double click toggled nothing"
[ "$shaped" = yes ] || fail "the window is not cut to its outline (shape extents: ${shaped:-none})"
echo "tray_program: $(basename "$exe") docks, mutes, opens its menu and window, takes commands," \
     "writes its settings, comes back after a shell restart and exits as the Linux program does"
