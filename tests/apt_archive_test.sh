#!/usr/bin/env bash
# What the Debian systems of the cross build and the bare-install tests are made
# with, as this machine's apt has it (apt's own configuration, through
# APT_CONFIG here): the archive of the distribution's own entry for the release
# even where a third party's comes first, its Signed-By keyring where it names
# a file, and apt's proxies, for https as well as for http (an https proxy
# left unset is the http one, as apt takes it; DIRECT is none).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
source "$here/../scripts/systems.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0

# Checks that `$2` is `$3`, for the case named `$1`.
expect() {
  if [[ $2 == "$3" ]]; then
    echo "ok: $1: ${3:-nothing}"
  else
    echo "FAIL: $1: got '$2', not '$3'" >&2
    fail=1
  fi
}

# An apt of the test's own: its sources in $scratch/etc, with the configuration lines given.
apt_with() {
  mkdir -p "$scratch/etc/sources.list.d" "$scratch/etc/apt.conf.d"
  { echo "Dir::Etc \"$scratch/etc/\";"; printf '%s\n' "$@"; } >"$scratch/apt.conf"
}
export APT_CONFIG=$scratch/apt.conf

apt_with
printf 'deb [signed-by=%s] https://download.docker.com/linux/debian bookworm stable\n' "$scratch/docker.gpg" \
  >"$scratch/etc/sources.list.d/docker.list"
touch "$scratch/docker.gpg" "$scratch/debian.gpg"
printf 'Types: deb\nURIs: http://mirror.example/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
  "$(this_suite)" "$(this_suite)" "$scratch/debian.gpg" >"$scratch/etc/sources.list.d/debian.sources"
expect "the archive, Docker's listed first" "$(apt_archive)" "http://mirror.example/debian"
expect "its keyring" "$(apt_keyring)" "$scratch/debian.gpg"
rm "$scratch/debian.gpg"
expect "a keyring that is not there" "$(apt_keyring)" ""

for row in 'http://p:3128|http://s:3129|http://p:3128|http://s:3129' \
           'http://p:3128||http://p:3128|http://p:3128' \
           '|http://s:3129||http://s:3129' \
           'DIRECT|DIRECT||' \
           '||||'; do
  IFS='|' read -r http https want_http want_https <<<"$row"
  apt_with ${http:+"Acquire::http::Proxy \"$http\";"} ${https:+"Acquire::https::Proxy \"$https\";"}
  expect "proxy for http, with http '$http' and https '$https'" "$(apt_proxy http)" "$want_http"
  expect "proxy for https, with http '$http' and https '$https'" "$(apt_proxy https)" "$want_https"
done
exit "$fail"
