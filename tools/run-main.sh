#!/usr/bin/env bash
# Sets up the machine, builds the optimised release in build/release and
# runs the main job. Prints a line per step (the build's progress on one
# line) and at the end the time it all took, where the demo phrase and the
# editor's picture are, and what to do next. What the set-up, the configure
# and the build print goes to build/run-main.log; a step that fails shows
# its errors (or its last lines) and the log's path.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/run-steps.sh
steps_begin run-main build/run-main.log
echo "run-main: the set-up's and the build's output go to $steps_log"
steps_run --tell set-up bash tools/setup-debian.sh
steps_run configure cmake --preset release
steps_build build cmake --build --preset release
bash tools/main-job.sh build/release
steps_end
echo "  the demo phrase:    build/release/demo/demo.wav"
echo "  the editor picture: build/release/demo/editor.png"
echo "next: install the plug-ins and programs for yourself (no root needed):"
echo "  bash tools/install-user.sh"
echo "then let your host scan for plug-ins again (Ardour: Edit > Preferences >"
echo "Plugins > \"Scan for Plugins\"; README.md, \"Install\", names the others)."
