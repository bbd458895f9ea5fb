# A desktop of one's own for the scripts and the shell tests: a virtual screen, a notification
# area and a private session bus. Source it; each start_* leaves the id of what it started for
# the caller to end.

# start_display DIR [WIDTHxHEIGHT]: an Xvfb of its own. Xvfb picks a free display itself and
# writes its number once it accepts clients, so two started at once never race for one. Sets
# DISPLAY (not exported) and DISPLAY_PID; fails, with what Xvfb said, when it did not start.
start_display() {
  local dir=$1 size=${2:-1024x768} _
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  DISPLAY_PID=$!
  for _ in $(seq 100); do
    grep -q . "$dir/display" 2>/dev/null && break
    kill -0 "$DISPLAY_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q . "$dir/display" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  DISPLAY=:$(tr -d '\n' <"$dir/display")
}

# start_trayer WIDTH HEIGHT [COLOUR]: trayer's notification area in the top right corner of DISPLAY.
# Sets TRAYER_PID; fails when it ended at once.
start_trayer() {
  # A colour of one's own is trayer's tint over nothing (alpha 0); else its plain grey.
  local colour=(--transparent false --tint 0x808080)
  [ -n "${3:-}" ] && colour=(--transparent true --alpha 0 --tint "$3")
  trayer --edge top --align right --widthtype pixel --width "$1" --height "$2" \
    --SetDockType false --SetPartialStrut false "${colour[@]}" \
    >/dev/null 2>&1 &
  TRAYER_PID=$!
  sleep 0.5  # the notification area's selection is taken before anything looks for it
  kill -0 "$TRAYER_PID" 2>/dev/null || { echo "trayer ended at once" >&2; return 1; }
}

# start_session_bus DIR: a private session bus at DIR/bus. Sets BUS_PID and exports
# DBUS_SESSION_BUS_ADDRESS; fails when it did not start.
start_session_bus() {
  local dir=$1 _
  dbus-daemon --session --nofork --address="unix:path=$dir/bus" >/dev/null 2>&1 &
  BUS_PID=$!
  for _ in $(seq 100); do
    [ -S "$dir/bus" ] && break
    sleep 0.05
  done
  [ -S "$dir/bus" ] || { echo "dbus-daemon did not start" >&2; return 1; }
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
}
