#!/usr/bin/env bash
# The options a man page describes are the ones the program's --help lists, both ways, and its
# synopsis names no other.
#   tests/program/man_page_options.sh MAN_PAGE COMMAND [ARG]...   (COMMAND ARG... --help is run)
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 MAN_PAGE COMMAND [ARG]..." >&2
  exit 2
fi
page=$1
shift
page_name=${page##*/}

# Options in roff source: \-\-port\-log becomes --port-log; the longest match wins.
options_in() { sed 's/\\-/-/g' | grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//'; }
section() { awk -v name="$1" '/^\.SH / { on = ($2 == name) } on' "$page"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
man_list=$work/man
synopsis_list=$work/synopsis
help_list=$work/help
# The tags of the option list: the line after each .TP.
section OPTIONS | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' | options_in | sort -u >"$man_list"
section SYNOPSIS | options_in | sort -u >"$synopsis_list"
# --help: the lines that start, indented, with an option ("  -h, --help  ..."); a value
# written on ("--record[=FORMAT]") is not part of the name.
"$@" --help >"$work/help-text"
grep -E '^ +-' "$work/help-text" | sed -E 's/^ +//; s/  .*//; s/ [^-,][^,]*$//' | tr ',' '\n' |
  sed -E 's/^ *//; s/ .*//; s/\[?=.*$//' | grep . | sort -u >"$help_list" || true

status=0
[ -s "$man_list" ] || { echo "$page_name: no options found under OPTIONS"; status=1; }
[ -s "$help_list" ] || { echo "$*: no options found in --help"; status=1; }
while read -r option; do
  echo "$page_name describes $option, which --help does not list"
  status=1
done < <(comm -23 "$man_list" "$help_list")
while read -r option; do
  echo "--help lists $option, which $page_name does not describe"
  status=1
done < <(comm -13 "$man_list" "$help_list")
while read -r option; do
  echo "$page_name names $option in its synopsis but does not describe it"
  status=1
done < <(comm -23 "$synopsis_list" "$man_list")
[ "$status" -eq 0 ] && echo "$page_name and --help list the same options: $(tr '\n' ' ' <"$man_list")"
exit "$status"
