#!/usr/bin/env bash
# A bare Debian 13 (trixie) for the debian13 tests: debootstrap's minbase and
# nothing more, as a new user's system starts, with a clean clone of the tree
# in /root/combsweep.
#
#   system.sh make SOURCE_DIR DIR    makes DIR/root from the cached bare system
#                                    (making the cache first if there is none),
#                                    and clones SOURCE_DIR into it
#   system.sh run DIR COMMAND...     runs COMMAND with bash in /root/combsweep
#                                    there, as root, and ends with its status
#   system.sh remove DIR             removes DIR
#
# The bare system is made and kept as scripts/systems.sh keeps a system (as a
# tarball in ~/.cache/combsweep, unpacked fresh for each run), and a command
# runs there in namespaces of its own, which end with it.
#
# Debian 13's source package of Allegro cannot be had from this machine's
# archive (its .dsc answers 404, while its orig tarball, the one of Debian
# 12's, comes): the clone's download cache is given Debian 12's .dsc and the
# tarball, which the scripts check against each other as they always do.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/systems.sh"

suite=trixie

usage() {
  echo "usage: system.sh make SOURCE_DIR DIR | run DIR COMMAND... | remove DIR" >&2
  exit 2
}

make_system() {
  local source_dir=$1 dir=$2 root=$2/root bare
  bare=$(bare_system "$suite")
  unpack_system "$bare" "$dir"
  echo "cloning $source_dir into $root/root/combsweep"
  git clone --quiet "$source_dir" "$root/root/combsweep"
  # The source package, checked on this side as on every build.
  fetch_allegro_source >/dev/null
  mkdir -p "$root/root/combsweep/build-cache/download"
  cp "$cache_dir"/download/allegro4.4_*.dsc "$allegro_tarball" "$root/root/combsweep/build-cache/download/"
  echo "made Debian $suite in $root: $(. "$root/etc/os-release" && echo "$PRETTY_NAME"), $(du -sh "$root" | cut -f1)"
}

# Runs COMMAND with bash in the clone. This script becomes the namespaces' unshare, so that a
# test's timeout, which kills it, ends everything in the system.
run_in() {
  local dir=$1
  shift
  [[ -d $dir/root/root/combsweep ]] || { echo "no system in $dir: make it first" >&2; return 1; }
  in_system_command "$dir" -- bash -c "cd /root/combsweep && $*"
  exec "${in_system[@]}"
}

if ((EUID != 0)); then
  echo "skipped: a Debian system of its own needs root (debootstrap, chroot)"
  exit 77
fi
case ${1:-} in
  make) (($# == 3)) || usage; make_system "$2" "$3" ;;
  run) (($# >= 3)) || usage; dir=$2; shift 2; run_in "$dir" "$@" ;;
  remove) (($# == 2)) || usage; rm -rf "${2:?}" ;;
  *) usage ;;
esac
