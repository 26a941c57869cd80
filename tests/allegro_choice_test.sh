#!/usr/bin/env bash
# A build directory follows the Allegro it is configured with: made with the system's, then
# given ours (COMBSWEEP_ALLEGRO_PREFIX), combsweep links ours, with its Wayland port; and back.
set -euo pipefail
source_dir=${1:?usage: allegro_choice_test.sh SOURCE_DIR ALLEGRO_PREFIX}
prefix=${2-}
if [[ -z $prefix ]]; then
  echo "skipped: this build is made with the system's Allegro, so there is no other to switch to"
  exit 77
fi

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Configures $build with the Allegro in $1 (empty: the system's) and builds combsweep.
build_with() {
  cmake -S "$source_dir" -B "$build" -DCOMBSWEEP_TOOLS=OFF -DBUILD_TESTING=OFF \
    -DCOMBSWEEP_ALLEGRO_PREFIX="$1" >/dev/null
  cmake --build "$build" --target combsweep >/dev/null
}
# (Whole outputs are matched: grep -q ending a pipe early would fail it under pipefail.)
links_the_systems() { [[ $(ldd "$build/combsweep") == *liballeg.so* ]]; }
has_the_wayland_port() { [[ $(nm -u "$build/combsweep") == *wl_display_connect* ]]; }

echo "with the system's Allegro"
build_with ""
links_the_systems || fail "combsweep does not link the system's liballeg"
! has_the_wayland_port || fail "combsweep with the system's Allegro has a Wayland port"

echo "the same directory with ours, $prefix"
build_with "$prefix"
! links_the_systems || fail "combsweep still links the system's liballeg: $(ldd "$build/combsweep" | grep alleg)"
has_the_wayland_port || fail "combsweep with our Allegro has no Wayland port"

echo "and with the system's again"
build_with ""
links_the_systems || fail "combsweep does not link the system's liballeg again"

echo "each configuration linked the Allegro it was given"
