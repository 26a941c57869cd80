# Debian systems of their own, made with debootstrap: for a build that must
# not touch this machine's packages (a cross build, whose development packages
# would replace this machine's), and for the tests that try the scripts on a
# bare install. Sourced after lib.sh, not run.
#
# A system is kept as a tarball in $COMBSWEEP_SYSTEMS_CACHE (by default
# ~/.cache/combsweep), with the packages that runs in it download, so that the
# next run on this machine fetches nothing twice; each use unpacks a fresh one.
# A command runs in it as root, in mount and PID namespaces of its own: the
# system's /proc, /sys and /dev are mounted for it alone, and whatever it
# leaves running ends with it. Everything here needs root (through sudo when
# the script is not root).

systems=${COMBSWEEP_SYSTEMS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/combsweep}
# How long a run waits for another that holds what it needs (making a system, apt's downloads).
lock_wait_seconds=${COMBSWEEP_LOCK_WAIT_SECONDS:-1800}

# Takes the lock on the open file descriptor FD, for the file LOCK; while another run holds it,
# says that it waits for that run, which is doing WHAT, and waits at most lock_wait_seconds.
# Fails, saying so, if the other run still holds it then.
take_lock() {
  local fd=$1 lock=$2 what=$3
  flock -n "$fd" && return 0
  say "waiting (at most $((lock_wait_seconds / 60)) minutes) for another run, which is $what ($lock)"
  flock -w "$lock_wait_seconds" "$fd" && return 0
  say "gave up waiting for the other run, which is $what: if none runs, remove $lock"
  return 1
}

# Prints the archive that this machine's apt takes its release's packages from (the URI of the
# entry of its distribution's own archive: the user's own mirror, say, and never a third party's
# repository beside it), from which the systems are made too.
apt_archive() {
  apt_source_entry | sed -n 's/^URIs: //p'
}

