#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build in build/test and runs
# every test under AddressSanitizer and UndefinedBehaviorSanitizer. Prints
# the wall time of each step and, where GNU time is installed, its CPU time
# (what a runner of two cores pays: the build's wall time there is about
# its CPU time over two), and at the end the time it all took. What the set-up, the configure and the build
# print goes to build/run-tests.log (the build shows its progress); a step
# that fails shows its errors (or its last lines) and the log's path. The
# tests' output is shown as CTest writes it, failing tests named at its
# end. Every test has a home folder of its own; the run fails when a test
# writes into the home CTest was started with (an empty one of its own).
#
# The tests mostly wait (SQLite's syncs, the programs and X servers they
# start, the windows they wait for): a run took 320-370 s of CPU, and its
# tests 1,010 s of wall time added up. So CTest runs four tests per core
# (at most 16 at once, for the memory of that many sanitized processes):
# pinned to two cores of a shared machine the tests took 212 s of wall
# time at -j8 against 417 s at -j2.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/run-steps.sh
steps_begin run-tests build/run-tests.log
echo "run-tests: the set-up's and the build's output go to $steps_log"
cleanup=()
trap 'rm -rf "${cleanup[@]}"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
timed=()
if [ -x /usr/bin/time ]; then
  STEPS_TIME_FILE=$(mktemp)
  cleanup+=("$STEPS_TIME_FILE")
  timed=(/usr/bin/time -o "$STEPS_TIME_FILE" -f "%U s user and %S s system CPU")
fi
steps_run --tell set-up "${timed[@]}" bash tools/setup-debian.sh --test
# Formatting first: a file that drifts from .clang-format fails at once.
# Every file (about 14 s of a two-core runner): CI tests a fresh clone of
# the branch it lands on, where nothing differs from the remote's branch.
steps_run format "${timed[@]}" bash tools/check-format.sh
steps_run configure "${timed[@]}" cmake --preset test
steps_build build "${timed[@]}" cmake --build --preset test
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
  cleanup+=("$tests_tmp")
  export TMPDIR=$tests_tmp
  echo "run-tests: temporary folders in $TMPDIR"
fi
# Each test runs with a home of its own (tests/support/test-home.sh, which
# every test is registered through): CTest itself runs with HOME and the
# XDG folders at an empty folder, and a file that appears there came from a
# test that reached past its own home (one registered without the script):
# the run fails and names what appeared.
outer_home=$(mktemp -d "${TMPDIR:-/tmp}/pulsemire-home.XXXXXX")
cleanup+=("$outer_home")
# The tests' own output stays on the terminal: CI shows which failed.
jobs=$((4 * $(nproc)))
start=$SECONDS
HOME=$outer_home XDG_DATA_HOME=$outer_home/.local/share XDG_CONFIG_HOME=$outer_home/.config \
  XDG_CACHE_HOME=$outer_home/.cache \
  "${timed[@]}" ctest --preset test -j "$((jobs < 16 ? jobs : 16))" || status=$?
steps_done tests $((SECONDS - start)) ""
if [ -n "$(find "$outer_home" -mindepth 1 -print -quit)" ]; then
  echo "run-tests: the tests wrote into the home CTest ran with ($outer_home), not into their own:" >&2
  find "$outer_home" -mindepth 1 | sed "s|^$outer_home/|  ~/|" | head -n 20 >&2
  status=${status:-1}
fi
steps_end
exit "${status:-0}"
