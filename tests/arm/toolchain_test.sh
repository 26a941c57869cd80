#!/usr/bin/env bash
# The cross toolchain file for ARCH (cmake/toolchain-TRIPLET.cmake) as a
# developer uses it: in the cross-build system (scripts/systems.sh), with the
# architecture's development packages installed there, a clean export of
# SOURCE_DIR's HEAD builds the static Allegro with its Wayland port for that
# architecture with the file (build_native_allegro), configures and builds the
# program with it unchanged, and the emulator that the file names runs it:
# with no display it ends with status 255 and the program's words.
#
#   toolchain_test.sh ARCH SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
source "$here/../../scripts/systems.sh"

arch=${1:?usage: toolchain_test.sh ARCH SOURCE_DIR}
source_dir=${2:?usage: toolchain_test.sh ARCH SOURCE_DIR}
case $arch in
  arm64) triplet=aarch64-linux-gnu emulator=qemu-aarch64-static machine="ARM aarch64" ;;
  armhf) triplet=arm-linux-gnueabihf emulator=qemu-arm-static machine="ARM, EABI5" ;;
  *) echo "usage: toolchain_test.sh arm64|armhf SOURCE_DIR" >&2; exit 2 ;;
esac
if ((EUID != 0)); then
  echo "skipped: the cross build runs in a Debian system of its own, which needs root"
  exit 77
fi
if ! command -v "$emulator" >/dev/null; then
  echo "skipped: $emulator is not here (install qemu-user-static) to run what the $arch build makes"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$source_dir" archive --prefix=combsweep/ HEAD | tar -x -C "$work"
# Allegro's source package, checked here, with the export: the program is linked with the static
# Allegro that the toolchain file builds too.
fetch_allegro_source >/dev/null
mkdir -p "$work/combsweep/build-cache/download"
cp "$cache_dir"/download/allegro4.4_*.dsc "$allegro_tarball" "$work/combsweep/build-cache/download/"
system=$(cross_build_system)
unpack_system "$system" "$work/system"
echo "building with cmake/toolchain-$triplet.cmake for $arch"
status=0
run_in_system "$work/system" "$work" "$(command -v "$emulator")" -- bash -c "set -e
  cd '$work/combsweep'
  apt-get update -qq
  apt-get build-dep -y -qq -a$arch ./ >/dev/null 2>&1
  source scripts/lib.sh
  build_native_allegro \$PWD/cmake/toolchain-$triplet.cmake 2>allegro.log
  cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$triplet.cmake -DCMAKE_BUILD_TYPE=Release \
    -DCOMBSWEEP_ALLEGRO_PREFIX=\$native_allegro >configure.log
  cmake --build build --target combsweep >build.log
  emulator=\$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' build/CMakeCache.txt)
  echo \"the toolchain file's emulator: \$emulator\"
  \$emulator build/combsweep >said.txt 2>&1 || echo \$? >status.txt" || status=$?
if ((status != 0)); then
  tail -n 30 "$work"/combsweep/*.log >&2 || true
  echo "FAIL: the build with the toolchain file failed (status $status)" >&2
  exit 1
fi
built=$(file -b "$work/combsweep/build/combsweep")
echo "built: $built"
[[ $built == *"$machine"* ]] || { echo "FAIL: the program is not built for $arch ($machine)" >&2; exit 1; }
said=$(cat "$work/combsweep/said.txt")
ended=$(cat "$work/combsweep/status.txt" 2>/dev/null || echo 0)
echo "under the emulator with no display it said '$said' and ended with $ended"
[[ $ended == 255 && $said == *"could not be started"* ]] || { echo "FAIL: want status 255 and the program's words" >&2; exit 1; }
echo "ok"
