#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as .clang-format
# says, with Debian 12's clang-format 14 (another version formats some
# constructs differently, so the check names its version). Prints the
# places that differ and exits 1 when any does. With --fix, formats them
# in place instead.
#
#   bash tools/check-format.sh             every file (about 25 s of CPU, on every core)
#   bash tools/check-format.sh --fix       formats every file in place
#   bash tools/check-format.sh --changed   only the files a change touches
#
# CI (tools/run-tests.sh) checks every file: it tests a fresh clone of the
# branch a change lands on, whose history holds the change, so nothing
# differs there from the remote's branch. --changed is for an edit loop: it
# checks the C and C++ files that differ from where the checkout's history
# meets the remote's default branch (origin/HEAD, else origin/main), about
# a second where the whole tree takes 14 s of a two-core runner. Without
# that branch or a meeting point (a shallow clone, an archive) it checks
# every file.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
mode=(--dry-run -Werror)
changed=0
case "${1:-}" in
  "") ;;
  --fix) mode=(-i) ;;
  --changed) changed=1 ;;
  *) echo "check-format: unknown option $1 (--fix formats in place, --changed checks a change's files)" >&2; exit 2 ;;
esac
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is not installed (bash tools/setup-debian.sh --test installs it)" >&2
  exit 2
fi
base=
if [ "$changed" = 1 ] && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  for branch in origin/HEAD origin/main; do
    if git rev-parse -q --verify "$branch^{commit}" >/dev/null &&
      base=$(git merge-base HEAD "$branch" 2>/dev/null); then
      break
    fi
    base=
  done
  if [ -z "$base" ]; then echo "check-format: no origin/HEAD or origin/main to compare with: every file"; fi
fi
if [ -n "$base" ]; then
  # The files that differ from the meeting point (commits since, and edits
  # not yet committed), apart from those deleted.
  list() { git diff -z --name-only --diff-filter=d "$base" -- '*.c' '*.cpp' '*.h'; }
  echo "check-format: the $(list | tr -cd '\0' | wc -c) C and C++ files changed since $(git rev-parse --short "$base")"
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- '*.c' '*.cpp' '*.h'; }
else
  # A source tree without its history (an archive): every C and C++ file
  # outside the build folders.
  list() { find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0; }
fi
list | xargs -0 -r -P "$(nproc)" -n 40 "$format" "${mode[@]}"
