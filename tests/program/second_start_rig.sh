# Shared by the second-start scripts: a throwaway home, settings and runtime folder, the
# running `kelvari --simulate` (start, stop) and a second start's expected answer (expect).
# Source it after setting program; sets work and settings, and brings tests/lib/checks.bash.
work=$(mktemp -d)
kelvari=""
trap '[ -n "$kelvari" ] && kill $kelvari 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
# A program a command starts logs under the throwaway home, never the caller's state folder.
unset DBUS_SESSION_BUS_ADDRESS XDG_STATE_HOME
mkdir -p "$HOME" "$XDG_CONFIG_HOME/kelvari" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
. "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.bash"
settings="$XDG_CONFIG_HOME/kelvari/kelvari.reg"

# expect STATUS STREAM TEXT -- ARGS...: a second start's status, and TEXT in stdout or stderr.
expect() {
  local status=$1 stream=$2 text=$3; shift 4
  "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  [ "$got" -eq "$status" ] || fail "kelvari $*: status $got, not $status; stderr: $(cat "$work/err")"
  grep -qF -- "$text" "$work/$stream" ||
    fail "kelvari $*: $stream lacks '$text': out '$(cat "$work/out")' err '$(cat "$work/err")'"
}

# stored TEXT / unstored TEXT: the settings file holds a line with TEXT, or none, once the
# running program's write has landed (it answers first, then writes).
stored() {
  for _ in $(seq 200); do grep -qF -- "$1" "$settings" && return 0; sleep 0.02; done
  return 1
}
unstored() {
  for _ in $(seq 200); do grep -qF -- "$1" "$settings" || return 0; sleep 0.02; done
  return 1
}

start() {
  : >"$work/ports"
  "$program" --simulate --port-log "$work/ports" >"$work/first.out" 2>"$work/first.err" &
  kelvari=$!
  for _ in $(seq 200); do
    [ -s "$work/ports" ] && "$program" --unmute >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  fail "the first start did not come up: $(cat "$work/first.err")"
}
stop() {
  "$program" --quit || fail "--quit: status $?"
  wait $kelvari
  kelvari=""
}

