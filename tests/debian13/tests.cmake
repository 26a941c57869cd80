# The debian13 layer: a bare Debian 13 made with debootstrap (system.sh, cached
# between runs on this machine), and in it, from a clean clone of this tree,
# what a new user there runs: scripts/run without a display (the exact picture,
# status 0) and on its sway at a fractional scale (the picture pixel for pixel),
# scripts/build-web with Debian 13's Emscripten and scripts/build-windows with
# its mingw-w64. The builds they make are then run here as this tree's are: the page in each engine (the picture, the static host,
# Escape), the executable under Wine. As root only (the tests say so, skipped,
# otherwise). Included from tests/CMakeLists.txt.
set(debian13_dir ${CMAKE_CURRENT_SOURCE_DIR}/debian13)
set(system ${CMAKE_CURRENT_BINARY_DIR}/debian13)
set(system_sh ${debian13_dir}/system.sh)
set(clone ${system}/root/root/combsweep)

add_test(NAME debian13_system COMMAND bash ${system_sh} make ${PROJECT_SOURCE_DIR} ${system})
add_test(NAME debian13_remove COMMAND bash ${system_sh} remove ${system})
set_tests_properties(debian13_system PROPERTIES FIXTURES_SETUP debian13 TIMEOUT 900)
# Removed once the last test that needs the system, or a build made in it, is done.
set_tests_properties(debian13_remove PROPERTIES FIXTURES_CLEANUP "debian13;debian13_web;debian13_windows")

add_test(NAME debian13_run COMMAND bash ${debian13_dir}/run_test.sh ${system}
                                   $<TARGET_FILE:combsweep-picture-check> $<TARGET_FILE:combsweep-exact-runs>)
# On a laptop's fractional scale: its sway at 1.5, and scripts/run there, the picture pixel for pixel.
add_test(NAME debian13_fractional_scale COMMAND bash ${debian13_dir}/fractional_test.sh ${system}
                                                $<TARGET_FILE:combsweep-picture-check>)
add_test(NAME debian13_build_web COMMAND bash ${system_sh} run ${system} scripts/build-web)
add_test(NAME debian13_build_windows COMMAND bash ${system_sh} run ${system} scripts/build-windows)
set_tests_properties(debian13_build_web PROPERTIES FIXTURES_SETUP debian13_web)
set_tests_properties(debian13_build_windows PROPERTIES FIXTURES_SETUP debian13_windows)
# One at a time in the system: each installs packages there, and apt takes one at a time.
set_tests_properties(debian13_system debian13_remove debian13_run debian13_fractional_scale debian13_build_web
                     debian13_build_windows PROPERTIES LABELS debian13 SKIP_RETURN_CODE 77)
set_tests_properties(debian13_run debian13_fractional_scale debian13_build_web debian13_build_windows PROPERTIES
                     FIXTURES_REQUIRED debian13 RESOURCE_LOCK debian13 TIMEOUT 1800)

# Its page, in each engine: the exact picture with Escape, and the zip on a plain static host.
foreach(engine ${web_engines})
  foreach(web_case picture any_server)
    set(name debian13.web_${web_case}_${engine})
    add_test(NAME ${name} COMMAND ${COMBSWEEP_NODE} ${PROJECT_SOURCE_DIR}/tests/web/${web_case}_test.cjs
                                  --engine ${engine})
    set_tests_properties(${name} PROPERTIES LABELS debian13 TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK cores
                         FIXTURES_REQUIRED "debian13;debian13_web"
                         ENVIRONMENT "NODE_PATH=${COMBSWEEP_NODE_MODULES};COMBSWEEP_WEB_DIR=${clone}/build-web;COMBSWEEP_PICTURE_CHECK=$<TARGET_FILE:combsweep-picture-check>;COMBSWEEP_EXACT_RUNS=$<TARGET_FILE:combsweep-exact-runs>")
  endforeach()
endforeach()

# Its executable under Wine: the exact picture, with Escape. (The build's fixture needs the
# system's: one fixture here, as a list would not reach the tests' properties whole.)
gtest_discover_tests(windows_test TEST_PREFIX debian13. TEST_FILTER "*closed_form*"
                     PROPERTIES LABELS debian13 TIMEOUT 600 RUN_SERIAL TRUE FIXTURES_REQUIRED debian13_windows
                                ENVIRONMENT COMBSWEEP_WINDOWS_EXE=${clone}/build-windows/combsweep.exe)
