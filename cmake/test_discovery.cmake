# tillon_discover_tests(TARGET [PREFIX ...] [TIMEOUT ...] [SOAK_TIMEOUT ...]): the tests of a
# GoogleTest program, listed by the program itself when ctest reads the folder's tests and the list
# is older than the program or than this build's configuration, as GoogleTest's own PRE_TEST
# discovery does. Several ctest runs may read one build folder at once (a test run again beside the
# suite, copies run to find a flake): the list is written by one of them under a lock, to a draft
# renamed into place, and the others wait for it, so that no run reads half a list or one that holds
# a test twice. TIMEOUT bounds the listing; SOAK_TIMEOUT, in seconds, is the time that each of the
# program's tests is given in place of the preset's when ctest runs with TILLON_SOAK=1 (`./test
# soak`), where its sweeps take every case.
set(_TILLON_DISCOVERY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/discover_tests.cmake)

function(tillon_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT;SOAK_TIMEOUT" "")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(TILLON_TEST_TARGET [==[${target}]==])
set(TILLON_TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(TILLON_TEST_PREFIX [==[${arg_PREFIX}]==])
set(TILLON_TEST_LIST_FILE [==[${base}_tests.cmake]==])
set(TILLON_TEST_DISCOVERY_TIMEOUT ${arg_TIMEOUT})
set(TILLON_TEST_SOAK_TIMEOUT [==[${arg_SOAK_TIMEOUT}]==])
set(TILLON_TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TILLON_TEST_LISTING_SCRIPT [==[${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake]==])
set(TILLON_TEST_INCLUDE_FILE \"\${CMAKE_CURRENT_LIST_FILE}\")
include([==[${_TILLON_DISCOVERY_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
