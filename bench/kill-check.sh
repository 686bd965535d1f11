#!/bin/sh
# Kills a full-size whole-file copy of map and statics with SIGKILL at many moments, lets
# `quorvane-cli info` open the map after each kill, and tells whether the three files are wholly
# the old set or wholly the new one. Prints one line per kill and a summary; exits 1 when any
# kill left a mixed set.
#
#   bench/kill-check.sh [BUILD-FOLDER] [KILLS]     (default build-bench and 48; `make bench`
#                                                   builds the folder)
#
# QUORVANE_BENCH_TMP chooses where the temporary folder goes (default /var/tmp; about 700 MB).
set -eu

build=${1:-build-bench}
kills=${2:-48}
cli=$build/src/cli/quorvane-cli
facets=$build/bench/quorvane-bench-facets
. "$(dirname "$0")/common.sh"
require_programs kill-check.sh "$cli" "$facets"
make_data_folder quorvane-kill
"$facets" "$data" >/dev/null

set_of() {
  cat "$1/map0.mul" "$1/staidx0.mul" "$1/statics0.mul" | md5sum | cut -d' ' -f1
}

# The copy itself, not a shell around it, is what the kill must reach: with "background", it
# runs as a background job whose process id is in $!.
copy() {
  set -- "$cli" copy --quiet --map --statics --region 0,0,7167,4095 --to 0,0 \
    --src-map "$data/source/map0.mul" --dst-map "$data/dst/map0.mul" \
    --src-staidx "$data/source/staidx0.mul" --src-statics "$data/source/statics0.mul" \
    --dst-staidx "$data/dst/staidx0.mul" --dst-statics "$data/dst/statics0.mul"
  if [ "$mode" = background ]; then
    "$@" &
  else
    "$@"
  fi
}

reset() {
  rm -rf "$data/dst"
  mkdir "$data/dst"
  cp "$data/pristine/map0.mul" "$data/pristine/staidx0.mul" "$data/pristine/statics0.mul" "$data/dst/"
  sync
}

old=$(set_of "$data/pristine")
reset
start=$(date +%s%N)
mode=foreground
copy
duration_ms=$((($(date +%s%N) - start) / 1000000))
new=$(set_of "$data/dst")
echo "a whole run takes ${duration_ms} ms; kills spread over it"

olds=0
news=0
mixed=0
i=0
while [ "$i" -lt "$kills" ]; do
  reset
  # Moments from the start to a little past the usual end, evenly spread.
  delay_ms=$((i * (duration_ms + duration_ms / 4) / kills))
  mode=background
  copy
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  notice=$("$cli" info "$data/dst/map0.mul" 2>&1 >/dev/null || true)
  now=$(set_of "$data/dst")
  if [ "$now" = "$old" ]; then
    state=old
    olds=$((olds + 1))
  elif [ "$now" = "$new" ]; then
    state=new
    news=$((news + 1))
  else
    state=MIXED
    mixed=$((mixed + 1))
  fi
  left=$(find "$data/dst" -name '.*' -type f | wc -l)
  echo "kill $((i + 1)) at ${delay_ms} ms: $state, $left hidden files left${notice:+, info said: $notice}"
  i=$((i + 1))
done
echo "$kills kills: $olds wholly old, $news wholly new, $mixed mixed"
[ "$mixed" -eq 0 ]
