#!/usr/bin/env bash
# What the scripts take for an installed package (package_installed, behind
# ensure_packages): the package for this machine's architecture, or for all;
# never the same package of another architecture, whose development files
# (liballegro4-dev:arm64, say, which replaces the amd64 one) are not this
# machine's. dpkg and dpkg-query are stand-ins here, answering from a table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# What dpkg-query -W says of each installed package: name, status, architecture.
cat >"$scratch/installed" <<'TABLE'
cmake install ok installed amd64
debhelper install ok installed all
liballegro4-dev install ok installed arm64
libc6 install ok installed amd64
libc6 install ok installed arm64
libold deinstall ok config-files amd64
TABLE
mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg" <<'STUB'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
STUB
# dpkg-query -W -f=FORMAT NAME[:ARCH]: the table's lines for NAME (of ARCH), in the format's fields.
cat >"$scratch/bin/dpkg-query" <<STUB
#!/bin/bash
name=\${3%%:*} arch=
[[ \$3 == *:* ]] && arch=\${3#*:}
found=0
while read -r package want ok state architecture; do
  [[ \$package == "\$name" && ( -z \$arch || \$arch == "\$architecture" ) ]] || continue
  found=1
  status="\$want \$ok \$state"
  format=\${2#-f=}
  format=\${format//'\${Status}'/\$status}
  format=\${format//'\${Architecture}'/\$architecture}
  printf "\$format"
done <"$scratch/installed"
((found)) || { echo "dpkg-query: no packages found matching \$3" >&2; exit 1; }
STUB
chmod +x "$scratch/bin/dpkg" "$scratch/bin/dpkg-query"
export PATH=$scratch/bin:$PATH

while read -r package want why; do
  if package_installed "$package"; then got=installed; else got=missing; fi
  [[ $got == "$want" ]] || fail "$package: $got, want $want ($why)"
  echo "ok: $package is $got: $why"
done <<'CASES'
cmake installed for this machine's architecture
debhelper installed for all architectures
liballegro4-dev missing only another architecture's is installed
liballegro4-dev:arm64 installed that architecture is asked for
libc6 installed this machine's beside another's
libc6:arm64 installed another's beside this machine's
libc6:armhf missing not for that architecture
libold missing removed, its configuration kept
nothing missing not known at all
CASES
