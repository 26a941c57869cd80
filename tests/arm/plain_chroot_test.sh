#!/usr/bin/env bash
# scripts/package --arch inside a plain chroot, whose / is not a mount point:
# its system of its own needs a mount namespace that such a / cannot have, so
# it says what it needs, before it installs or makes anything; and with what
# it names done (the chroot's directory bound onto itself), a command runs in
# such a system from inside the chroot. The chroot is a bare Debian of this
# machine's release (scripts/systems.sh), with a clean export of SOURCE_DIR.
#
#   plain_chroot_test.sh SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/systems.sh"

source_dir=${1:?usage: plain_chroot_test.sh SOURCE_DIR}
if ((EUID != 0)); then
  echo "skipped: a chroot needs root"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bare=$(bare_system "$(this_suite)")
unpack_system "$bare" "$work/chroot"
chroot_dir=$work/chroot/root
git -C "$source_dir" archive --prefix=combsweep/ HEAD | tar -x -C "$chroot_dir/root"

# Runs the bash script SCRIPT in the chroot, with this machine's systems cache and /proc, in a
# mount namespace of this test's own; BOUND says whether the chroot's directory is bound onto
# itself first. Sets `status` and `said`.
in_chroot() {
  local bound=$1 script=$2
  status=0
  said=$(unshare --mount --propagation private -- bash -c '
    dir=$1 cache=$2 bound=$3 script=$4
    if ((bound)); then mount --bind "$dir" "$dir"; fi
    mkdir -p "$dir/cache"
    mount --bind "$cache" "$dir/cache"
    mount -t proc proc "$dir/proc"
    exec chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      COMBSWEEP_SYSTEMS_CACHE=/cache bash -c "cd /root/combsweep && $script"
  ' test "$chroot_dir" "$systems" "$bound" "$script" 2>&1) || status=$?
}

in_chroot 0 'mountpoint -q / && echo "/ is a mount point"; bash scripts/package --arch arm64'
((status == 1)) || fail "scripts/package --arch in a plain chroot ended with $status: $said"
[[ $said == *"needs / to be a mount point"*"mount --bind DIR DIR"* ]] || fail "it said: $said"
[[ $said != *"/ is a mount point"* && $said != *installing* && $said != *debootstrap* ]] ||
  fail "it went on before it said what it needs: $said"
echo "ok: in a plain chroot, it says what it needs and nothing more: ${said##*==> }"

in_chroot 1 'source scripts/lib.sh && source scripts/systems.sh &&
  unpack_system "$(bare_system "$(this_suite)")" /tmp/inner && run_in_system /tmp/inner -- cat /etc/debian_version'
((status == 0)) || fail "with the chroot bound onto itself, a command in a system of its own ended with $status: $said"
echo "ok: with the chroot's directory bound onto itself, a command runs in a system of its own: Debian ${said##*$'\n'}"
