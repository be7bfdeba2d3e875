#!/usr/bin/env bash
# Builds a small project whose GoogleTest program is listed as the tree's are, then reads its tests
# with six ctest runs at once: in a fresh build, after the configuration rewrote the include file,
# after the program was built again, and after a build landed while a run was listing the one
# before. Each run must list every test of the program there once, the list left behind must hold
# each once, and the tests must run green.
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
cp "$work/source/listed.cpp" "$work/listed.cpp"
sed -i "s/LISTED_TESTS/$((tests + 1))/" "$work/source/listed.cpp"
cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$work/build" >/dev/null
cp "$work/build/listed" "$work/listed.next"  # the next build, with one test more
sed "s/LISTED_TESTS/$tests/" "$work/listed.cpp" >"$work/source/listed.cpp"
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
# The next build lands while a run lists this one, whose list is then written after it.
touch "$work/build/listed"
ctest --test-dir "$work/build" -N >/dev/null 2>&1 &
sleep 0.15
cp "$work/listed.next" "$work/build/listed.new" && mv "$work/build/listed.new" "$work/build/listed"
wait
tests=$((tests + 1))
check "After a build landed while the program was listed"
ctest --test-dir "$work/build" -j4 >"$work/run.txt" 2>&1 || { tail -n 5 "$work/run.txt" >&2 && failed=1; }
grep -q "100% tests passed, 0 tests failed out of $tests" "$work/run.txt" ||
  { echo "The tests did not all run green:" >&2 && tail -n 3 "$work/run.txt" >&2 && failed=1; }
exit $failed
