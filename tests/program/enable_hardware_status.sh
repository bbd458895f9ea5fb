#!/usr/bin/env bash
# kelvari-enable-hardware --status as a user runs it: with a user's path, which lacks the sbin
# folders getcap lives in, it still reads the program's capability. Run on a copy whose
# program is a file of the test's own.
#   enable_hardware_status.sh PATH_TO_KELVARI_ENABLE_HARDWARE
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(type -P true)" "$work/program"
sed "s|^program=.*|program=$work/program|" "$1" >"$work/enable"
user_path=/usr/local/bin:/usr/bin:/bin
status() { env -i PATH="$user_path" sh "$work/enable" --status | sed -n 2p; }
. "$(dirname "$0")/../lib/checks.bash"
check() {  # check EXPECTED_LINE
  same "--status from a user's path" "$(status)" "$1"
}
check "capability: none"
# A capability to find (a harmless one, on the test's own copy of true) needs root to set.
if [ "$(id -u)" -eq 0 ] && PATH=$PATH:/usr/sbin:/sbin command -v setcap >/dev/null; then
  PATH=$PATH:/usr/sbin:/sbin setcap cap_net_bind_service+ep "$work/program"
  check "capability: $work/program cap_net_bind_service=ep"
else
  echo "skipped the case with a capability: setting one needs root and setcap (libcap2-bin)"
fi
finish enable_hardware_status
