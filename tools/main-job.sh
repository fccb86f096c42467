#!/usr/bin/env bash
# The main job over a finished release build (argument: the build folder).
# Lists what the build made and where.
set -euo pipefail
build=${1:-build/release}
echo "Pulsemire release build in $build"
for kind in bin plugins; do
  if [ -d "$build/$kind" ] && [ -n "$(ls -A "$build/$kind" 2>/dev/null)" ]; then
    echo "$kind/:"
    find "$build/$kind" -mindepth 1 -maxdepth 1 -printf '  %f\n' | sort
  else
    echo "$kind/: (nothing yet)"
  fi
done
echo "libraries:"
find "$build" -maxdepth 4 -name '*.a' -printf '  %P\n' | sort
