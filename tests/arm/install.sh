#!/usr/bin/env bash
# Set-up for the ARM tests: a bare Debian system of this machine's release
# (scripts/systems.sh) in DIR/root with the package DEB installed in it as a
# user installs it, apt-get bringing what it depends on for the package's
# architecture. The tests run the program under qemu-user with that system as
# its root for libraries (QEMU_LD_PREFIX), so that the package's Depends are
# seen to be enough.
#
#   install.sh DEB DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/systems.sh"

deb=${1:?usage: install.sh DEB DIR}
dir=${2:?usage: install.sh DEB DIR}
if ((EUID != 0)); then
  echo "skipped: a Debian system of its own needs root (debootstrap, chroot)"
  exit 77
fi
[[ -f $deb ]] || { echo "FAIL: no package $deb" >&2; exit 1; }
arch=$(dpkg-deb -f "$deb" Architecture)
suite=$(this_suite)
bare=$(bare_system "$suite")
rm -rf "$dir"
unpack_system "$bare" "$dir"
mkdir -p "$dir/root/packages"
cp "$deb" "$dir/root/packages/"
echo "installing $(basename "$deb") in a bare Debian $suite, with its dependencies for $arch"
run_in_system "$dir" -- bash -c "set -e
  dpkg --add-architecture $arch
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends /packages/$(basename "$deb") >/dev/null"
echo "installed: $(run_in_system "$dir" -- dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' combsweep libwayland-client0 libx11-6)"
