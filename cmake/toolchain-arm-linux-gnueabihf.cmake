# Cross-builds for 32-bit ARM Linux with hardware floating point, Debian's
# armhf (a Raspberry Pi's 32-bit system): see cmake/debian_cross.cmake.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-linux-gnueabihf.cmake
set(cross_triplet arm-linux-gnueabihf)
set(cross_processor armv7l)
set(cross_emulator qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
