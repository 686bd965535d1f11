# What run.sh and kill-check.sh share; sourced, not run.

# Ends the script with exit code 2 unless every program given after the script's name is there.
require_programs() {
  script=$1
  shift
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "$script: $program is missing; build the bench preset first (make bench)" >&2
      exit 2
    fi
  done
}

# Sets data to a new folder named after the prefix under QUORVANE_BENCH_TMP (default /var/tmp),
# removed when the script ends, however it ends.
make_data_folder() {
  data=$(mktemp -d "${QUORVANE_BENCH_TMP:-/var/tmp}/$1.XXXXXX")
  trap 'rm -rf "$data"' EXIT
  trap 'exit 130' INT TERM HUP
}
