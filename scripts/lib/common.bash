# What the scripts in scripts/ share; they source it.

# need COMMAND PACKAGE [INSTALL_DEPS_OPTION]: ends the script, saying what to install, when
# COMMAND is missing.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "${0##*/}: $1 is missing: install the Debian package $2" \
       "(scripts/install-deps${3:+ $3} installs everything the scripts use)" >&2
  exit 1
}

# The time every file of a package gets, so that two builds give the same bytes: the caller's
# SOURCE_DATE_EPOCH, else the last commit's time, else the date of the changelog's top entry.
source_date_epoch() {
  local top commit=""
  top=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    return
  fi
  # Only when this tree is the checkout itself, not a copy unpacked inside another one.
  if command -v git >/dev/null 2>&1 &&
     [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
    commit=$(git -C "$top" log -1 --format=%ct 2>/dev/null || true)
  fi
  if [ -n "$commit" ]; then
    echo "$commit"
  else
    need dpkg-parsechangelog dpkg-dev
    dpkg-parsechangelog -l "$top/packaging/debian/changelog" -STimestamp
  fi
}
