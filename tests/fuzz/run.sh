#!/bin/sh
# Runs every fuzz target of a libFuzzer build for the given seconds each, one after the other,
# and fails at the first that finds a crash, a leak, a hang or a broken property.
#
#   tests/fuzz/run.sh BUILD_FOLDER SECONDS [TARGET...]
#
# Each target starts from its committed corpus (tests/fuzz/corpus/<target>, only read) and keeps
# what it finds in BUILD_FOLDER/fuzz-corpus/<target>; the input of a fault is written to
# BUILD_FOLDER/fuzz-artifacts/<target>-crash-..., the file to add to the committed corpus with
# its fix.
#
# What a long run found worth keeping goes into the committed corpus by edges alone, which keeps
# it to tens of files:
#   build-fuzz/tests/fuzz/quorvane_fuzz_T -merge=1 -use_counters=0 tests/fuzz/corpus/T \
#     build-fuzz/fuzz-corpus/T
set -eu
cd "$(dirname "$0")/../.."

build=$1
seconds=$2
shift 2
targets=${*:-"uop statics definitions skiplist intparse"}

# The container and definitions targets write each input to a scratch file; in memory when
# the system has a folder for that.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=/dev/shm
  export TMPDIR
fi

for target in $targets; do
  # Inputs bigger than these reach nothing new: a container's tables and a few compressed
  # entries fit in 8 KB; the texts are lines.
  case $target in
    uop | statics) max_len=8192 ;;
    *) max_len=1024 ;;
  esac
  mkdir -p "$build/fuzz-corpus/$target" "$build/fuzz-artifacts"
  echo "== $target: $seconds s"
  "$build/tests/fuzz/quorvane_fuzz_$target" \
    -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$build/fuzz-corpus/$target" "tests/fuzz/corpus/$target"
done
