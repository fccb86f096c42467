#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build in build/test and runs
# every test under AddressSanitizer and UndefinedBehaviorSanitizer. Prints
# the wall time of each step and, where GNU time is installed, its CPU time
# (what a runner of two cores pays: a step's wall time there is about its
# CPU time over two).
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
step tests ctest --preset test -j "$(nproc)"
