#!/usr/bin/env bash
# A second start hands its command over without loading Qt or a sound library (the launcher
# loads the window program only to run it), and says so when no program runs.
#
#   hand_over_libraries.sh PATH_TO_KELVARI
set -uo pipefail
program=$1
work=$(mktemp -d)
kelvari=""
trap '[ -n "$kelvari" ] && kill $kelvari 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# heavy ARGS...: runs a start; prints the Qt and sound libraries it opened, then its status.
heavy() {
  LD_DEBUG=files "$program" "$@" 2>"$work/debug" >/dev/null
  local status=$?
  grep -oE 'file=[^ ;]*(Qt6|asound|sndfile)[^ ;]*' "$work/debug" | sed 's|.*/||' | sort -u
  echo "status $status"
}

got=$(heavy --next)
[ "$(tail -n 1 <<<"$got")" = "status 1" ] || fail "--next with none running: $got"
[ "$(wc -l <<<"$got")" -eq 1 ] || fail "--next with none running loaded: $got"

"$program" --simulate >"$work/first.out" 2>"$work/first.err" &
kelvari=$!
for _ in $(seq 200); do "$program" --unmute >/dev/null 2>&1 && break; sleep 0.05; done
"$program" --unmute >/dev/null 2>&1 || fail "the program never answered: $(cat "$work/first.err")"
got=$(heavy --mute)
[ "$(tail -n 1 <<<"$got")" = "status 0" ] || fail "--mute: $got"
[ "$(wc -l <<<"$got")" -eq 1 ] || fail "a second start loaded: $got"
# The running program is the window program, loaded by the launcher into its own process.
grep -q 'kelvari-window.so' "/proc/$kelvari/maps" || fail "the first start runs no window program"

exit $((failures > 0))
