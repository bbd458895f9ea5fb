#!/usr/bin/env bash
# The scripts in scripts/ and .ci/ use no file outside the repository, say which package to
# install when a tool they need is missing, and scripts/with-desktop gives a command a desktop
# of its own. Needs Xvfb and trayer (scripts/install-deps).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/tests/lib/checks.bash"

# --- nothing outside the repository ------------------------------------------------------
# The scripts run from the repository's top, so any ../ (but the one that gets them there)
# leads out of it, and so does an absolute path into a home or work folder.
while read -r script; do
  name=${script#"$root/"}
  if grep -nE '(^|[^/[:alnum:]_}])\.\./' "$script" >"$work/hits" ||
     grep -nE '(^|[^[:alnum:]_.$-])/(work|home|root|srv|mnt|media|opt)(/|$)' "$script" >>"$work/hits"; then
    fail "$name refers to files outside the repository:"
    sed 's/^/    /' "$work/hits"
  fi
done < <(find "$root/scripts" "$root/.ci" -type f | sort)

# --- a missing tool is named with its package ---------------------------------------------
# A path with only the few tools the scripts need before they look for the missing one.
mkdir "$work/bin"
for tool in bash dirname realpath mktemp rm dpkg-deb; do
  ln -s "$(type -P "$tool")" "$work/bin/$tool"
done
expect_missing() {  # expect_missing TOOL PACKAGE COMMAND [ARG]...
  local tool=$1 package=$2
  shift 2
  local rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin" "$@" >"$work/out" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ] || ! grep -qF "$tool is missing: install the Debian package $package" "$work/out"; then
    fail "${*#"$root/"} without $tool: status $rc and not the package to install:"
    sed 's/^/    /' "$work/out"
  fi
}
expect_missing Xvfb xvfb "$root/scripts/with-desktop" true
mkdir -p "$work/build"
ln -s "$(type -P true)" "$work/build/kelvari"
KELVARI_BUILD_DIR=$work/build expect_missing Xvfb xvfb "$root/scripts/tray-benchmark" 1
expect_missing lintian lintian "$root/scripts/check-package" "$work/none.deb"
expect_missing Xvfb xvfb "$root/scripts/screenshots" "$work/build" "$work/shots"

# Nothing built: the tools that run the build's program say to build first.
expect_build_first() {  # expect_build_first COMMAND [ARG]...
  local rc=0
  env -u DISPLAY KELVARI_BUILD_DIR="$work/empty" "$@" >"$work/out" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q 'build first (scripts/build)' "$work/out"; then
    fail "${1##*/} without a build: status $rc:"
    sed 's/^/    /' "$work/out"
  fi
}
expect_build_first "$root/scripts/tray-benchmark" 1
expect_build_first "$root/scripts/screenshots" "$work/empty" "$work/shots"

# --- a desktop of its own ------------------------------------------------------------------
# COMMAND sees a live X server with a notification area's owner running, its status comes
# back, and the server is gone afterwards. The desktop's own processes are checked (its
# children, beside COMMAND), not the display's number or any trayer: other tests start their
# own servers meanwhile, and Xvfb -displayfd gives the next one the number just freed.
rc=0
env -u DISPLAY "$root/scripts/with-desktop" bash -c '
  echo "$DISPLAY" >"$0"
  [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ] || exit 1
  server=$(pgrep -P "$PPID" -x Xvfb) || exit 1
  trayer=$(pgrep -P "$PPID" -x trayer) || exit 1
  echo "$server $trayer" >"$0.pids"
  exit 5' "$work/display" >"$work/out" 2>&1 || rc=$?
if [ "$rc" -ne 5 ]; then
  fail "with-desktop: the command ended with $rc, not its own 5:"
  sed 's/^/    /' "$work/out"
fi
display=$(cat "$work/display" 2>/dev/null || true)
if [ -z "$display" ]; then
  fail "with-desktop: the command saw no DISPLAY"
else
  read -r server trayer <"$work/display.pids" || true
  for pid in $server $trayer; do
    if kill -0 "$pid" 2>/dev/null; then
      fail "with-desktop: its $(cat "/proc/$pid/comm" 2>/dev/null) (process $pid) is still there after the command ended"
    fi
  done
  [ -n "${trayer:-}" ] || fail "with-desktop: the command did not see the desktop's own server and trayer"
fi

finish scripts
