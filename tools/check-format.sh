#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as .clang-format
# says, with Debian 12's clang-format 14 (another version formats some
# constructs differently, so the check names its version). Prints the
# places that differ and exits 1 when any does. With --fix, formats them
# in place instead.
#
# The whole tree takes about 25 s of CPU, run on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
mode=(--dry-run -Werror)
case "${1:-}" in
  "") ;;
  --fix) mode=(-i) ;;
  *) echo "check-format: unknown option $1 (--fix formats in place)" >&2; exit 2 ;;
esac
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is not installed (bash tools/setup-debian.sh --test installs it)" >&2
  exit 2
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- '*.c' '*.cpp' '*.h'; }
else
  # A source tree without its history (an archive): every C and C++ file
  # outside the build folders.
  list() { find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0; }
fi
list | xargs -0 -r -P "$(nproc)" -n 40 "$format" "${mode[@]}"
