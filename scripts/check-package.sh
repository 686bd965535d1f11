#!/bin/sh
# Builds the Debian package with `make package`, installs it the way a user would, runs both
# programs from where the package put them, checks the files a desktop looks for, and removes
# the package again. Needs root (or sudo) for apt-get; refuses to touch a quorvane that was
# installed before it started.
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=""; fi
# Other package work on the machine may hold the lock for a while; wait for it rather than fail.
APT="$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q "install ok installed"; then
  fail "a quorvane package is installed already; remove it first"
fi

make package
set -- build-package/quorvane_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package in build-package/, found: $*"
deb=$1

scratch=$(mktemp -d)
cleanup() {
  $APT purge quorvane >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

$APT install "./$deb"

for file in \
  /usr/bin/quorvane \
  /usr/bin/quorvane-cli \
  /usr/share/quorvane/README.md \
  /usr/share/quorvane/changelog.txt \
  /usr/share/quorvane/changelog_english.txt \
  /usr/share/applications/org.quorvane.Quorvane.desktop \
  /usr/share/icons/hicolor/scalable/apps/org.quorvane.Quorvane.svg \
  /usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml; do
  [ -f "$file" ] || fail "the package did not install $file"
done

# The window's translations are built into the program as resources, named in UTF-16.
for code in en cs; do
  strings -e b /usr/bin/quorvane | grep -qx "quorvane_$code.qm" ||
    fail "/usr/bin/quorvane carries no quorvane_$code.qm"
done

packaged=$(dpkg-query -W -f='${Version}' quorvane)
reported=$(/usr/bin/quorvane-cli --version)
[ "$reported" = "$packaged" ] ||
  fail "quorvane-cli --version says '$reported', the package is version '$packaged'"

# The window, offscreen, with a home of its own: it has to be still running when timeout ends it
# after five seconds (status 124); a program that cannot start ends sooner with its own status.
status=0
HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_RUNTIME_DIR="$scratch" \
  QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/quorvane >"$scratch/window.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  cat "$scratch/window.log" >&2
  fail "quorvane ended with status $status before its five seconds were up"
fi

# The validators of the desktop's own tools, where the machine has them.
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate /usr/share/applications/org.quorvane.Quorvane.desktop
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net /usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml
fi

echo "check-package: $deb installs and runs ($(($(date +%s) - started)) s)"
