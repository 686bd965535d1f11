#!/bin/sh
# The same commands run by the Linux build and, under Wine, by the Windows build of quorvane-cli,
# each side in its own copy of the same input files. After every step the files it writes, its
# standard output and its exit code must be the same on both sides, byte for byte.
#
#   scripts/windows-roundtrip.sh LINUX_CLI WINDOWS_CLI_EXE
#
# WINEPREFIX names the Wine folder to use (default: wineprefix beside the .exe's build). Every
# step says whether it ran and what it compared; a step whose subcommand this build lacks says
# so. The work folder is removed after a pass and kept after a failure.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 LINUX_CLI WINDOWS_CLI_EXE" >&2
  exit 2
fi
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
for program in "$linux_cli" "$windows_cli"; do
  [ -f "$program" ] || { echo "$program is missing: build it first" >&2; exit 2; }
done

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "Wine is missing: run scripts/install-deps.sh windows" >&2; exit 2; }
: "${WINEPREFIX:=$(dirname "$windows_cli")/../../wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
# Wine reads the arguments in the locale's character set; the names below are UTF-8.
export LC_ALL=C.UTF-8
"$wine" wineboot --init >/dev/null 2>&1 || true

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-roundtrip.XXXXXX")
mkdir "$work/linux" "$work/windows"
commands=$("$linux_cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')

now_ms() { date +%s%3N; }
started=$(now_ms)
ran=0
skipped=0
failed=0
report=""

note() { report="$report$1
"; }

has_command() {
  printf '%s\n' "$commands" | grep -qx "$1"
}

# step NAME SUBCOMMAND EXPECTED_EXIT "OUTPUT FILES" ARGUMENTS...
# Runs the arguments on both sides from their folders, then compares.
step() {
  name=$1 command=$2 expected=$3 outputs=$4
  shift 4
  if ! has_command "$command"; then
    skipped=$((skipped + 1))
    note "SKIPPED $name: this build has no '$command' command"
    return 0
  fi
  t0=$(now_ms)
  linux_rc=0
  (cd "$work/linux" && "$linux_cli" "$@" >"$work/$name.linux.out" 2>"$work/$name.linux.err") ||
    linux_rc=$?
  t1=$(now_ms)
  windows_rc=0
  (cd "$work/windows" && "$wine" "$windows_cli" "$@" >"$work/$name.windows.out" \
    2>"$work/$name.windows.err") || windows_rc=$?
  t2=$(now_ms)
  problems=""
  [ "$linux_rc" -eq "$expected" ] ||
    problems="$problems; Linux exit $linux_rc, not $expected ($(head -c 300 "$work/$name.linux.err"))"
  [ "$windows_rc" -eq "$linux_rc" ] ||
    problems="$problems; Windows exit $windows_rc ($(head -c 300 "$work/$name.windows.err"))"
  cmp -s "$work/$name.linux.out" "$work/$name.windows.out" || problems="$problems; standard output differs"
  # A refusal's text is the program's own and must match too; a system's reasons may not.
  if [ "$expected" -eq 1 ]; then
    cmp -s "$work/$name.linux.err" "$work/$name.windows.err" || problems="$problems; refusal text differs"
  fi
  compared=0
  for file in $outputs; do
    if [ ! -f "$work/linux/$file" ]; then
      problems="$problems; Linux wrote no $file"
    elif ! cmp -s "$work/linux/$file" "$work/windows/$file"; then
      problems="$problems; $file differs ($(cmp "$work/linux/$file" "$work/windows/$file" 2>&1 | head -1))"
    else
      compared=$((compared + $(wc -c <"$work/linux/$file")))
    fi
  done
  line=$(printf '%-22s Linux %6d ms  Wine %6d ms  %s files, %s bytes alike' "$name" \
    $((t1 - t0)) $((t2 - t1)) "$(echo $outputs | wc -w)" "$compared")
  if [ -n "$problems" ]; then
    failed=$((failed + 1))
    note "FAILED  $line${problems}"
  else
    ran=$((ran + 1))
    note "passed  $line"
  fi
}

# Inputs: a Tokuno map (1448x1448) of random cells with statics in a third of its blocks, and
# a second one to copy into; the same bytes on both sides.
make_inputs() {
  folder=$1 seed=$2
  mkdir -p "$folder"
  perl -e '
    use strict; use warnings;
    my ($folder, $seed) = @ARGV;
    srand($seed);
    my $blocks = 181 * 181;
    open(my $map, ">:raw", "$folder/map4.mul") or die;
    for (1 .. $blocks) {
      print $map pack("V", int(rand(2**32)));
      print $map pack("vc", int(rand(0x4000)), int(rand(256)) - 128) for 1 .. 64;
    }
    close($map);
    open(my $idx, ">:raw", "$folder/staidx4.mul") or die;
    open(my $sta, ">:raw", "$folder/statics4.mul") or die;
    my $offset = 0;
    for (1 .. $blocks) {
      my $count = rand() < 0.33 ? 1 + int(rand(6)) : 0;
      my $extra = int(rand(2**32));
      if ($count == 0) { print $idx pack("lVV", -1, 0, $extra); next; }
      print $idx pack("VVV", $offset, $count * 7, $extra);
      print $sta pack("vCCcv", int(rand(0x4000)), int(rand(8)), int(rand(8)),
                      int(rand(256)) - 128, int(rand(0x10000))) for 1 .. $count;
      $offset += $count * 7;
    }
    close($idx);
    close($sta);
  ' "$folder" "$seed"
}
make_inputs "$work/linux/src" 1
make_inputs "$work/linux/dst" 2
mkdir "$work/linux/nová" "$work/linux/direct" "$work/linux/velká" "$work/linux/uop"
cp -R "$work/linux/." "$work/windows/"

statics_of() {
  printf '%s/staidx4.mul %s/statics4.mul' "$1" "$1"
}
copy_files="--src-staidx src/staidx4.mul --src-statics src/statics4.mul --dst-staidx dst/staidx4.mul --dst-statics dst/statics4.mul"

step create-memory create 0 "nová/map4.mul nová/staidx4.mul nová/statics4.mul" \
  create --size 1448x1448 --number 4 --tile 3 --z 5 --map --statics --out nová -q
step create-direct create 0 "direct/map4.mul direct/staidx4.mul direct/statics4.mul" \
  create --size 1448x1448 --number 4 --tile 1000 --z -7 --map --statics --out direct --direct -q
# shellcheck disable=SC2086
step copy-memory copy 0 "dst/map4.mul $(statics_of dst)" \
  copy --src-map src/map4.mul --dst-map dst/map4.mul --region 8,16,727,519 --to 400,800 \
  --map --statics $copy_files --quiet
# A fixed altitude with equal bounds: a draw between two would seed from the clock.
# shellcheck disable=SC2086
step copy-direct copy 0 "dst/map4.mul $(statics_of dst)" \
  copy --src-map src/map4.mul --dst-map dst/map4.mul --region 600,600,1199,1047 --to 16,8 \
  --map --statics $copy_files --altitude fixed --z 7,7 --direct --quiet
# shellcheck disable=SC2086
step copy-refused copy 1 "dst/map4.mul $(statics_of dst)" \
  copy --src-map src/map4.mul --dst-map dst/map4.mul --region 0,0,1447,1447 --to 8,8 \
  --map --statics $copy_files --quiet
step enlarge-memory enlarge 0 "velká/map4.mul" enlarge src/map4.mul velká/map4.mul -q
step enlarge-direct enlarge 0 "velká/map4-direct.mul" \
  enlarge src/map4.mul velká/map4-direct.mul --direct -q
step convert-to-uop convert 0 "uop/map4LegacyMUL.uop" convert dst/map4.mul uop/map4LegacyMUL.uop -q
step convert-to-mul convert 0 "uop/map4.mul" convert uop/map4LegacyMUL.uop uop/map4.mul -q
step verify verify 0 "" verify --map dst/map4.mul --staidx dst/staidx4.mul --statics dst/statics4.mul --json -q
step compact compact 0 "$(statics_of dst)" compact --staidx dst/staidx4.mul --statics dst/statics4.mul -q
step render render 0 "radar.png" \
  render dst/map4.mul --out radar.png --staidx dst/staidx4.mul --statics dst/statics4.mul --scale 2 -q
step render-region render 0 "region.png" render src/map4.mul --out region.png --region 100,200,611,455 -q

finished=$(now_ms)
printf '%s' "$report"
echo "The round trip took $(((finished - started) / 1000)) s."
echo "roundtrip: $ran passed, $failed failed, $skipped skipped"
if [ "$failed" -ne 0 ]; then
  echo "The files of both sides are kept in $work"
  exit 1
fi
rm -rf "$work"
