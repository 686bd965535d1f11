#!/bin/sh
# Every text of the windows has its Czech translation, and the English plural forms are there:
# lupdate reads the sources into copies of the translation files, which then must hold no text
# that is new (unfinished), no text the sources lost (vanished or obsolete) and no empty
# translation. A text added without its Czech fails the suite here.
#
#   translations_complete.sh LUPDATE LCONVERT SOURCE_DIR
#
# Exits 77 (skipped) when lupdate is not installed.
set -eu
lupdate=$1
lconvert=$2
source=$3

[ -x "$lupdate" ] || { echo "lupdate not found at $lupdate: skipped"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

for name in quorvane_cs quorvane_en; do
  cp "$source/translations/$name.ts" "$scratch/$name.ts"
  only=""
  [ "$name" = quorvane_en ] && only=-pluralonly
  # The same reading of the sources as the build's update_translations target.
  (cd "$source" && "$lupdate" -locations none -I src -recursive src/ui src/app $only \
    -ts "$scratch/$name.ts") >"$scratch/$name.log" 2>&1 || {
    cat "$scratch/$name.log"
    exit 1
  }
  # Read back by lconvert as Qt's tools read it: a file they cannot read fails here too.
  [ -x "$lconvert" ] && "$lconvert" -i "$scratch/$name.ts" -o "$scratch/$name.read.ts"
  read="$scratch/$name.read.ts"
  [ -f "$read" ] || read="$scratch/$name.ts"
  for kind in unfinished vanished obsolete; do
    count=$(grep -c "type=\"$kind\"" "$read" || true)
    if [ "$count" -ne 0 ]; then
      echo "$name.ts: $count $kind entries after lupdate:"
      grep -B3 "type=\"$kind\"" "$read" | grep "<source>" | sed 's/^ */  /'
      status=1
    fi
  done
  empty=$(grep -cE "<translation>\s*</translation>|<translation/>|<numerusform>\s*</numerusform>|<numerusform/>" "$read" || true)
  if [ "$empty" -ne 0 ]; then
    echo "$name.ts: $empty empty translations"
    status=1
  fi
  translated=$(grep -c "<message" "$read" || true)
  echo "$name.ts: $translated entries; lupdate: $(grep Found "$scratch/$name.log" | sed 's/^ *//')"
done
exit $status
