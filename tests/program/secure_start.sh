#!/usr/bin/env bash
# Started with the raw-I/O capability, the program loads no plugin from where the user's
# environment points (QT_PLUGIN_PATH): a copy of the program with the capability, run with
# --simulate (it drops the capability and reaches no port) by user 65534, with Qt's plugin
# report on. The same copy without the capability does look there, which shows the report
# would tell. Needs root, setcap (libcap2-bin) and setpriv (util-linux).
#   secure_start.sh PATH_TO_KELVARI
set -uo pipefail
program=$1
. "$(dirname "$0")/../lib/checks.bash"
setcap=$(PATH=$PATH:/usr/sbin:/sbin command -v setcap || true)
if [ "$(id -u)" -ne 0 ] || [ -z "$setcap" ] || ! command -v setpriv >/dev/null; then
  echo "secure start: skipped, it needs root, setcap and setpriv"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$(dirname "$program")/kelvari-window.so" "$work/"
mkdir -p "$work/plugins/platforms" "$work/home/.config"
chown -R 65534:65534 "$work/home"
# The plugin folders Qt looked in while the copy ran for two seconds, one a line.
folders() {
  timeout 2 setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
    QT_DEBUG_PLUGINS=1 QT_PLUGIN_PATH="$work/plugins" "$work/kelvari" --simulate 2>&1 |
    grep -o 'checking directory path "[^"]*"'
}
plain=$(folders)
grep -qF "\"$work/plugins/platforms\"" <<<"$plain" ||
  fail "without the capability the user's plugin folder was not looked in: $plain"
"$setcap" cap_sys_rawio+ep "$work/kelvari"
secure=$(folders)
grep -q '"/' <<<"$secure" || fail "with the capability Qt looked in no plugin folder: did it start?"
grep -F "$work/plugins" <<<"$secure" &&
  fail "with the capability the program looked for plugins where the user's environment points"
finish "secure start"
