# Properties whose values are lists (several ENVIRONMENT settings, several
# fixtures) for the tests that gtest_discover_tests finds: it hands a list on
# only as its first item. The tests are discovered into the list named
# TEST_LIST (its TEST_LIST option), and the properties set on them by a file
# that CTest reads after the discovery's own.
#
#   set_discovered_tests_properties(TEST_LIST [ENVIRONMENT SETTING...] [FIXTURES_REQUIRED NAME...])
function(set_discovered_tests_properties test_list)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT;FIXTURES_REQUIRED")
  set(properties)
  foreach(property ENVIRONMENT FIXTURES_REQUIRED)
    if(arg_${property})
      string(APPEND properties " ${property} [==[${arg_${property}}]==]")
    endif()
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${test_list}_properties.cmake)
  file(WRITE ${file} "if(${test_list})\n  set_tests_properties(\${${test_list}} PROPERTIES${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
