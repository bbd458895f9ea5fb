# One way to write a shell check: the shell tests source it, count what fails and end with
# finish. Every failure is said on its own line, the run goes on, and the status tells.

failures=0

# fail WHAT...: one check failed.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# same WHAT GOT EXPECTED: fails unless the two are equal.
same() { [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"; }

# need_tools TEST TOOL...: ends the test, naming what to install, when a tool is missing.
need_tools() {
  local test=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "$test: needs $tool (scripts/install-deps installs it)" >&2; exit 1; }
  done
}

# finish TEST: ends the test, 0 when every check passed, 1 with the count otherwise.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
  exit 0
}
