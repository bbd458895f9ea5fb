#!/usr/bin/env bash
# The Windows program's pictures, kept in the tree (src/win32/pictures: the Windows build has
# no Qt to draw them), must be what the Linux program's artwork draws now, byte for byte.
#   pictures_match.sh TOOL KEPT_DIR WORK_DIR
set -euo pipefail
tool=$1 kept=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
"$tool" "$work"
if ! diff -r "$kept" "$work" >/dev/null; then
  echo "pictures_match: src/win32/pictures differ from what the artwork draws now;" \
       "redraw them: kelvari-win32-pictures src/win32/pictures" >&2
  diff -rq "$kept" "$work" >&2 || true
  exit 1
fi
echo "pictures_match: the $(ls "$work" | wc -l) pictures equal the artwork's"
