#!/usr/bin/env bash
# Sets up the machine, builds the sanitizer build in build/test and runs
# every test under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake --preset test
cmake --build --preset test
ctest --preset test -j "$(nproc)"
