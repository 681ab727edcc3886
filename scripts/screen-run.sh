#!/bin/bash
# Runs a test program of the tree list's screen checks (PROGRAM ARGS...) where the screen's
# pixels can be read back: under a virtual X server, in a Wine desktop of its own that uses
# the X11 driver. The prefix keeps its null driver for every other run; the desktop goes when
# the program ends. Passes when the program's tests ran and passed (the desktop's starter does
# not hand the program's exit code on).
. "$(dirname "$0")/wine-env.sh"
tvk_take_wine_slot || exit 1
program="$1"
shift
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
windows="Z:$(echo "$program" | tr / '\\')"
TVK_SCREEN=1 xvfb-run -a -s "-screen 0 1024x768x24" \
  "$WINELOADER" explorer "/desktop=tvkscreen$$,1024x768,x11" "$windows" "$@" >"$out" 2>&1 </dev/null 9>&- || true
cat "$out"
grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$out" && ! grep -Eq '^\[  (FAILED  |SKIPPED )\]' "$out"
