#!/usr/bin/env bash
# The media player interfaces through real clients: a private session bus, playerctl and
# dbus-send drive `kelvari --simulate`; the effect is checked on the card (the port log,
# against kelvarictl's trace of the same operation) and in the settings file. Also the property
# values, their change signals (dbus-monitor) whoever made the change, and a second start.
#
#   mpris.sh PATH_TO_KELVARI PATH_TO_KELVARICTL PATH_TO_SILENT_STARTS
set -uo pipefail
program=$1
ctl=$2
silent=$3
. "$(dirname "$0")/../lib/checks.bash"
. "$(dirname "$0")/../../scripts/lib/desktop.bash"
need_tools mpris dbus-daemon dbus-monitor dbus-send playerctl
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME/kelvari"

start_session_bus "$work" || exit 1
pids+=("$BUS_PID")

# Stations in slots 2, 5 and 19; started on slot 5, volume 6, muted on exit.
settings="$XDG_CONFIG_HOME/kelvari/kelvari.reg"
printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\SOFTWARE\Ostrami\Kelvari 1.0]' \
  '"FMSystem"=dword:00000000' '"FMRadioPort"=dword:00000350' \
  '"LastFrequency"=dword:05f5e100' '"LastStantion"=dword:00000005' \
  '"TuneOnStartup"=dword:00000001' '"MuteOnExit"=dword:00000000' \
  '"RadioVolume"=dword:00000006' \
  '"N2Name"="Radio Two"' '"N2Freq"=dword:05defda0' '"N2Stereo"=dword:00000001' \
  '"N5Name"="Hundred"' '"N5Freq"=dword:05f5e100' '"N5Stereo"=dword:00000000' \
  '"N19Name"="Nineteen"' '"N19Freq"=dword:063a8b20' '"N19Stereo"=dword:00000001' \
  >"$settings"
value() { grep -a "^\"$1\"=" "$settings" | cut -d= -f2 | tr -d '\r'; }

# Every PropertiesChanged on the bus, from before the program starts.
dbus-monitor "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'" \
  >"$work/signals" 2>/dev/null &
pids+=($!)
sleep 0.3

log="$work/ports"
"$program" --simulate --port-log "$log" >"$work/out" 2>"$work/err" &
kelvari=$!
pids+=($kelvari)
for _ in $(seq 200); do playerctl -l 2>/dev/null | grep -qx kelvari && break; sleep 0.05; done
playerctl -l 2>/dev/null | grep -qx kelvari || { echo "FAIL: no player on the bus: $(cat "$work/err")" >&2; exit 1; }

