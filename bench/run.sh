#!/bin/sh
# Runs the benchmark of a built tree: writes the synthetic facets into a temporary folder,
# times every job against its floor, and removes the folder again, also when interrupted.
#
#   bench/run.sh [BUILD-FOLDER]      (default build-bench; `make bench` builds it first)
#
# QUORVANE_BENCH_TMP chooses where the temporary folder goes (default /var/tmp; about 1 GB).
# QUORVANE_BENCH_PAIRS sets how often each job and its floor run (default 7, at least 5).
# The floor flushes its output to the disk, as the saves do; QUORVANE_BENCH_FLOOR_NOSYNC=1 times
# it without that flush. QUORVANE_BENCH_ONLY=TEXT runs only the jobs whose name holds TEXT.
set -eu

build=${1:-build-bench}
programs=$build/bench
cli=$build/src/cli/quorvane-cli
. "$(dirname "$0")/common.sh"
require_programs run.sh "$programs/quorvane-bench-facets" "$programs/quorvane-bench-floor" \
  "$programs/quorvane-bench"
make_data_folder quorvane-bench

floor_sync=
if [ "${QUORVANE_BENCH_FLOOR_NOSYNC:-0}" = 1 ]; then
  floor_sync=--floor-no-sync
fi

"$programs/quorvane-bench-facets" "$data"
"$programs/quorvane-bench" --cli "$cli" --floor "$programs/quorvane-bench-floor" --data "$data" \
  --pairs "${QUORVANE_BENCH_PAIRS:-7}" --only "${QUORVANE_BENCH_ONLY:-}" $floor_sync \
  --window-copy "$programs/quorvane-bench-windowcopy"
