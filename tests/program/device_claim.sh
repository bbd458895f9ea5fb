#!/usr/bin/env bash
# One card, one owner for the Linux radio devices, between real processes: kelvari with the
# device in its settings holds it (also while it is not a working radio), kelvarictl is then
# refused with the device and the holder named and exit status 1, through a link to the same
# file too; once the holder is killed with SIGKILL the device is free at once. A plain file
# stands in for the device: it opens, and answers no radio call.
#
#   device_claim.sh PATH_TO_KELVARI PATH_TO_KELVARICTL
set -uo pipefail
program=$1
ctl=$2
work=$(realpath "$(mktemp -d)")
kelvari=""
trap '[ -n "$kelvari" ] && kill -9 "$kelvari" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_CONFIG_HOME/kelvari"
chmod 700 "$XDG_CONFIG_HOME/kelvari"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The status and the messages of a kelvarictl run, in one string.
ctl() { local err; err=$("$ctl" "$@" 2>&1 >/dev/null); echo "$? $err"; }

device=$work/radio
link=$work/fmradio
: >"$device"
ln -s "$device" "$link"
free="1 kelvarictl: $device is not a radio device"
[ "$(ctl --device "$device" status)" = "$free" ] || fail "nothing holds it: $(ctl --device "$device" status)"

printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\r\n"FMSystem"=dword:00000005\r\n"RadioDevice"="%s"\r\n\r\n' \
  "$link" >"$XDG_CONFIG_HOME/kelvari/kelvari.reg"
chmod 600 "$XDG_CONFIG_HOME/kelvari/kelvari.reg"
"$program" >"$work/out" 2>&1 &
kelvari=$!
held="1 kelvarictl: the radio device $device is in use by process $kelvari (kelvari)"
for _ in $(seq 200); do [ "$(ctl --device "$device" status)" = "$held" ] && break; sleep 0.05; done
[ "$(ctl --device "$device" tune 98000000)" = "$held" ] ||
  fail "held by kelvari: $(ctl --device "$device" tune 98000000); kelvari: $(cat "$work/out")"
[ "$(ctl --device "$link" mute)" = "1 kelvarictl: the radio device $link ($device) is in use by process $kelvari (kelvari)" ] ||
  fail "through the link: $(ctl --device "$link" mute)"

kill -9 "$kelvari"
wait "$kelvari" 2>/dev/null
kelvari=""
[ "$(ctl --device "$link" status)" = "1 kelvarictl: $link is not a radio device" ] || fail "after SIGKILL: $(ctl --device "$link" status)"

[ "$failures" = 0 ] && echo "device claim: all passed"
[ "$failures" = 0 ]
