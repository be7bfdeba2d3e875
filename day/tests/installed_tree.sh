#!/usr/bin/env bash
# installed_tree.sh BUILD SOURCE sale|program: installs BUILD into a fresh prefix as the README says,
# moves the tree elsewhere, and plays against a register stand from there. "sale" plays the driver's
# example sale through tillhost; "program" builds the README's C++ program against the tree, once
# with its CMake lines and once with its g++ line, and runs it, then runs it on a tree without the
# driver, where it must report the unknown class instead of aborting.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
mode=$3

work=$(mktemp -d)
stand=
cleanup() {
  [[ -z $stand ]] || { kill "$stand" 2>/dev/null && wait "$stand" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/installed" >"$work/install.log"
mv "$work/installed" "$work/till"
tree=$work/till
# A run path or a path baked into the code would keep the tree tied to the build.
if found=$(grep -rlF -- "$build" "$tree"); then fail "these files name the build folder: $found"; fi
# An empty entry of a run path, as CMake pads one that the install rewrites, makes the loader search
# the current folder: neither the installed tree nor the build tree may carry one.
for file in "$tree"/bin/* "$tree"/lib/*.so "$build"/bin/* "$build"/lib/*.so; do
  [[ -f $file ]] || continue
  runpath=$({ readelf -d "$file" 2>/dev/null || true; } | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ -z $runpath || ! ":$runpath:" =~ :: ]] || fail "$file has an empty entry in its run path: \"$runpath\""
done
[[ ! -e $tree/bin/tillbench && ! -e $tree/bin/1cv8 &&
  -z $(find "$tree" -name tests -o -name '*Probe*.so' -o -name 'TestAddIn*' -o -name 'SampleDialogs*') ]] ||
  fail "tests, probes, benches or the 1C client's stand were installed"

export TILLON_HOME=$work/home QT_QPA_PLATFORM=offscreen
mkdir -p "$TILLON_HOME"
"$tree/bin/register-stand" --pty COM1 --tape "$work/tape.txt" </dev/null >"$work/stand.out" &
stand=$!
for _ in $(seq 100); do
  grep -q '^serving' "$work/stand.out" 2>/dev/null && break
  kill -0 "$stand" 2>/dev/null || fail "register-stand ended: $(cat "$work/stand.out")"
  sleep 0.1
done
grep -q '^serving' "$work/stand.out" || fail "register-stand did not start"

# The lines between the first line that matches START and the next fence, in the README.
readme_block() {
  awk -v start="$1" '$0 ~ start {inside = 1; next} inside && /^```/ {exit} inside' "$source/README.md"
}

case $mode in
  sale)
    requests=$tree/share/tillon/examples/fiskora_sale.jsonl
    "$tree/bin/tillhost" "$requests" >"$work/answers.jsonl"
    jq -e -s --argjson count "$(wc -l <"$requests")" 'length == $count and all(.ok == true)' \
      "$work/answers.jsonl" >/dev/null || fail "the sale's calls: $(cat "$work/answers.jsonl")"
    change=$(grep -n -m1 '"get":"Change"' "$requests" | cut -d: -f1)
    [[ $(sed -n "${change}p" "$work/answers.jsonl" | jq -c .value) == '{"currency":"53.65"}' ]] ||
      fail "the change: $(sed -n "${change}p" "$work/answers.jsonl")"
    grep -q 'Молоко 3,2% 1 л' "$work/tape.txt" || fail "the tape lacks the sale: $(cat "$work/tape.txt")"
    ;;
  program)
    mkdir "$work/program"
    readme_block '^```cpp' >"$work/program/sell_milk.cpp"
    readme_block '^```cmake' >"$work/program/CMakeLists.txt"
    [[ -s $work/program/sell_milk.cpp && -s $work/program/CMakeLists.txt ]] || fail "the README has no program"
    # The README's prefix is the example's; the tree stands where the test moved it.
    g_plus_plus=$(grep -m1 '^g++ ' "$source/README.md") || fail "the README has no g++ line"
    g_plus_plus=${g_plus_plus//\/opt\/tillon/$tree}

    cmake -S "$work/program" -B "$work/program/build" -G Ninja -DCMAKE_PREFIX_PATH="$tree" \
      >"$work/cmake.log" 2>&1 || fail "configuring: $(cat "$work/cmake.log")"
    cmake --build "$work/program/build" >>"$work/cmake.log" 2>&1 || fail "building: $(cat "$work/cmake.log")"
    (cd "$work/program" && eval "$g_plus_plus") || fail "the g++ line: $g_plus_plus"

    for program in "$work/program/build/sell_milk" "$work/program/sell_milk"; do
      : >"$work/tape.txt"
      output=$("$program" 2>&1) || fail "$program: $output"
      grep -q 'Молоко 3,2% 1 л' "$work/tape.txt" || fail "$program left no sale on the tape"
    done

    rm "$tree/lib/Fiskora.so" "$tree/lib/Fiskora.classes"
    status=0
    output=$("$work/program/sell_milk" 2>&1) || status=$?
    [[ $status == 1 && $output == *"Неизвестное имя класса: Addin.Fiskora"* ]] ||
      fail "without the driver the program ended with $status: $output"
    ;;
  *) fail "unknown mode $mode" ;;
esac
