#!/usr/bin/env bash
# Sets up the machine, builds the optimised release in build/release and
# runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake --preset release
cmake --build --preset release
bash tools/main-job.sh build/release
