#!/bin/bash
# The test command: install what is missing, build, run every test under Wine:
# the twin's suite on every machine, the product's wherever 32-bit programs run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
. "$root/scripts/builds.sh"
# The benchmarks and the picture tool are not part of a build; compiled once
# here, on the twin, so that they keep up with the code.
cmake --build "$(tvk_build_dir x86_64)" --target tvk_benchmarks tvk_tools
. "$root/scripts/wine-env.sh"
# Test programs run side by side, one for every two cores this run may use
# (each keeps its Wine server busy too; TVK_TEST_JOBS to choose), but two on a
# machine of two or three cores: one program alone leaves such a machine about
# half idle, as the real-input tests wait on real timers. Each runs in a Wine
# slot of its own (scripts/wine-env.sh) and each folder's from a folder of its
# own (tests/CMakeLists.txt), so that no two share a file.
cores="$(nproc)"
jobs="${TVK_TEST_JOBS:-$(( cores >= 4 ? cores / 2 : (cores > 1 ? 2 : 1) ))}"
tvk_make_wine_slots "$jobs"
export TVK_WINE_SLOTS="$jobs"
status=0
for arch in $(tvk_archs); do
  cd "$(tvk_build_dir "$arch")"
  if [ "$arch" = i686 ] && ! tvk_runs_32bit; then
    echo "32-bit suite skipped: this machine cannot run 32-bit programs"
    # What needs no Wine still runs: the shipped file's own shape among it.
    ctest --output-on-failure --timeout 300 -j "$jobs" -L nowine "$@" || status=1
    continue
  fi
  echo "== tests $arch ($jobs at a time)"
  # The machine user's long run (label "long") is run by hand: ctest -L long.
  ctest --output-on-failure --timeout 300 -j "$jobs" -LE long "$@" || status=1
done
exit $status
