#!/usr/bin/env bash
# The Linux radio device in the settings, between real processes, where no radio device is:
# what is no V4L2 node (a plain file, /dev/null) is refused without being opened, and kelvari
# with it in its settings does not hold it; kelvari --simulate neither opens nor holds a stored
# device, there or not. The claim on a working device between programs is checked in the
# guest, beside the kernel's own radio (scripts/v4l2-guest-checks).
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
. "$(dirname "$0")/../lib/checks.bash"
# The status and the messages of a kelvarictl run, in one string.
ctl() { local err; err=$("$ctl" "$@" 2>&1 >/dev/null); echo "$? $err"; }

plain=$work/plain
: >"$plain"
[ "$(ctl --device "$plain" status)" = "1 kelvarictl: $plain is not a radio device: it is a regular file" ] ||
  fail "a plain file: $(ctl --device "$plain" status)"
[ "$(ctl --device /dev/null status)" = "1 kelvarictl: /dev/null is not a radio device: it is a character device of another driver (1:3)" ] ||
  fail "/dev/null: $(ctl --device /dev/null status)"
settings() {  # settings DEVICE
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Ostrami\\Kelvari 1.0]\r\n"FMSystem"=dword:00000005\r\n"RadioDevice"="%s"\r\n\r\n' \
    "$1" >"$XDG_CONFIG_HOME/kelvari/kelvari.reg"
  chmod 600 "$XDG_CONFIG_HOME/kelvari/kelvari.reg"
}
# Waits until a command handed over is answered (one that drives no card, so a refused device
# does not fail it): start-up is through.
started() {
  for _ in $(seq 200); do "$program" --sleep 0 >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

# A plain file in the settings: refused, so not held.
settings "$plain"
"$program" >"$work/out" 2>&1 &
kelvari=$!
started || fail "kelvari with a plain file stored did not start: $(cat "$work/out")"
[ "$(ctl --device "$plain" status)" = "1 kelvarictl: $plain is not a radio device: it is a regular file" ] ||
  fail "kelvari holds a plain file: $(ctl --device "$plain" status)"
# A command that drives the refused device fails with its message.
for command in "--tune 98" "--mute"; do
  # shellcheck disable=SC2086  # the command's words
  said=$("$program" $command 2>&1)
  status=$?
  [ "$status $said" = "1 kelvari: $plain is not a radio device: it is a regular file" ] ||
    fail "kelvari $command with the device refused: $status $said"
done
kill "$kelvari"
wait "$kelvari" 2>/dev/null
kelvari=""

# --simulate drives the simulated card only: a stored device, there or not, is neither opened
# nor claimed. A command handed over is answered once start-up is through.
for stored in "$plain" "$work/radio-missing"; do
  settings "$stored"
  "$program" --simulate >"$work/out" 2>&1 &
  kelvari=$!
  started || fail "kelvari --simulate with $stored stored did not start: $(cat "$work/out")"
  status=$(ctl --device "$stored" status)
  case $status in
    *"in use by"*) fail "kelvari --simulate holds the stored device $stored: $status" ;;
  esac
  kill "$kelvari"
  wait "$kelvari" 2>/dev/null
  kelvari=""
done

finish "device claim"
