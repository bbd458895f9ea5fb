# What the scripts that run the Windows programs under Wine share; they source it.

# wine_program_pid EXE: the process of the Windows program EXE in $WINEPREFIX (wine runs a
# launcher, start.exe, that starts the program as a process apart), or status 1.
wine_program_pid() {
  local name=${1##*/} p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/cmdline"; } 2>/dev/null | head -1 | grep -qi "[\\/]$name\$" || continue
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    echo "${p#/proc/}"
    return 0
  done
  return 1
}

# wine_icon_place: "X Y", the middle of the Wine tray icon docked in trayer's panel, or nothing.
wine_icon_place() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { inpanel = 1; next }
    inpanel && /explorer.exe/ { split($NF, a, "+"); split($(NF-1), s, "x"); sub(/\+.*/, "", s[2]);
      print a[2] + int(s[1] / 2), a[3] + int(s[2] / 2); exit }
    inpanel && /^     0x/ { inpanel = 0 }'
}

# wine_fresh_prefix DIR: a throwaway Wine prefix in DIR/prefix, made and its server kept up for
# the run (a program started later finds it ready). Needs DISPLAY for wineboot.
wine_fresh_prefix() {
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine wineboot --init </dev/null >/dev/null 2>&1
}

# wine_end_prefix: stops the prefix's server and removes the prefix, over a gigabyte; the logs
# and pictures beside it stay.
wine_end_prefix() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}

# wait_for SECONDS COMMAND...: until COMMAND succeeds; status 1 if it never did.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
