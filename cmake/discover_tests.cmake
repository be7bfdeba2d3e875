# Read by ctest for each test program (see test_discovery.cmake), with TILLON_TEST_* set.
function(_tillon_list_is_fresh result)
  set(list_file "${TILLON_TEST_LIST_FILE}")
  if(EXISTS "${list_file}" AND "${list_file}" IS_NEWER_THAN "${TILLON_TEST_EXECUTABLE}" AND
     "${list_file}" IS_NEWER_THAN "${TILLON_TEST_INCLUDE_FILE}")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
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
    include("${TILLON_TEST_LISTING_SCRIPT}")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE "${TILLON_TEST_EXECUTABLE}"
      TEST_WORKING_DIR "${TILLON_TEST_WORKING_DIR}"
      TEST_PREFIX "${TILLON_TEST_PREFIX}"
      NO_PRETTY_VALUES TRUE
      TEST_LIST "${TILLON_TEST_TARGET}_TESTS"
      CTEST_FILE "${TILLON_TEST_LIST_FILE}.draft"
      TEST_DISCOVERY_TIMEOUT "${TILLON_TEST_DISCOVERY_TIMEOUT}")
    file(RENAME "${TILLON_TEST_LIST_FILE}.draft" "${TILLON_TEST_LIST_FILE}")
  endif()
  file(LOCK "${TILLON_TEST_LIST_FILE}.lock" RELEASE)
endif()
include("${TILLON_TEST_LIST_FILE}")
