#!/usr/bin/env bash
# The sound libraries are loaded only by a run that uses sound, the RDS library only by one that
# reads RDS: kelvarictl tuning a card or a radio device maps none of ALSA's library, libsndfile
# (and its codecs) and libv4l2rds; a recording maps the first two, but a WAV recording, written
# by the program itself, maps ALSA's library only.
#
#   sound_libraries.sh PATH_TO_KELVARICTL
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/checks.bash"

# loaded ARGS...: the sound and RDS libraries the run opened, one a line.
loaded() {
  LD_DEBUG=files "$tool" "$@" 2>&1 >/dev/null | grep -oE 'file=[^ ;]*(asound|sndfile|v4l2rds)[^ ;]*' |
    sed 's|.*/||; s/file=//' | sort -u
}

for args in "--bus sim tune 91200000" "--bus sim --trace tune 91200000 mute" \
            "--bus dry --read 0xff probe"; do
  # shellcheck disable=SC2086
  got=$(loaded $args)
  # shellcheck disable=SC2086
  "$tool" $args >/dev/null 2>&1 || fail "kelvarictl $args failed"
  [ -z "$got" ] || fail "kelvarictl $args loaded: $got"
done

# A radio device that is not there fails before any library is needed.
got=$(loaded --device "$work/radio0" tune 91200000)
[ -z "$got" ] || fail "kelvarictl --device tune loaded: $got"

# ALSA's "null" device captures silence on any machine.
got=$(loaded --bus sim --audio-source null record "$work/a.flac" 1)
grep -q '^libasound' <<<"$got" || fail "a recording did not load ALSA's library: $got"
grep -q '^libsndfile' <<<"$got" || fail "a recording did not load libsndfile: $got"
[ -s "$work/a.flac" ] || fail "the recording wrote no file"
got=$(loaded --bus sim --audio-source null record "$work/a.wav" 1)
grep -q '^libasound' <<<"$got" || fail "a WAV recording did not load ALSA's library: $got"
grep -q '^libsndfile' <<<"$got" && fail "a WAV recording loaded libsndfile: $got"
[ -s "$work/a.wav" ] || fail "the WAV recording wrote no file"

finish sound_libraries
