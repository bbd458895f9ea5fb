#!/usr/bin/env bash
# The built kelvari started as people start it: without a display, with stray arguments, and
# on a display with no session bus, where it must start no process (watched with strace).
#
#   program_start.sh PATH_TO_KELVARI
set -uo pipefail
program=$1
. "$(dirname "$0")/../lib/checks.bash"
. "$(dirname "$0")/../../scripts/lib/desktop.bash"
need_tools program_start Xvfb strace
work=$(mktemp -d)
DISPLAY_PID=""
trap '[ -n "$DISPLAY_PID" ] && kill $DISPLAY_PID 2>/dev/null; rm -rf "$work"' EXIT
# Settings of its own, whoever runs the test.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

# expect STATUS STDERR_PART... -- ARGS...: runs the program without a display.
expect() {
  local status=$1; shift
  local parts=()
  while [ "$1" != -- ]; do parts+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  [ "$got" -eq "$status" ] || fail "kelvari $*: status $got, not $status; stderr: $(cat "$work/err")"
  for part in "${parts[@]}"; do
    grep -qF -- "$part" "$work/err" || fail "kelvari $*: stderr lacks '$part': $(cat "$work/err")"
  done
}

# No display: a message and status 1, not Qt's abort.
expect 1 "no display" "desktop session" "scripts/run-simulated" "QT_QPA_PLATFORM=offscreen" \
  -- --simulate
# Arguments that are not options: the usage text and status 2, before anything else.
usage="Usage: kelvari"
expect 2 "'stray'" "$usage" -- stray
expect 2 "'stray'" "$usage" -- --simulate stray
expect 2 "'tune'" "$usage" -- --port-log "$work/log" tune
expect 2 "-platform needs a value" "$usage" -- --simulate -platform
# An option of Qt's keeps its value.
expect 0 -- -platform offscreen --help

# A display with no session bus address: no bus helper (dbus-launch --autolaunch) or any other
# process may start. Once started, the program ends on SIGTERM as from a logout.
start_display "$work" 800x600 || exit 1
mkdir -m 700 "$work/runtime"
env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
  DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime" \
  strace -f -qq -e trace=execve,fork,vfork,clone,clone3 -o "$work/trace" \
  "$program" --simulate --port-log "$work/ports" >"$work/out" 2>"$work/err" </dev/null &
traced=$!
# Start-up has run once it tuned (the port log has lines); the tray icon and its bus come
# right after, so give them two more seconds.
for _ in $(seq 200); do [ -s "$work/ports" ] && break; sleep 0.1; done
[ -s "$work/ports" ] || fail "kelvari --simulate on a display: no tune within 20 s"
sleep 2
# The signal goes to the program, not to strace (its first traced process is the program).
pid=$(awk 'NR == 1 { print $1 }' "$work/trace")
[ -n "$pid" ] && kill -TERM "$pid"
wait $traced
status=$?
[ "$status" -eq 0 ] || fail "kelvari --simulate on a display: status $status; stderr: $(cat "$work/err")"
# Threads are clones with CLONE_THREAD; anything else is a new process.
started=$(grep -E 'execve\(|fork\(|clone3?\(' "$work/trace" | grep -v CLONE_THREAD | tail -n +2)
[ -z "$started" ] || fail "kelvari started processes with no session bus:
$started"

# The X server going away (a logout that takes the display first) takes the exit path as
# SIGTERM does: the on-exit mute reaches the card, and the program ends with status 0.
kill "$DISPLAY_PID" 2>/dev/null
wait "$DISPLAY_PID" 2>/dev/null
DISPLAY_PID=""
mkdir -p "$XDG_CONFIG_HOME/kelvari"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\n"MuteOnExit"=dword:00000000\n"AnimTray"=dword:00000000\n' \
  >"$XDG_CONFIG_HOME/kelvari/kelvari.reg"
rm -f "$work/ports"
start_display "$work" 800x600 || exit 1
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$DISPLAY" \
  XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
  "$program" --simulate --port-log "$work/ports" >"$work/out" 2>"$work/err" </dev/null &
kelvari=$!
for _ in $(seq 200); do [ -s "$work/ports" ] && break; sleep 0.1; done
sleep 2
before=$(grep -c '^out ' "$work/ports")
kill "$DISPLAY_PID"
wait "$DISPLAY_PID" 2>/dev/null
DISPLAY_PID=""
wait $kelvari
status=$?
[ "$status" -eq 0 ] || fail "kelvari after the X server went: status $status; stderr: $(cat "$work/err")"
after=$(grep -c '^out ' "$work/ports")
[ "$after" -gt "$before" ] || fail "kelvari after the X server went: no on-exit mute in the port log"

finish program_start
