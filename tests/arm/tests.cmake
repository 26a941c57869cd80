# The arm layer: combsweep for 64-bit ARM (arm64) and 32-bit ARM (armhf), as a
# Raspberry Pi or an ARM laptop runs it. For each architecture, scripts/package
# --arch cross-builds the package from a clean clone (in a Debian system of
# its own, as it does for a user); the package is installed as a user installs
# it into a bare system of this machine's release (install.sh), and its
# program runs here under qemu-user with that system's libraries, driven by
# this machine's own tools: the package's files and architecture, the exact
# picture at each desktop depth, Escape, and no display. The toolchain file
# for the architecture builds the program too. And inside a plain chroot,
# which cannot have the system of its own, scripts/package --arch says what it
# needs. Included from tests/CMakeLists.txt when it is configured as root.
set(arm_dir ${CMAKE_CURRENT_SOURCE_DIR}/arm)
add_test(NAME plain_chroot COMMAND bash ${arm_dir}/plain_chroot_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(plain_chroot PROPERTIES LABELS arm SKIP_RETURN_CODE 77 TIMEOUT 300)
set(emulator_arm64 qemu-aarch64-static)
set(emulator_armhf qemu-arm-static)
foreach(arch arm64 armhf)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${arch})
  set(deb ${out}/package/combsweep_${PROJECT_VERSION}_${arch}.deb)
  set(system_root ${out}/system/root)
  add_test(NAME ${arch}.package_build
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_build.sh --arch ${arch} ${PROJECT_SOURCE_DIR} ${out}/package)
  add_test(NAME ${arch}.package_install COMMAND bash ${arm_dir}/install.sh ${deb} ${out}/system)
  add_test(NAME ${arch}.package_clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${out})
  add_test(NAME ${arch}.toolchain COMMAND bash ${arm_dir}/toolchain_test.sh ${arch} ${PROJECT_SOURCE_DIR})
  set_tests_properties(${arch}.package_build ${arch}.package_install ${arch}.package_clean ${arch}.toolchain
                       PROPERTIES LABELS arm SKIP_RETURN_CODE 77 TIMEOUT 900)
  set_tests_properties(${arch}.package_build PROPERTIES FIXTURES_SETUP ${arch}_package RESOURCE_LOCK cores)
  set_tests_properties(${arch}.package_install PROPERTIES FIXTURES_SETUP ${arch}_system
                                                          FIXTURES_REQUIRED ${arch}_package)
  set_tests_properties(${arch}.package_clean PROPERTIES FIXTURES_CLEANUP "${arch}_package;${arch}_system")
  set_tests_properties(${arch}.toolchain PROPERTIES RESOURCE_LOCK cores)

  # The program, run under qemu-user with the system's libraries (QEMU_LD_PREFIX).
  set(under_qemu COMBSWEEP_RUN_UNDER=/usr/bin/${emulator_${arch}} QEMU_LD_PREFIX=${system_root})
  gtest_discover_tests(package_test TEST_PREFIX ${arch}. TEST_LIST ${arch}_package_tests
                       PROPERTIES LABELS arm TIMEOUT 300 RESOURCE_LOCK cores FIXTURES_REQUIRED ${arch}_system)
  set_discovered_tests_properties(${arch}_package_tests ENVIRONMENT
    COMBSWEEP_PACKAGE_DIR=${out}/package COMBSWEEP_PACKAGE_ARCH=${arch} ${under_qemu})
  gtest_discover_tests(real_window_test TEST_PREFIX ${arch}. TEST_FILTER "*real_window*:*no_display*"
                       TEST_LIST ${arch}_window_tests
                       PROPERTIES LABELS arm TIMEOUT 300 RESOURCE_LOCK cores FIXTURES_REQUIRED ${arch}_system)
  set_discovered_tests_properties(${arch}_window_tests ENVIRONMENT
    COMBSWEEP_PROGRAM=${system_root}/usr/bin/combsweep ${under_qemu})
endforeach()
