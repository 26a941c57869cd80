#!/usr/bin/env bash
# Set-up for the package tests: builds the package with scripts/package from a
# clean clone of SOURCE_DIR and unpacks it (dpkg-deb -x, never installed) in
# OUT_DIR/root. With --clean, removes OUT_DIR instead.
set -euo pipefail
if [[ ${1:-} == --clean ]]; then
  rm -rf "${2:?usage: package_build.sh --clean OUT_DIR}"
  exit 0
fi
source_dir=${1:?usage: package_build.sh SOURCE_DIR OUT_DIR}
out=${2:?usage: package_build.sh SOURCE_DIR OUT_DIR}
rm -rf "$out"
mkdir -p "$out"
echo "cloning $source_dir"
git clone --quiet "$source_dir" "$out/clone"
COMBSWEEP_BUILD_DIR=$out bash "$out/clone/scripts/package"
rm -rf "$out/clone"
debs=("$out"/*.deb)
[[ -f ${debs[0]} ]] || { echo "FAIL: scripts/package made no .deb" >&2; exit 1; }
dpkg-deb -x "${debs[0]}" "$out/root"
echo "unpacked $(basename "${debs[0]}") into $out/root"
