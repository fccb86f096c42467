#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build in build/test and runs
# every test under AddressSanitizer and UndefinedBehaviorSanitizer. Prints
# the wall time of each step and, where GNU time is installed, its CPU time
# (what a runner of two cores pays: the build's wall time there is about
# its CPU time over two).
#
# The tests mostly wait (SQLite's syncs, the programs and X servers they
# start, the windows they wait for): a run took 320-370 s of CPU, and its
# tests 1,010 s of wall time added up. So CTest runs four tests per core
# (at most 16 at once, for the memory of that many sanitized processes):
# pinned to two cores of a shared machine the tests took 212 s of wall
# time at -j8 against 417 s at -j2.
set -euo pipefail
cd "$(dirname "$0")/.."
step() {
  local name=$1 start=$SECONDS
  shift
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "run-tests: $name used %U s user and %S s system CPU" "$@"
  else
    "$@"
  fi
  echo "run-tests: $name took $((SECONDS - start)) s"
}
step set-up bash tools/setup-debian.sh --test
step configure cmake --preset test
step build cmake --build --preset test
jobs=$((4 * $(nproc)))
step tests ctest --preset test -j "$((jobs < 16 ? jobs : 16))"
