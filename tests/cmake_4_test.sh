#!/usr/bin/env bash
# patches/01 is what lets CMake 4 configure Allegro's sources, which ask for
# compatibility with CMake 2.6: CMake 4 refuses that, while the CMake here
# (3.25 on Debian 12, 3.31 on Debian 13) only calls it deprecated. So the
# sources are unpacked and configured as the static builds unpack and
# configure them (unpack_allegro and configure_allegro, scripts/lib.sh), with
# the deprecation made an error (-Werror=deprecated), and must fail without
# any patch and configure with patches/; where CMake 4 is here, it configures
# the patched sources too. The sources are the build's own, already fetched
# (the allegro_source fixture): this test reaches no network.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fetch_allegro_source --cached >/dev/null

# Configures the sources in DIR with the command CMAKE...; sets `status` and `said`.
configure() {
  local dir=$1
  shift
  status=0
  said=$(configure_allegro "$dir" "" "$@" -- 2>&1) || status=$?
}

unpack_allegro "$scratch/plain" --none 2>/dev/null
unpack_allegro "$scratch/patched" "" 2>/dev/null

echo "# $(cmake --version | head -n 1), deprecation an error"
configure "$scratch/plain" cmake -Werror=deprecated
((status != 0)) || fail "the sources without patches/01 configure, deprecation an error: the check cannot fail"
grep -q "Deprecation Error" <<<"$said" || fail "without patches/01 it failed otherwise: $(tail -n 20 <<<"$said")"
echo "ok: without patches/01: $(grep -m 1 -A 1 "Deprecation Error" <<<"$said" | paste -sd' ')"
configure "$scratch/patched" cmake -Werror=deprecated
((status == 0)) || fail "the sources with patches/01 do not configure: $(tail -n 20 <<<"$said")"
echo "ok: with patches/01, they configure"

# CMake 4, if this machine has one (say, from Debian unstable, as COMBSWEEP_CMAKE_4).
cmake_4=${COMBSWEEP_CMAKE_4:-}
if [[ -n $cmake_4 ]]; then
  rm -rf "$scratch/patched/build"
  configure "$scratch/patched" "$cmake_4"
  ((status == 0)) || fail "$("$cmake_4" --version | head -n 1) does not configure them: $(tail -n 20 <<<"$said")"
  echo "ok: $("$cmake_4" --version | head -n 1) configures them with patches/01"
else
  echo "no CMake 4 here (COMBSWEEP_CMAKE_4 names one): the deprecation, made an error, stands in for its refusal"
fi
