# Read by ctest for each test program (see test_discovery.cmake), with TILLON_TEST_* set.

# What tells one build of the program from the next: its time to the microsecond and its size.
function(_tillon_program_stamp result)
  file(TIMESTAMP "${TILLON_TEST_EXECUTABLE}" time "%Y-%m-%dT%H:%M:%S.%f" UTC)
  file(SIZE "${TILLON_TEST_EXECUTABLE}" size)
  set(${result} "${time} ${size}" PARENT_SCOPE)
endfunction()

# A list is fresh when it was taken from the build of the program that is there now, which its last
# line names, and after the include file was last written. The program's time alone would not do: a
# build that lands while the program is listed leaves a list of the build before, newer than both.
function(_tillon_list_is_fresh result)
  set(list_file "${TILLON_TEST_LIST_FILE}")
  set(${result} FALSE PARENT_SCOPE)
  if(NOT EXISTS "${list_file}" OR NOT "${list_file}" IS_NEWER_THAN "${TILLON_TEST_INCLUDE_FILE}")
    return()
  endif()
  file(STRINGS "${list_file}" listed REGEX "^# listed from ")
  _tillon_program_stamp(stamp)
  if(listed STREQUAL "# listed from ${stamp}")
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

if(NOT EXISTS "${TILLON_TEST_EXECUTABLE}")
  add_test(${TILLON_TEST_TARGET}_NOT_BUILT ${TILLON_TEST_TARGET}_NOT_BUILT)
  return()
endif()

_tillon_list_is_fresh(fresh)
if(NOT fresh)
  # The lock is the process's: a run killed while it lists releases it, and its draft is written
  # over by the next.
  file(LOCK "${TILLON_TEST_LIST_FILE}.lock" GUARD PROCESS)
  _tillon_list_is_fresh(fresh)
  if(NOT fresh)
    # Taken before the program runs: a build that lands meanwhile makes the list stale, never one of
    # the build before taken for the new one's.
    _tillon_program_stamp(stamp)
    include("${TILLON_TEST_LISTING_SCRIPT}")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE "${TILLON_TEST_EXECUTABLE}"
      TEST_WORKING_DIR "${TILLON_TEST_WORKING_DIR}"
      TEST_PREFIX "${TILLON_TEST_PREFIX}"
      NO_PRETTY_VALUES TRUE
      TEST_LIST "${TILLON_TEST_TARGET}_TESTS"
      CTEST_FILE "${TILLON_TEST_LIST_FILE}.draft"
      TEST_DISCOVERY_TIMEOUT "${TILLON_TEST_DISCOVERY_TIMEOUT}")
    file(APPEND "${TILLON_TEST_LIST_FILE}.draft" "# listed from ${stamp}\n")
    file(RENAME "${TILLON_TEST_LIST_FILE}.draft" "${TILLON_TEST_LIST_FILE}")
  endif()
  file(LOCK "${TILLON_TEST_LIST_FILE}.lock" RELEASE)
endif()
include("${TILLON_TEST_LIST_FILE}")
if(TILLON_TEST_SOAK_TIMEOUT AND "$ENV{TILLON_SOAK}" STREQUAL "1" AND ${TILLON_TEST_TARGET}_TESTS)
  set_tests_properties(${${TILLON_TEST_TARGET}_TESTS} PROPERTIES TIMEOUT ${TILLON_TEST_SOAK_TIMEOUT})
endif()
