#!/bin/bash
# Runs a Windows program in the project's Wine prefix; used as the CMake emulator.
# The program's output goes through a file: a Wine service that the program
# happens to start inherits its output, and would hold CTest's pipe open for as
# long as the server lives.
. "$(dirname "$0")/wine-env.sh"
tvk_take_wine_slot || exit 1
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
"$WINELOADER" "$@" >"$out" 2>&1 </dev/null 9>&- || status=$?
# A program that failed without a single line of output never started (Wine
# refused the launch now and then under load): it gets one more start, and a
# program that really fails that way fails again.
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-run: exit $status without output; starting once more" >&2
  status=0
  "$WINELOADER" "$@" >"$out" 2>&1 </dev/null 9>&- || status=$?
fi
cat "$out"
# A test program that started its tests must also report their end: Wine ends
# a process whose stack overflowed with status 0, and such a run passed.
if [ "$status" -eq 0 ] && grep -q '^\[==========\] Running' "$out" &&
  ! grep -q '^\[==========\] .* ran\.' "$out"; then
  echo "wine-run: the tests started but never reported their end" >&2
  status=1
fi
exit $status
