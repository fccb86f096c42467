#!/usr/bin/env bash
# The main job over a finished release build (argument: the build folder).
# Lists what the build made (a line per folder), then renders the demo
# phrase with the default patch to a WAV file and prints its path, length
# and peak level, and paints the editor with the default patch.
set -euo pipefail
build=${1:-build/release}
echo "Pulsemire release build in $build"
for kind in bin plugins; do
  if [ -d "$build/$kind" ] && [ -n "$(ls -A "$build/$kind" 2>/dev/null)" ]; then
    echo "$kind/: $(find "$build/$kind" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd ' ')"
  else
    echo "$kind/: (nothing yet)"
  fi
done
echo "libraries: $(find "$build" -maxdepth 4 -name '*.a' | wc -l) archives below $build"

# The demo phrase through the VST3 module, loaded the way a host loads it;
# the engine's debug log goes to a file beside the WAV and is shown only when
# the render fails.
out=$(cd "$build" && pwd)/demo
mkdir -p "$out"
echo "rendering the demo phrase with the default patch:"
if ! "$build/bin/pulsemire-render" --demo --vst3 "$build/plugins/Pulsemire.vst3" -o "$out/demo.wav" 2>"$out/render.log"; then
  tail -n 20 "$out/render.log" >&2
  exit 1
fi

# The editor with the default patch, painted by the screenshot tool from the
# data folder the build staged.
echo "painting the editor with the default patch:"
if ! "$build/bin/pulsemire-editor-shot" --data "$build/share/Vorn/Pulsemire" -o "$out/editor.png" >"$out/editor-shot.log" 2>&1; then
  tail -n 20 "$out/editor-shot.log" >&2
  exit 1
fi
grep -F "$out/editor.png:" "$out/editor-shot.log" || true
echo "editor picture: $out/editor.png"
