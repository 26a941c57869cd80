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
debian_mirror=http://deb.debian.org/debian

# This machine's Debian release, by its code name (bookworm, trixie).
this_suite() {
  (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# Prints the tarball of SUITE as debootstrap's minbase makes it, making it first unless it is
# in the cache. One run at a time makes it; the others wait for it.
bare_system() {
  local suite=$1 tarball=$systems/debian-$1-minbase.tar scratch
  mkdir -p "$systems"
  (
    flock 9
    [[ -s $tarball ]] && exit 0
    ensure_packages debootstrap || exit 1
    scratch=$(as_root mktemp -d "$systems/debootstrap.XXXXXX")
    say "making a bare Debian $suite with debootstrap (kept in $tarball)"
    if ! as_root debootstrap --variant=minbase "$suite" "$scratch/root" "$debian_mirror" >"$scratch.log" 2>&1; then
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
    flock 9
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

# Unpacks a fresh system from TARBALL into DIR/root, with this machine's name servers and the
# certificate authorities it trusts beyond the usual (a proxy's, say), which its network asks
# of its hosts.
unpack_system() {
  local tarball=$1 root=$2/root
  as_root rm -rf "$root" && as_root mkdir -p "$root" && as_root tar -C "$root" -xf "$tarball" || return 1
  as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
  if [[ -d /usr/local/share/ca-certificates ]]; then
    as_root mkdir -p "$root/usr/local/share/ca-certificates"
    as_root cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
}

# Sets the array `in_system` to the command that runs COMMAND as root in the system in DIR, with
# the PATHs of this machine bound in at the same place, and ends with its status:
#
#   in_system_command DIR [PATH...] -- COMMAND...
#
# The system's tree is a mount of its own, so that its / is a mount point, as a namespace made
# inside it needs its / to be. apt's downloads are kept beside the system's tarball, shared by
# every system of the release: the command waits for any other that uses them (apt takes one
# at a time), and holds them until it ends (file descriptor 8 of whoever runs it, which its
# processes inherit).
in_system_command() {
  local root=$1/root suite binds=()
  shift
  while (($#)) && [[ $1 != -- ]]; do
    binds+=("$1")
    shift
  done
  shift
  suite=$(. "$root/etc/os-release" && echo "$VERSION_CODENAME")
  as_root mkdir -p "$systems/debian-$suite-archives"
  exec 8>>"$systems/.lock-$suite-archives"
  flock 8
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