# The port writes since the last mark (the Aztech's stereo reads left out).
mark() { marked=$(wc -l <"$log"); }
writes_since() { tail -n +$((marked + 1)) "$log" | grep -v '^in '; }
trace() { "$ctl" --trace "$@" | grep -v '^in '; }
# Choosing a station tunes as often as its handlers move the dial: once or more, nothing else.
tunes() {
  local one got=$1; shift
  one=$(trace "$@")
  [ -n "$got" ] || return 1
  while [ -n "$got" ]; do
    [ "${got:0:${#one}}" = "$one" ] || return 1
    got=${got:${#one}}
    got=${got#$'\n'}
  done
}
# Waits until the player shows what is expected (the calls return before the handlers run).
wait_for() {
  local want=$1; shift
  for _ in $(seq 200); do [ "$("$@" 2>/dev/null)" = "$want" ] && return 0; sleep 0.05; done
  return 1
}
property() {
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.kelvari /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get "string:$1" "string:$2" 2>&1 | tail -n +2 | tr -s ' \n' ' '
}

# The root interface and the player's fixed properties.
same Identity "$(property org.mpris.MediaPlayer2 Identity)" ' variant string "Kelvari" '
same DesktopEntry "$(property org.mpris.MediaPlayer2 DesktopEntry)" ' variant string "kelvari" '
same CanQuit "$(property org.mpris.MediaPlayer2 CanQuit)" ' variant boolean true '
same CanRaise "$(property org.mpris.MediaPlayer2 CanRaise)" ' variant boolean true '
same HasTrackList "$(property org.mpris.MediaPlayer2 HasTrackList)" ' variant boolean false '
same SupportedUriSchemes "$(property org.mpris.MediaPlayer2 SupportedUriSchemes)" ' variant array [ ] '
same SupportedMimeTypes "$(property org.mpris.MediaPlayer2 SupportedMimeTypes)" ' variant array [ ] '
same CanSeek "$(property org.mpris.MediaPlayer2.Player CanSeek)" ' variant boolean false '
same CanControl "$(property org.mpris.MediaPlayer2.Player CanControl)" ' variant boolean true '
same CanGoNext "$(property org.mpris.MediaPlayer2.Player CanGoNext)" ' variant boolean true '
same CanGoPrevious "$(property org.mpris.MediaPlayer2.Player CanGoPrevious)" ' variant boolean true '
same status "$(playerctl -p kelvari status)" Playing
same title "$(playerctl -p kelvari metadata title)" Hundred
same trackid "$(playerctl -p kelvari metadata mpris:trackid)" "'/org/kelvari/Kelvari/station/5'"
same volume "$(playerctl -p kelvari volume)" 0.400000

# play-pause mutes as the tray click does, and again unmutes.
mark
playerctl -p kelvari play-pause
wait_for Paused playerctl -p kelvari status || fail "play-pause: not Paused"
same "play-pause port writes" "$(writes_since)" "$(trace mute)"
playerctl -p kelvari play-pause
wait_for Playing playerctl -p kelvari status || fail "play-pause again: not Playing"
playerctl -p kelvari pause
wait_for Paused playerctl -p kelvari status || fail "pause: not Paused"
playerctl -p kelvari play
wait_for Playing playerctl -p kelvari status || fail "play: not Playing"
# stop is a mute too: a radio has nothing to rewind.
mark
playerctl -p kelvari stop
wait_for Paused playerctl -p kelvari status || fail "stop: not Paused"
same "stop port writes" "$(writes_since)" "$(trace mute)"
playerctl -p kelvari play
wait_for Playing playerctl -p kelvari status || fail "play after stop: not Playing"

# next: slot 19, then round the end to slot 2, tuned as the tray menu tunes and stored.
mark
playerctl -p kelvari next
wait_for Nineteen playerctl -p kelvari metadata title || fail "next: title not Nineteen"
tunes "$(writes_since)" --stereo-wanted 1 tune 104500000 || fail "next port writes: $(writes_since | head -3)..."
wait_for dword:00000013 value LastStantion || fail "next stored station: '$(value LastStantion)', expected 'dword:00000013'"
playerctl -p kelvari next
wait_for "Radio Two" playerctl -p kelvari metadata title || fail "next round the end: not Radio Two"
wait_for dword:05defda0 value LastFrequency || fail "next stored frequency: '$(value LastFrequency)', expected 'dword:05defda0'"
mark
playerctl -p kelvari previous
wait_for Nineteen playerctl -p kelvari metadata title || fail "previous round the end: not Nineteen"
tunes "$(writes_since)" --stereo-wanted 1 tune 104500000 || fail "previous port writes: $(writes_since | head -3)..."
wait_for dword:00000013 value LastStantion || fail "previous stored station: '$(value LastStantion)', expected 'dword:00000013'"

# volume 0.5 moves the slider to 8 of 15: the Aztech's level rule gives level 4, which the card
# keeps for the next unmute. (The slider's position is stored with the window's OK, as by hand.)
mark
playerctl -p kelvari volume 0.5
wait_for 0.533333 playerctl -p kelvari volume || fail "volume 0.5: $(playerctl -p kelvari volume)"
same "volume 0.5 port writes" "$(writes_since)" "$(trace volume 4)"
playerctl -p kelvari pause
wait_for Paused playerctl -p kelvari status || fail "pause after volume: not Paused"
mark
playerctl -p kelvari play
wait_for Playing playerctl -p kelvari status || fail "play after volume: not Playing"
same "unmute at the new level" "$(writes_since)" "$(trace --card-volume 4 unmute)"
# Out of range is clamped.
playerctl -p kelvari volume 2
wait_for 1.000000 playerctl -p kelvari volume || fail "volume 2: not clamped to 1"

# Commands from a second start: handed over, status 0, the same handlers.
"$program" --volume 3 || fail "--volume 3: status $?"
wait_for 0.200000 playerctl -p kelvari volume || fail "--volume 3: $(playerctl -p kelvari volume)"
"$program" --tune 99.1 || fail "--tune 99.1: status $?"
wait_for "99.1 MHz" playerctl -p kelvari metadata title || fail "--tune 99.1: title $(playerctl -p kelvari metadata title)"
"$program" --station 5 --mute || fail "--station 5 --mute: status $?"
wait_for Paused playerctl -p kelvari status || fail "--mute: not Paused"
same "--station 5" "$(playerctl -p kelvari metadata title)" Hundred
"$program" --station 7 2>"$work/station7"
same "--station 7 status" "$?" 2
grep -q "no station is stored in slot 7" "$work/station7" || fail "--station 7: $(cat "$work/station7")"
"$program" --volume 16 2>/dev/null
same "--volume 16 status" "$?" 2
# A plain second start shows the window and ends; one player stays on the bus.
"$program" --simulate || fail "second start: status $?"
same players "$(playerctl -l 2>/dev/null | grep -c kelvari)" 1

# Starts that connect and never send (17 of them, for 8 s) hold up neither a later start nor
# the players: each is answered long before the silent ones are given up.
"$silent" "$settings" 17 8 >"$work/silent" &
silent_pid=$!
pids+=($silent_pid)
for _ in $(seq 100); do grep -q ready "$work/silent" && break; sleep 0.05; done
grep -q ready "$work/silent" || fail "the silent starts did not connect"
timeout 3 "$program" --simulate || fail "a start beside 17 silent ones: status $?"
timeout 1 playerctl -p kelvari status >/dev/null || fail "a player call beside 17 silent starts: status $?"
kill "$silent_pid" 2>/dev/null
wait "$silent_pid" 2>/dev/null

# Every change was signalled, whoever made it: the commands' too.
for part in 'string "PlaybackStatus" variant string "Paused"' \
            'string "PlaybackStatus" variant string "Playing"' \
            'string "xesam:title" variant string "Nineteen"' \
            'string "xesam:title" variant string "99.1 MHz"' \
            'string "Volume" variant double 0.2'; do
  for _ in $(seq 100); do tr -s ' \n' ' ' <"$work/signals" | grep -qF -- "$part" && break; sleep 0.05; done
  tr -s ' \n' ' ' <"$work/signals" | grep -qF -- "$part" || fail "no PropertiesChanged with $part"
done

# Quit takes the exit path: muted on exit (the muted card is muted once more), status 0.
playerctl -p kelvari play
wait_for Playing playerctl -p kelvari status || fail "play before quit"
mark
dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.kelvari /org/mpris/MediaPlayer2 \
  org.mpris.MediaPlayer2.Quit
wait $kelvari
same "status after Quit" "$?" 0
same "Quit port writes" "$(writes_since)" "$(trace mute)"

# Nothing running: a command says so and ends with 1.
"$program" --next 2>"$work/none"
same "--next with none running" "$?" 1
grep -qx "kelvari: Kelvari is not running" "$work/none" || fail "--next with none running: $(cat "$work/none")"

# No session bus: the program runs without the player interfaces and says nothing about it;
# later starts still reach it, beside its settings.
mkdir -m 700 "$work/runtime"
nobus() { env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" "$program" "$@"; }
: >"$log"
nobus --simulate --port-log "$log" >"$work/out" 2>"$work/err" &
kelvari=$!
pids+=($kelvari)
for _ in $(seq 200); do [ -s "$log" ] && break; sleep 0.05; done
sleep 0.5
mark
nobus --mute || fail "--mute without a bus: status $?"
for _ in $(seq 200); do [ -n "$(writes_since)" ] && break; sleep 0.05; done
same "--mute without a bus: port writes" "$(writes_since)" "$(trace mute)"
nobus --quit || fail "--quit without a bus: status $?"
wait $kelvari
same "status after --quit" "$?" 0
grep -v -e '^QStandardPaths' -e 'does not support' "$work/err" >"$work/said"
[ ! -s "$work/said" ] || fail "without a bus the program said: $(cat "$work/said")"

# Two starts at once: one runs, the other hands over and ends with 0.
nobus --simulate 2>/dev/null &
first=$!
nobus --simulate 2>/dev/null &
second=$!
pids+=($first $second)
ended=""
for _ in $(seq 200); do
  kill -0 $first 2>/dev/null || { ended=$first; break; }
  kill -0 $second 2>/dev/null || { ended=$second; break; }
  sleep 0.05
done
if [ -z "$ended" ]; then
  fail "two starts at once: both still run"
else
  wait $ended
  same "the start that handed over" "$?" 0
  nobus --quit || fail "--quit after two starts: status $?"
  running=$first; [ $ended = $first ] && running=$second
  wait $running
  same "the one that ran, after --quit" "$?" 0
fi

finish mpris
