#!/usr/bin/env bash
# Builds a small project whose GoogleTest program is listed as the tree's are, then reads its tests
# with six ctest runs at once: in a fresh build, after the configuration rewrote the include file and
# after the program was built again. Each run must list every test once, the list left behind must
# hold each once, and the tests must run green.
# usage: test_lists.sh CMAKE-FOLDER CXX-COMPILER
set -euo pipefail
modules=$1 compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tests=400 runs=6

mkdir "$work/source"
cat >"$work/source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Lists CXX)
find_package(GTest REQUIRED)
include("$modules/test_discovery.cmake")
enable_testing()
add_executable(listed listed.cpp)
target_link_libraries(listed PRIVATE GTest::gtest)
tillon_discover_tests(listed PREFIX "listed:")
CMAKE
# Slow to list, as a large test program under a sanitizer is, so that the runs overlap.
cat >"$work/source/listed.cpp" <<'CPP'
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <thread>
class Many : public testing::TestWithParam<int> {};
TEST_P(Many, Passes) { EXPECT_GE(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Lists, Many, testing::Range(0, LISTED_TESTS));
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
CPP
sed -i "s/LISTED_TESTS/$tests/" "$work/source/listed.cpp"
cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$work/build" >/dev/null

failed=0
# check STEP: six runs at once, each listing every test once; then the list itself.
check() {
  local step=$1 i listed
  for ((i = 0; i < runs; i++)); do
    ctest --test-dir "$work/build" -N >"$work/run$i.txt" 2>&1 &
  done
  wait
  for ((i = 0; i < runs; i++)); do
    listed=$(grep -cE '^ *Test +#[0-9]+: listed:' "$work/run$i.txt" || true)
    if ((listed != tests)) || grep -q 'Error\|error' "$work/run$i.txt"; then
      echo "$step: run $i listed $listed tests, not $tests:" >&2
      head -n 5 "$work/run$i.txt" >&2
      failed=1
    fi
  done
  listed=$(grep -c '^add_test(' "$work/build/listed_tests.cmake" || true)
  if ((listed != tests)); then
    echo "$step: the list holds $listed tests, not $tests" >&2
    failed=1
  fi
}

check "A fresh build"
touch "$work/build/listed_include.cmake"
check "After the include file was rewritten"
touch "$work/build/listed"
check "After the program was built again"
ctest --test-dir "$work/build" -j4 >"$work/run.txt" 2>&1 || { tail -n 5 "$work/run.txt" >&2 && failed=1; }
grep -q "100% tests passed, 0 tests failed out of $tests" "$work/run.txt" ||
  { echo "The tests did not all run green:" >&2 && tail -n 3 "$work/run.txt" >&2 && failed=1; }
exit $failed
