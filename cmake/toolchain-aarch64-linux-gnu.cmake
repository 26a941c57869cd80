# Cross-builds for 64-bit ARM Linux, Debian's arm64 (a Raspberry Pi's 64-bit
# system, ARM laptops and servers): see cmake/debian_cross.cmake.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
set(cross_triplet aarch64-linux-gnu)
set(cross_processor aarch64)
set(cross_emulator qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
