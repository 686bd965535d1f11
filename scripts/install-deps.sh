#!/bin/sh
# Installs the Debian packages the build and the tests need, and only those that are missing,
# so that running it again costs nothing.
#
#   scripts/install-deps.sh           what `make build` and `make test` need
#   scripts/install-deps.sh windows   that, plus the Windows cross build and Wine for its tests
#                                     (`make test-windows`; Wine alone is several hundred MB,
#                                     which a Linux build need not pay for)
#   scripts/install-deps.sh fuzz      that, plus clang 14 and its libFuzzer for `make fuzz`
set -eu

packages="cmake make g++ pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libsimpleini-dev libcli11-dev libgtest-dev libgmock-dev clang-format libpng-dev zlib1g-dev libdeflate-dev dpkg-dev file"
windows_packages="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64"
# The sanitizer runtimes are only recommended by clang, which --no-install-recommends skips.
fuzz_packages="clang-14 libfuzzer-14-dev libclang-rt-14-dev"

case "${1:-}" in
  "") ;;
  windows) packages="$packages $windows_packages" ;;
  fuzz) packages="$packages $fuzz_packages" ;;
  *)
    echo "usage: $0 [windows|fuzz]" >&2
    exit 2
    ;;
esac

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "Missing packages:$missing (run this script as root to install them)" >&2
    exit 1
  fi
else
  SUDO=""
fi

echo "Installing:$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
