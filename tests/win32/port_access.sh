#!/usr/bin/env bash
# The Windows program's ways to the ports under Wine (scripts/with-desktop), never a real port
# instruction: Wine's version set to win98 and to winxp runs the check's two branches (the probe,
# with a stand-in for giveio); the 32-bit program on winxp without giveio says "Access error"
# and goes on with the simulated card; the 64-bit program drives the card through a stand-in
# inpoutx64.dll that records its calls, and says "Access error" (touching no port) when the
# DLL is missing or its driver is not running.
#
#   port_access.sh BUILD64 BUILD32 WORK
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/wine.bash"
build64=$1 build32=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() {
  echo "port_access: $*" >&2
  exit 1
}
trap wine_end_prefix EXIT
wine_fresh_prefix "$work"
key='HKCU\Software\Ostrami\Kelvari 1.0'
# A card without a stereo report: the trace holds only what the commands do.
wine reg add "$key" /v FMSystem /t REG_DWORD /d 1 /f >/dev/null 2>&1
windows_version() { wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1; }
access_box() { xdotool search --onlyvisible --name '^Access error$' 2>/dev/null | head -1; }
running() { wine "$1" --toggle-mute >/dev/null 2>&1 && wine "$1" --toggle-mute >/dev/null 2>&1; }

# The check's branches, as Wine's version makes them.
check_probe() {  # check_probe VERSION STANDIN EXPECTED_FIRST_LINE EXPECTED_MESSAGE
  windows_version "$1"
  KELVARI_GIVEIO_STANDIN=$2 wine "$build32/tests/port_access_probe.exe" | tr -d '\r' >"$work/probe.txt"
  [ "$(head -1 "$work/probe.txt")" = "$3" ] ||
    fail "$1 (giveio stand-in $2): the check did $(head -1 "$work/probe.txt"), not $3"
  if [ -n "$4" ]; then
    grep -q "^Access error: $4" "$work/probe.txt" || fail "$1: no Access error about $4"
  else
    [ "$(wc -l <"$work/probe.txt")" -eq 1 ] || fail "$1: a message where none belongs: $(tail -1 "$work/probe.txt")"
  fi
}
check_probe win98 0 'platform=1 asked=none closed=0 granted=1' ''
check_probe winxp 1 'platform=2 asked=\\.\giveio closed=1 granted=1' ''
check_probe winxp 0 'platform=2 asked=\\.\giveio closed=0 granted=0' "Couldn't access giveio device"

# A program that must say "Access error" and then go on (the box dismissed), touching no port.
# The port log shows the simulated card's start-up then.
refused_start() {  # refused_start EXE NAME
  wine "$1" --port-log "$work/$2.log" >"$work/$2.out" 2>&1 &
  local program=$!
  wait_for 30 bash -c '[ -n "$(xdotool search --onlyvisible --name "^Access error$" 2>/dev/null)" ]' ||
    { import -window root "$work/$2-no-box.png"; fail "$2: no Access error box"; }
  import -window root "$work/$2-box.png"
  xdotool key --window "$(access_box)" Return 2>/dev/null
  wait_for 30 running "$1" || fail "$2: the program did not go on after the box"
  wine "$1" --quit >/dev/null 2>&1 || fail "$2: --quit failed"
  wait "$program" || fail "$2: ended with status $?"
}

windows_version winxp
refused_start "$build32/kelvari.exe" giveio-missing

mkdir -p "$work/app64"
cp "$build64/kelvari.exe" "$work/app64/"
refused_start "$work/app64/kelvari.exe" dll-missing

cp "$build64/tests/standin/inpoutx64.dll" "$work/app64/"
export KELVARI_INPOUT_LOG="$work/dll-closed.txt"
KELVARI_INPOUT_CLOSED=1 refused_start "$work/app64/kelvari.exe" dll-closed
# The DLL's lines end with CR LF.
[ "$(tr -d '\r' <"$work/dll-closed.txt" | sort -u)" = IsInpOutDriverOpen ] ||
  fail "with its driver not running the DLL was asked for more: $(sort -u "$work/dll-closed.txt" | tr '\r\n' '  ')"

# The DLL with its driver running: every port access of the trace is one call of the DLL.
export KELVARI_INPOUT_LOG="$work/dll.txt"
wine "$work/app64/kelvari.exe" --port-log "$work/dll.log" >"$work/dll.out" 2>&1 &
program=$!
wait_for 30 running "$work/app64/kelvari.exe" || fail "the program on the DLL did not start"
sleep 1
[ -z "$(access_box)" ] || fail "an Access error with the DLL's driver running"
wine "$work/app64/kelvari.exe" --quit >/dev/null 2>&1
wait "$program" || fail "the program on the DLL ended with status $?"
tr -d '\r' <"$work/dll.txt" >"$work/dll-lines.txt"
[ "$(head -1 "$work/dll-lines.txt")" = IsInpOutDriverOpen ] || fail "the DLL's driver was not asked about first"
tr -d '\r' <"$work/dll.log" | awk '$1 == "out" { print "Out32", $2, $3 } $1 == "in" { print "Inp32", $2 }' \
  >"$work/expected-calls.txt"
grep -v '^IsInpOutDriverOpen$' "$work/dll-lines.txt" >"$work/dll-calls.txt"
[ -s "$work/dll-calls.txt" ] || fail "the DLL was never called for the card"
diff "$work/expected-calls.txt" "$work/dll-calls.txt" >"$work/dll.diff" ||
  fail "the DLL's calls are not the port trace (see $work/dll.diff)"
echo "port_access: win98 and winxp take their branches; without giveio, the DLL or its driver" \
     "the program says Access error and touches no port; through the DLL it makes" \
     "$(wc -l <"$work/dll-calls.txt") calls, the trace's"
