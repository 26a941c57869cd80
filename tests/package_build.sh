#!/usr/bin/env bash
# Set-up for the package tests: builds the package with scripts/package (for
# ARCH, if given) from a clean clone of SOURCE_DIR and unpacks it (dpkg-deb -x,
# never installed) in OUT_DIR/root, its control files in OUT_DIR/control. With --clean, removes OUT_DIR instead.
#
#   package_build.sh [--arch ARCH] SOURCE_DIR OUT_DIR
#   package_build.sh --clean OUT_DIR
set -euo pipefail
if [[ ${1:-} == --clean ]]; then
  rm -rf "${2:?usage: package_build.sh --clean OUT_DIR}"
  exit 0
fi
arch=()
if [[ ${1:-} == --arch ]]; then
  arch=(--arch "${2:?usage: package_build.sh --arch ARCH SOURCE_DIR OUT_DIR}")
  shift 2
  # Another architecture's package is built in a system of its own, which needs root.
  if ((EUID != 0)); then
    echo "skipped: the package for ${arch[1]} is cross-built in a Debian system of its own, which needs root"
    exit 77
  fi
fi
source_dir=${1:?usage: package_build.sh [--arch ARCH] SOURCE_DIR OUT_DIR}
out=${2:?usage: package_build.sh [--arch ARCH] SOURCE_DIR OUT_DIR}
rm -rf "$out"
mkdir -p "$out"
echo "cloning $source_dir"
git clone --quiet "$source_dir" "$out/clone"
COMBSWEEP_BUILD_DIR=$out bash "$out/clone/scripts/package" "${arch[@]}"
rm -rf "$out/clone"
debs=("$out"/*.deb)
[[ -f ${debs[0]} ]] || { echo "FAIL: scripts/package made no .deb" >&2; exit 1; }
dpkg-deb -x "${debs[0]}" "$out/root"
dpkg-deb -e "${debs[0]}" "$out/control"
echo "unpacked $(basename "${debs[0]}") into $out/root, its control files into $out/control"
