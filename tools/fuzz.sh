#!/usr/bin/env bash
# Runs one fuzz target of the fuzz build with its seed corpus and dictionary:
#
#   tools/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#
# TARGET is a file name of fuzz/ without ".cpp" (png, patch_text, ...);
# SECONDS (default 60) bounds the run. The fuzz build must exist
# (cmake --preset fuzz && cmake --build --preset fuzz).
#
# New inputs that reach new code go to build/fuzz/corpus/TARGET (the seeds
# in fuzz/corpus/TARGET stay as they are; copy a new input there only when
# it is worth keeping as a seed). A crash, leak or time-out leaves its
# input in build/fuzz/findings/TARGET; once the reader is mended, it goes
# into fuzz/reproducers/TARGET, which the test build replays
# (doc/fuzzing.md).
#
# One core: libFuzzer runs in this process only. Inputs of more than about
# 10 ms are findings (-timeout counts whole seconds, so a reader that hangs
# shows after 2 s; -report_slow_units names the slow ones above 10 ms).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
target=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

program=build/fuzz/bin/fuzz_$target
if [ ! -f "fuzz/$target.cpp" ]; then
  echo "fuzz.sh: no target '$target' (fuzz/*.cpp: $(cd fuzz && ls [a-z]*.cpp | sed 's/\.cpp$//' | tr '\n' ' '))" >&2
  exit 2
fi
if [ ! -x "$program" ]; then
  echo "fuzz.sh: $program is missing: cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 2
fi

corpus=build/fuzz/corpus/$target
findings=build/fuzz/findings/$target
mkdir -p "$corpus" "$findings"
options=(-max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -report_slow_units=1
         -artifact_prefix="$findings/" -print_final_stats=1)
# The dictionary of the target's format, named in its source by a line
# "// dictionary: NAME.dict" (fuzz/dict/NAME.dict).
dict=$(sed -n 's|^// dictionary: ||p' "fuzz/$target.cpp" | head -n 1)
if [ -n "$dict" ]; then
  options+=(-dict="fuzz/dict/$dict")
fi
# libFuzzer options of the target's own, named by a line "// options: ...".
read -r -a own <<< "$(sed -n 's|^// options: ||p' "fuzz/$target.cpp" | head -n 1)"
options+=("${own[@]}")
# The readers' scratch files on a memory file system where there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# A 16 MB quarantine and no fill of fresh allocations: with ASan's defaults
# (256 MB, 4 KB filled) the readers that prepare SQL statements spent two
# thirds of their time faulting in fresh pages and filling them (the tag
# definition target: 140 ms a large input, 15 ms with these).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:quarantine_size_mb=16:max_malloc_fill_size=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$program" "${options[@]}" "$@" "$corpus" "fuzz/corpus/$target"
