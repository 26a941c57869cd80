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
# The bare system is kept as a tarball in $COMBSWEEP_SYSTEMS_CACHE (by default
# ~/.cache/combsweep), with the packages that runs download, so that the next
# run on this machine fetches nothing twice; each run unpacks a fresh one. A
# command runs in namespaces of its own: the system's /proc, /sys and /dev are
# mounted for it alone, and whatever it leaves running ends with it.
#
# Debian 13's source package of Allegro cannot be had from this machine's
# archive (its .dsc answers 404, while its orig tarball, the one of Debian
# 12's, comes): the clone's download cache is given Debian 12's .dsc and the
# tarball, which the scripts check against each other as they always do.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

suite=trixie
mirror=http://deb.debian.org/debian
systems=${COMBSWEEP_SYSTEMS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/combsweep}
bare=$systems/debian-$suite-minbase.tar
archives=$systems/debian-$suite-archives

usage() {
  echo "usage: system.sh make SOURCE_DIR DIR | run DIR COMMAND... | remove DIR" >&2
  exit 2
}

# Makes the cached bare system, unless it is there.
make_bare() {
  [[ -s $bare ]] && return 0
  ensure_packages debootstrap
  local scratch
  scratch=$(mktemp -d "$systems/debootstrap.XXXXXX")
  echo "making a bare Debian $suite with debootstrap (kept in $bare)"
  if ! debootstrap --variant=minbase "$suite" "$scratch/root" "$mirror" >"$scratch/debootstrap.log" 2>&1; then
    tail -n 20 "$scratch/debootstrap.log" >&2
    rm -rf "$scratch"
    echo "debootstrap could not make Debian $suite" >&2
    return 1
  fi
  tar -C "$scratch/root" -cf "$scratch/bare.tar" . && mv "$scratch/bare.tar" "$bare"
  rm -rf "$scratch"
}

make_system() {
  local source_dir=$1 dir=$2 root=$2/root
  mkdir -p "$systems" "$archives"
  make_bare
  rm -rf "$dir"
  mkdir -p "$root"
  tar -C "$root" -xf "$bare"
  # What this machine's network asks of its hosts: its name servers, and the authorities it
  # trusts beyond the usual (a proxy's, say), which ca-certificates takes in once it is there.
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  if [[ -d /usr/local/share/ca-certificates ]]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
  echo "cloning $source_dir into $root/root/combsweep"
  git clone --quiet "$source_dir" "$root/root/combsweep"
  # The source package, checked on this side as on every build.
  fetch_allegro_source >/dev/null
  mkdir -p "$root/root/combsweep/build-cache/download"
  cp "$cache_dir"/download/allegro4.4_*.dsc "$allegro_tarball" "$root/root/combsweep/build-cache/download/"
  echo "made Debian $suite in $root: $(. "$root/etc/os-release" && echo "$PRETTY_NAME"), $(du -sh "$root" | cut -f1)"
}

run_in() {
  local root=$1/root
  shift
  # Node takes this machine's extra authorities from the system's list, as here.
  export extra_ca=${NODE_EXTRA_CA_CERTS:+/etc/ssl/certs/ca-certificates.crt}
  [[ -d $root/root/combsweep ]] || { echo "no system in $1: make it first" >&2; return 1; }
  # A mount and PID namespace of its own: the mounts go, and every process in it ends, with it.
  # The system's tree is a mount of its own there, so that the system's / is a mount point, as
  # a namespace made inside it (by this script, run in the system) needs its / to be. This
  # script becomes unshare, so that a test's timeout, which kills it, ends them all.
  exec unshare --mount --pid --fork --kill-child --propagation private -- bash -c '
    root=$1 archives=$2
    shift 2
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${extra_ca:+NODE_EXTRA_CA_CERTS=$extra_ca} \
      bash -c "cd /root/combsweep && $*"
  ' run "$root" "$archives" "$@"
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
