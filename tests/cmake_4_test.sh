#!/usr/bin/env bash
# patches/01 is what lets CMake 4 configure Allegro's sources, which ask for
# compatibility with CMake 2.6: CMake 4 refuses that, while the CMake here
# (3.25 on Debian 12, 3.31 on Debian 13) only calls it deprecated. So the
# sources are configured as the static builds configure them, with the
# deprecation made an error (-Werror=deprecated), and must fail without the
# patch and configure with it; where CMake 4 is here, it configures the
# patched sources too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fetch_allegro_source >/dev/null
# The options of build_static_allegro (scripts/lib.sh): the library alone, its addons not built.
options=(-DSHARED=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off
         -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off -DWANT_DOCS=off)

# Configures the sources in DIR with CMAKE and its OPTIONS...; sets `status` and `said`.
configure() {
  local dir=$1 cmake=$2
  shift 2
  status=0
  said=$("$cmake" "$@" -S "$dir" -B "$dir/build" "${options[@]}" 2>&1) || status=$?
}

mkdir -p "$scratch/plain" "$scratch/patched"
tar -xzf "$allegro_tarball" -C "$scratch/plain" --strip-components=1
tar -xzf "$allegro_tarball" -C "$scratch/patched" --strip-components=1
patch -d "$scratch/patched" -p1 --quiet --batch <"$here/../patches/01-cmake-3.10-and-later.patch"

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
