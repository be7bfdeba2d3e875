#!/usr/bin/env bash
# run_settings.sh SOURCE: "./run settings" on a screen of its own keeps what the driver saved in
# the state folder that TILLON_HOME names, removes only the register stand's port link, and refuses
# to start over a port link of the user's, which it leaves as it was.
set -euo pipefail
source=$(realpath "$1")

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset QT_QPA_PLATFORM

export TILLON_HOME=$work/state
"$source/run" settings >"$work/run.out" 2>&1 &
run=$!
pids+=($run)
window=$(timeout 120 xdotool search --sync --name '^Fiskora v') || fail "no property page: $(cat "$work/run.out")"
[[ $(readlink "$TILLON_HOME/ports/COM1") == /dev/pts/* ]] || fail "the stand is not at COM1 of TILLON_HOME"
# The page is gone before xdotool hears back from it, which it takes for an error.
xdotool key --window "${window%%$'\n'*}" Escape 2>/dev/null || true
for _ in $(seq 600); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$run" 2>/dev/null || fail "the property page did not close"
wait "$run" || fail "./run settings: $(cat "$work/run.out")"
grep -qF "$TILLON_HOME/registry/user.txt" "$work/run.out" || fail "it does not say where the settings went"
grep -qF '"ComNumber"=int32:1' "$TILLON_HOME/registry/user.txt" || fail "the driver's settings are gone"
[[ ! -e $TILLON_HOME/ports/COM1 && ! -L $TILLON_HOME/ports/COM1 ]] || fail "the stand's link is left"

ln -s /dev/null "$TILLON_HOME/ports/COM1"
status=0
"$source/run" settings >"$work/refused.out" 2>&1 || status=$?
[[ $status == 1 ]] && grep -qF "$TILLON_HOME/ports/COM1 exists" "$work/refused.out" ||
  fail "over the user's link: $status, $(cat "$work/refused.out")"
[[ $(readlink "$TILLON_HOME/ports/COM1") == /dev/null ]] || fail "the user's link was changed"
