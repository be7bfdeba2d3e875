#!/usr/bin/env bash
# installed_tree.sh BUILD SOURCE sale|program|examples|components|account: installs BUILD into a fresh prefix
# as the README says, moves the tree elsewhere, and plays from there. "sale" plays the driver's
# example sale through tillhost against a register stand; "program" builds the README's C++ program
# against the tree, once with its CMake lines and once with its g++ line, and runs it, then runs it
# on a tree without the driver, where it must report the unknown class instead of aborting;
# "examples" plays every installed example through the command that the README gives; "components"
# installs the runtime alone, whose tillhost must say which component brings the 1C stand, and then
# the stands on top of it; "account" gives the tree to root and plays it as another account, which
# saves settings through the driver's property page on a screen of its own, must find them again in
# a new process and leaves nothing in the tree.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
mode=$3

work=$(mktemp -d)
stand=
screen=
cleanup() {
  [[ -z $stand ]] || { kill "$stand" 2>/dev/null && wait "$stand" 2>/dev/null || true; }
  [[ -z $screen ]] || { kill "$screen" 2>/dev/null && wait "$screen" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

tree=$work/till
if [[ $mode == components ]]; then
  cmake --install "$build" --prefix "$work/installed" --component runtime >"$work/install.log"
  mv "$work/installed" "$tree"
  status=0
  output=$("$tree/bin/tillhost" </dev/null 2>&1) || status=$?
  [[ $status == 1 && $output == *'Неизвестное имя класса: Tillon.OneCStand; the 1C stand'*'"stands" component'* ]] ||
    fail "the runtime's tillhost ended with $status: $output"
  [[ -z $(find "$tree" -name '*Stand*' -o -name 'register-stand' -o -name examples) ]] ||
    fail "the runtime holds stands or examples: $(find "$tree" -name '*Stand*' -o -name examples)"
  cmake --install "$build" --prefix "$tree" --component stands >>"$work/install.log"
  # Every library that the installed programs and modules load from the system comes from a package
  # of the list of what a till needs to run.
  libraries=$(for file in "$tree"/bin/* $(find "$tree/lib" -name '*.so'); do ldd "$file" 2>&1 || true; done)
  [[ $libraries != *'not found'* ]] || fail "libraries not found: $(grep 'not found' <<<"$libraries" | sort -u)"
  listed=" $(sed 's/#.*//' "$source/packages-runtime.txt" | tr -s '[:space:]' ' ') "
  # Debian 12 merges /lib into /usr/lib, while a package names the folder it shipped its file in.
  libraries=$(awk '$2 == "=>" && $3 ~ /^\// {print $3}' <<<"$libraries" | grep -vF "$tree/" | sed 's|^/usr/|/|' |
    sort -u)
  owners=$(dpkg -S $(for library in $libraries; do echo "$library" "/usr$library"; done) 2>/dev/null || true)
  for library in $libraries; do
    package=$(awk -v library="$library" '$NF == library || $NF == "/usr" library {sub(/[:,].*/, ""); print; exit}' \
      <<<"$owners")
    [[ -n $package ]] || fail "no package holds $library"
    [[ $listed == *" $package "* ]] || fail "$library comes from $package, which packages-runtime.txt does not list"
  done
  answer=$(echo '{"new":"Tablora.SQLite3","as":"db"}' | "$tree/bin/tillhost" 2>&1) ||
    fail "tillhost with the stands: $answer"
  [[ $answer == '{"ok":true,"value":{"object":"db"},"args":[]}' ]] || fail "tillhost with the stands: $answer"
  exit 0
fi
cmake --install "$build" --prefix "$work/installed" >"$work/install.log"
mv "$work/installed" "$tree"
# A run path or a path baked into the code (a source file's name) would keep the tree tied to the
# machine that built it.
for folder in "$build" "$source"; do
  if found=$(grep -rlF -- "$folder" "$tree"); then fail "these files name $folder: $found"; fi
done
# Nor a source file's name under any other folder: the compiler cache may hand back an object that
# another checkout, or a build from before the names were made relative, compiled.
tops=$(cd "$source" && for folder in */; do if [[ -f $folder/CMakeLists.txt ]]; then printf "%s|" "${folder%/}"; fi; done)
if found=$(grep -raoE -- "/[^[:space:][:cntrl:]\"'<>]*/(${tops%|})/[A-Za-z0-9_./-]+\.(cpp|h)" "$tree"); then
  fail "these files name a source file by a folder of the building machine: $found"
fi
# An install rule that matches no file of a folder still makes the folder. The one empty folder meant
# is the register proxy service's beside the driver, where the driver's page writes its settings.
[[ -d $tree/lib/relavon ]] || fail "the proxy service's folder lib/relavon was not installed"
empty=$(find "$tree" -type d -empty ! -path "$tree/lib/relavon")
[[ -z $empty ]] || fail "empty folders were installed: $empty"
# An empty entry of a run path, as CMake pads one that the install rewrites, makes the loader search
# the current folder: neither the installed tree nor the build tree may carry one.
for file in "$tree"/bin/* "$tree"/lib/*.so "$tree"/lib/stands/*.so "$build"/bin/* "$build"/lib/*.so; do
  [[ -f $file ]] || continue
  runpath=$({ readelf -d "$file" 2>/dev/null || true; } | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ -z $runpath || ! ":$runpath:" =~ :: ]] || fail "$file has an empty entry in its run path: \"$runpath\""
done
[[ ! -e $tree/bin/tillbench && ! -e $tree/bin/1cv8 &&
  -z $(find "$tree" -name tests -o -name '*Probe*.so' -o -name 'TestAddIn*' -o -name 'SampleDialogs*') ]] ||
  fail "tests, probes, benches or the 1C client's stand were installed"

# A module finds classes in lib/: a stand there would be made in place of the outside component
# whose class id it takes.
[[ -z $(find "$tree/lib" -maxdepth 1 -name '*Stand*') ]] || fail "stands in lib/: $(find "$tree/lib" -maxdepth 1 -name '*Stand*')"

export TILLON_HOME=$work/home QT_QPA_PLATFORM=offscreen
mkdir -p "$TILLON_HOME"
if [[ $mode == examples ]]; then
  # The README's command, from a folder that is neither the tree nor the source.
  command=$(grep -m1 -o 'share/tillon/examples/play[^`]*' "$source/README.md") || fail "the README names no command"
  cd "$work"
  # On a machine without jq it says which package it needs, before it starts anything.
  mkdir "$work/no-jq"
  for tool in bash dirname realpath; do ln -s "$(command -v "$tool")" "$work/no-jq/$tool"; done
  status=0
  output=$(PATH=$work/no-jq "$tree/$command" 2>&1) || status=$?
  [[ $status == 1 && $output == "play: the examples need jq, which is not installed (Debian's package jq)" ]] ||
    fail "play without jq ended with $status: $output"
  "$tree/$command" --calls "$work/calls.jsonl" >"$work/play.out" 2>&1 || fail "the examples: $(cat "$work/play.out")"
  for played in "the database module" "the sale through the driver" "the cashier's road" \
    "the goods upload to label scales" "the hall map" "the data collection terminals" \
    "the EGAIS example egais_exchange: played" "the EGAIS example egais_outgoing: played"; do
    grep -q "^$played" "$work/play.out" || fail "$played was not played: $(cat "$work/play.out")"
  done
  # The whole road: the card paid its part through the connector stand, the register took the check.
  grep -q "the card's balance after it: 90000 kopecks" "$work/play.out" || fail "the card: $(cat "$work/play.out")"
  grep -q 'ТИП ОПЛАТЫ 2 *=100.00' "$work/play.out" || fail "the road's tape: $(cat "$work/play.out")"
  # Without --stands the host makes no stand of an outside component.
  answer=$(echo '{"new":"TillonStand.ConnectorDesk"}' | "$tree/bin/tillhost")
  [[ $answer == *'"ok":false'*'Неизвестное имя класса'* ]] || fail "the connector's stand without --stands: $answer"
  exit 0
fi
if [[ $mode == account ]]; then
  # A till's tree belongs to root and is not the cashier's to write: the account (nobody) plays the
  # whole road, saves the driver's settings through its property page and reads them back in a new
  # process, and nothing lands in the tree, neither for it nor for root.
  [[ $(id -u) == 0 ]] || fail "the tree is given to root and played by another account: run as root"
  # What a till of an earlier version left beside the driver, readable by all.
  cat >"$tree/lib/CashControl.cfg" <<'CONFIG'
<CashParams Mode="cmCommonParams" Enabled="false" ItemIndex="0"><CashParam Caption="Общие" Host="cash.old-till.example" Port="5001" NetProtocol="npUDP"/></CashParams>
CONFIG
  chown -R root:root "$tree"
  chmod -R u=rwX,go=rX "$tree"
  chmod 0755 "$work"
  listing() { find "$tree" -printf '%P %y %s %T@ %m %u\n' | sort; }
  listing >"$work/tree.before"
  cashier=$work/cashier
  mkdir -p "$cashier/state"
  chown -R 65534:65534 "$cashier"
  as_cashier() {
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      env HOME="$cashier" TILLON_HOME="$cashier/state" QT_QPA_PLATFORM=offscreen "$@"
  }
  # The property page on a screen of its own, which every account of the machine may draw on.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  screen=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || fail "Xvfb did not start"
  display=:$(cat "$work/display")
  # The user opens the page, types the time-out into its field (the sixth stop of Tab from the
  # button that has the focus as the page opens, the field's text then selected) and presses "OK",
  # ten stops further on, with the space bar.
  show='{"new":"Addin.Fiskora","as":"kkm"}
{"on":"kkm","set":"ComNumber","value":3}
{"on":"kkm","call":"ShowProperties"}
{"on":"kkm","get":"ResultCode"}'
  read_back='{"new":"Addin.Fiskora","as":"kkm"}
{"on":"kkm","get":"Timeout"}
{"on":"kkm","get":"ComNumber"}'
  for who in root cashier; do
    if [[ $who == root ]]; then run=(env TILLON_HOME="$work/root-state"); else run=(as_cashier); fi
    echo "$show" | "${run[@]}" env -u QT_QPA_PLATFORM DISPLAY="$display" "$tree/bin/tillhost" \
      >"$work/$who.page" 2>&1 &
    host=$!
    window=$(DISPLAY=$display timeout 60 xdotool search --sync --name '^Fiskora v') ||
      fail "$who's property page did not open: $(cat "$work/$who.page")"
    window=${window%%$'\n'*}
    sleep 0.5
    DISPLAY=$display xdotool key --window "$window" Tab Tab Tab Tab Tab Tab
    DISPLAY=$display xdotool type --window "$window" 2345
    DISPLAY=$display xdotool key --window "$window" Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
    DISPLAY=$display xdotool key --window "$window" space 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$host" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$host" 2>/dev/null && { kill "$host"; fail "$who's property page did not close"; }
    wait "$host" || fail "$who's page: $(cat "$work/$who.page")"
    answers=$(cat "$work/$who.page")
    [[ $(jq -s -c 'map(.ok) | all' <<<"$answers") == true && $(tail -1 <<<"$answers" | jq .value) == 0 ]] ||
      fail "$who's save through the page: $answers"
    answers=$(echo "$read_back" | "${run[@]}" "$tree/bin/tillhost" 2>&1) || fail "$who's read: $answers"
    [[ $(jq -s -c 'map(.value)' <<<"$answers") == '[{"object":"kkm"},2345,3]' ]] ||
      fail "$who's settings did not come back in a new process: $answers"
  done
  # The cash control that the old till left was taken over and saved again among the cashier's files.
  saved=$cashier/state/modules/installed/lib/CashControl.cfg
  grep -q 'Host="cash.old-till.example"' "$saved" || fail "the old cash control was not taken over: $(cat "$saved" 2>&1)"
  [[ $(stat -c %U "$saved") == nobody ]] || fail "$saved belongs to $(stat -c %U "$saved")"
  as_cashier "$tree/share/tillon/examples/play" >"$work/play.out" 2>&1 ||
    fail "the examples as the cashier: $(cat "$work/play.out")"
  grep -q "the card's balance after it: 90000 kopecks" "$work/play.out" || fail "the road: $(cat "$work/play.out")"
  listing >"$work/tree.after"
  diff "$work/tree.before" "$work/tree.after" >"$work/tree.diff" || fail "the tree changed: $(cat "$work/tree.diff")"
  exit 0
fi
"$tree/bin/register-stand" --pty COM1 --tape "$work/tape.txt" </dev/null >"$work/stand.out" &
stand=$!
for _ in $(seq 100); do
  grep -q '^serving' "$work/stand.out" 2>/dev/null && break
  kill -0 "$stand" 2>/dev/null || fail "register-stand ended: $(cat "$work/stand.out")"
  sleep 0.1
done
grep -q '^serving' "$work/stand.out" || fail "register-stand did not start"

# The lines between the first line that matches START and the next fence, in the README; a block in
# a list item is indented, its fences too.
readme_block() {
  awk -v start="$1" '$0 ~ start {inside = 1; next} inside && /^ *```/ {exit} inside' "$source/README.md"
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
    # The README's shorter sale plays as it stands.
    readme_block '^```json' >"$work/readme_sale.jsonl"
    "$tree/bin/tillhost" "$work/readme_sale.jsonl" >"$work/readme_answers.jsonl"
    jq -e -s --argjson count "$(wc -l <"$work/readme_sale.jsonl")" \
      'length == $count and all(.ok == true) and .[-1].value == {"currency":"71.00"}' \
      "$work/readme_answers.jsonl" >/dev/null || fail "the README's sale: $(cat "$work/readme_answers.jsonl")"
    # The README's link of a device as COM1, made in a new state folder, names the stand's terminal.
    device=$(readlink "$TILLON_HOME/ports/COM1")
    mkdir "$work/linked"
    readme_block '^  ```sh$' | sed "s|/dev/ttyACM0|$device|" >"$work/link.sh"
    grep -q "$device" "$work/link.sh" || fail "the README links no device: $(cat "$work/link.sh")"
    (TILLON_HOME=$work/linked bash -e "$work/link.sh") || fail "the README's link: $(cat "$work/link.sh")"
    answer=$(printf '%s\n' '{"new":"Addin.Fiskora","as":"kkm"}' '{"on":"kkm","set":"ComNumber","value":1}' \
      '{"on":"kkm","set":"Password","value":1}' '{"on":"kkm","call":"Connect"}' |
      TILLON_HOME=$work/linked "$tree/bin/tillhost" | tail -1)
    [[ $answer == '{"ok":true,"value":0,"args":[]}' ]] || fail "Connect through the README's link: $answer"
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

    # A register that cannot be reached: the program names the call and the driver's text.
    mkdir -p "$work/unplugged/ports"
    ln -s "$work/no-such-device" "$work/unplugged/ports/COM1"
    status=0
    output=$(TILLON_HOME=$work/unplugged "$work/program/sell_milk" 2>&1) || status=$?
    [[ $status == 2 && $output == "Connect: -2 "*"порт недоступен" ]] ||
      fail "with the register unplugged the program ended with $status: $output"

    rm "$tree/lib/Fiskora.so" "$tree/lib/Fiskora.classes"
    status=0
    output=$("$work/program/sell_milk" 2>&1) || status=$?
    [[ $status == 1 && $output == *"Неизвестное имя класса: Addin.Fiskora"* ]] ||
      fail "without the driver the program ended with $status: $output"
    ;;
  *) fail "unknown mode $mode" ;;
esac
