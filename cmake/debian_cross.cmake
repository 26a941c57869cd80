# What the cross toolchain files share (cmake/toolchain-TRIPLET.cmake): a build
# for Linux on another processor with Debian's cross-compilers
# (crossbuild-essential-ARCH) and the target architecture's development
# packages (libwayland-dev:ARCH and the rest that debian/control names, which
# the static Allegro with our Wayland port is built with: scripts/lib.sh,
# build_native_allegro), found through the target's pkg-config (pkgconf:ARCH
# brings TRIPLET-pkg-config). The toolchain file sets
# `cross_triplet`, `cross_processor` and `cross_emulator` before including this.
#
# The program runs under qemu-user (qemu-user-static) where the build runs
# what it built; the target's libraries are then found where QEMU_LD_PREFIX
# says, or in this machine's multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_processor})
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
set(PKG_CONFIG_EXECUTABLE ${cross_triplet}-pkg-config CACHE FILEPATH "the target's pkg-config")
find_program(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator})
# The target's libraries and headers are Debian's multiarch ones; the build's own tools are this machine's.
set(CMAKE_LIBRARY_ARCHITECTURE ${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