# Prints the keyring that entry is signed with (its Signed-By), where it names a file: the
# archive's Release is checked against it as the systems are made. Nothing where the entry
# names none (apt's own keyrings, which debootstrap's default is among) or holds its key inline.
apt_keyring() {
  local keyring
  keyring=$(apt_source_entry | sed -n 's/^Signed-By: *//p' | head -n 1)
  [[ $keyring == /* && -f $keyring ]] && printf '%s' "$keyring"
  return 0
}

# Prints the proxy that this machine's apt goes through for SCHEME (http or https), if it has
# one. An https proxy left unset is the http one, as apt takes it.
apt_proxy() {
  local scheme=${1:-http} proxy=
  eval "$(apt-config shell proxy "Acquire::$scheme::Proxy" 2>/dev/null)" || true
  if [[ -z $proxy && $scheme == https ]]; then
    eval "$(apt-config shell proxy Acquire::http::Proxy 2>/dev/null)" || true
  fi
  [[ $proxy == DIRECT ]] && proxy=
  printf '%s' "$proxy"
}

# True if commands can run in the systems here: they run in a mount namespace of their own,
# which needs this machine's / to be a mount point (it is not in a plain chroot). Says what is
# needed where it is not.
systems_can_run() {
  command -v unshare >/dev/null && command -v flock >/dev/null ||
    { say "a Debian system of its own needs unshare and flock (the package util-linux)"; return 1; }
  mountpoint -q / && return 0
  say "a Debian system of its own runs in a mount namespace of its own, which needs / to be a mount point," \
    "and here it is not (a plain chroot, say): bind the chroot's directory onto itself before entering it" \
    "(mount --bind DIR DIR), or run this on the machine itself or in a container"
  return 1
}

# This machine's Debian release, by its code name (bookworm, trixie).
this_suite() {
  (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# Prints the tarball of SUITE as debootstrap's minbase makes it, making it first unless it is
# in the cache. One run at a time makes it; the others wait for it.
bare_system() {
  local suite=$1 tarball=$systems/debian-$1-minbase.tar scratch archive keyring proxy https_proxy
  mkdir -p "$systems"
  (
    take_lock 9 "$systems/.lock-$suite" "making a bare Debian $suite" || exit 1
    [[ -s $tarball ]] && exit 0
    ensure_packages debootstrap || exit 1
    archive=$(apt_archive)
    [[ -n $archive ]] || { say "cannot tell which archive this machine's apt uses, to make Debian $suite from"; exit 1; }
    keyring=$(apt_keyring)
    proxy=$(apt_proxy http)
    https_proxy=$(apt_proxy https)
    scratch=$(as_root mktemp -d "$systems/debootstrap.XXXXXX")
    say "making a bare Debian $suite with debootstrap from $archive${keyring:+ (signed with $keyring)}" \
      "${proxy:+through $proxy }(kept in $tarball)"
    if ! as_root env ${proxy:+http_proxy=$proxy} ${https_proxy:+https_proxy=$https_proxy} \
      debootstrap --variant=minbase ${keyring:+--keyring="$keyring"} "$suite" "$scratch/root" "$archive" \
      >"$scratch.log" 2>&1; then
      tail -n 20 "$scratch.log" >&2
      as_root rm -rf "$scratch" "$scratch.log"
      say "debootstrap could not make Debian $suite"
      exit 1
    fi
    as_root tar -C "$scratch/root" -cf "$scratch/bare.tar" . && as_root mv "$scratch/bare.tar" "$tarball"
    as_root rm -rf "$scratch" "$scratch.log"
  ) 9>>"$systems/.lock-$suite" || return 1
  echo "$tarball"
}

# Prints the tarball of SUITE's bare system with SETUP run in it (a bash script, given as its
# text), making it first unless it is in the cache; NAME says what the system is for. The
# tarball is named for the script, so that another script makes another system.
system_with() {
  local suite=$1 name=$2 setup=$3 bare tarball key dir
  key=$(printf '%s' "$setup" | sha256sum | cut -c1-12)
  tarball=$systems/debian-$suite-$name-$key.tar
  bare=$(bare_system "$suite") || return 1
  (
    take_lock 9 "$systems/.lock-$suite-$name" "making the Debian $suite system for $name" || exit 1
    [[ -s $tarball ]] && exit 0
    dir=$(as_root mktemp -d "$systems/$name.XXXXXX")
    say "making a Debian $suite system for $name (kept in $tarball)"
    unpack_system "$bare" "$dir" && run_in_system "$dir" -- bash -c "$setup" >"$dir.log" 2>&1 ||
      { tail -n 30 "$dir.log" >&2; as_root rm -rf "$dir" "$dir.log"; say "could not make the system for $name"; exit 1; }
    as_root tar -C "$dir/root" -cf "$dir/system.tar" . && as_root mv "$dir/system.tar" "$tarball"
    as_root rm -rf "$dir" "$dir.log"
    # An earlier script's system for the same job is of no more use.
    local old
    for old in "$systems/debian-$suite-$name-"*.tar; do
      [[ $old == "$tarball" ]] || as_root rm -f "$old"
    done
  ) 9>>"$systems/.lock-$suite-$name" || return 1
  echo "$tarball"
}

# The architectures that combsweep's package is built for; each but this machine's is cross-built.
package_arches=(amd64 arm64 armhf)

# Prints the tarball of this machine's release with what cross-building the package takes: the
# cross-compilers for every architecture of package_arches but this machine's, and what
# dpkg-buildpackage itself needs. The architectures' own development packages are installed
# for each build (apt-get build-dep -aARCH), as they replace each other.
cross_build_system() {
  local native arch foreign=() suite
  native=$(dpkg --print-architecture)
  for arch in "${package_arches[@]}"; do
    [[ $arch == "$native" ]] || foreign+=("$arch")
  done
  suite=$(this_suite)
  [[ -n $suite ]] || { say "cannot tell which Debian release this is (/etc/os-release names none)"; return 1; }
  system_with "$suite" cross-build "set -e
    for arch in ${foreign[*]}; do dpkg --add-architecture \$arch; done
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends build-essential debhelper cmake pkgconf librsvg2-bin \
      $(printf 'crossbuild-essential-%s ' "${foreign[@]}")"
}

# Unpacks a fresh system from TARBALL into DIR/root, with this machine's name servers, the
# certificate authorities it trusts beyond the usual (a proxy's, say), which its network asks
# of its hosts, and its apt's proxy. Its apt-get waits for any other that uses the downloads
# shared by every system of its release (apt takes one at a time), and holds them while it
# runs, at most lock_wait_seconds, saying so.
unpack_system() {
  local tarball=$1 root=$2/root proxy https_proxy
  as_root rm -rf "$root" && as_root mkdir -p "$root" && as_root tar -C "$root" -xf "$tarball" || return 1
  as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
  if [[ -d /usr/local/share/ca-certificates ]]; then
    as_root mkdir -p "$root/usr/local/share/ca-certificates"
    as_root cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
  proxy=$(apt_proxy http)
  https_proxy=$(apt_proxy https)
  if [[ -n $proxy || -n $https_proxy ]]; then
    { [[ -z $proxy ]] || printf 'Acquire::http::Proxy "%s";\n' "$proxy"
      [[ -z $https_proxy ]] || printf 'Acquire::https::Proxy "%s";\n' "$https_proxy"
    } | as_root tee "$root/etc/apt/apt.conf.d/01proxy" >/dev/null
  fi
  as_root mkdir -p "$root/usr/local/sbin"
  as_root tee "$root/usr/local/sbin/apt-get" >/dev/null <<WRAPPER
#!/bin/sh
# apt-get with the downloads that every system of this release shares (scripts/systems.sh):
# one at a time, the others waiting for it.
exec 8>>/var/cache/apt/archives/.lock-shared
if ! flock -n 8; then
  echo "==> waiting (at most $((lock_wait_seconds / 60)) minutes) for another system's apt-get, which uses the shared downloads" >&2
  flock -w $lock_wait_seconds 8 || { echo "==> gave up waiting for the other apt-get" >&2; exit 1; }
fi
exec /usr/bin/apt-get "\$@"
WRAPPER
  as_root chmod 755 "$root/usr/local/sbin/apt-get"
}

# Sets the array `in_system` to the command that runs COMMAND as root in the system in DIR, with
# the PATHs of this machine bound in at the same place, and ends with its status:
#
#   in_system_command DIR [PATH...] -- COMMAND...
#
# The system's tree is a mount of its own, so that its / is a mount point, as a namespace made
# inside it needs its / to be. apt's downloads are kept beside the system's tarball, shared by
# every system of the release (its apt-get takes them one at a time: see unpack_system). Fails,
# saying what it needs, where no such namespace can be made (systems_can_run).
in_system_command() {
  local root=$1/root suite binds=()
  shift
  while (($#)) && [[ $1 != -- ]]; do
    binds+=("$1")
    shift
  done
  shift
  systems_can_run || return 1
  suite=$(. "$root/etc/os-release" && echo "$VERSION_CODENAME")
  as_root mkdir -p "$systems/debian-$suite-archives"
  # Node takes this machine's extra authorities from the system's list, as here.
  local extra_ca=${NODE_EXTRA_CA_CERTS:+/etc/ssl/certs/ca-certificates.crt}
  in_system=(unshare --mount --pid --fork --kill-child --propagation private -- bash -c '
    root=$1 archives=$2 extra_ca=$3 count=$4
    shift 4
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    for ((i = 0; i < count; i++)); do
      if [[ -d $1 ]]; then
        mkdir -p "$root$1"
      else
        mkdir -p "$(dirname "$root$1")" && touch "$root$1"
      fi
      mount --bind "$1" "$root$1"
      shift
    done
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${extra_ca:+NODE_EXTRA_CA_CERTS=$extra_ca} \
      "$@"
  ' run "$root" "$systems/debian-$suite-archives" "$extra_ca" "${#binds[@]}" "${binds[@]}" "$@")
}

# Runs COMMAND as root in the system in DIR (see in_system_command) and ends with its status.
run_in_system() {
  (in_system_command "$@" && as_root "${in_system[@]}")
}
