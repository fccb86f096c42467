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
# The tests' temporary folders (preset libraries, SQLite databases, homes)
# go to a fresh folder on a tmpfs where the machine has a writable one: the
# file layer's tests wait mostly for SQLite's syncs, which a tmpfs answers
# at once (their program alone took 723 s of wall time with /tmp on disk,
# 306 s on /dev/shm, for the same CPU). The folder goes at the end, also
# when a step fails or the run is interrupted.
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ] &&
  tests_tmp=$(mktemp -d /dev/shm/pulsemire-tests.XXXXXX 2>/dev/null); then
  # Open to every user as /tmp is (tests running as root hand files to
  # "nobody"), the sticky bit keeping their files apart.
  chmod 1777 "$tests_tmp"
  trap 'rm -rf "$tests_tmp"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  export TMPDIR=$tests_tmp
  echo "run-tests: temporary folders in $TMPDIR"
fi
jobs=$((4 * $(nproc)))
step tests ctest --preset test -j "$((jobs < 16 ? jobs : 16))"
