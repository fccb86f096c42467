#!/usr/bin/env python3
"""Checks that no source file is compiled twice in one flavour of a build.

A build has at most two flavours: the build's own (instrumented in the
sanitizer build) and the unsanitized set for outside scanners (commands
without -fsanitize in a sanitizer build). Each source file may appear in
at most one compile command of each. A second command means a target
compiles another folder's sources itself instead of linking its library.

Usage: check-compile-once.py <build folder>   (exit 1 and the sources on a repeat)
"""
import collections
import re
import shlex
import subprocess
import sys

COMPILE = re.compile(r" -c (\S+)")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    commands = subprocess.run(["ninja", "-C", sys.argv[1], "-t", "commands"],
                              capture_output=True, text=True, check=True).stdout.splitlines()
    seen = collections.defaultdict(list)
    for command in commands:
        match = COMPILE.search(command)
        if not match:
            continue
        flavour = "instrumented" if "-fsanitize=" in command else "plain"
        output = re.search(r" -o (\S+)", command)
        seen[(flavour, match.group(1))].append(output.group(1) if output else "?")
    repeats = {key: outputs for key, outputs in seen.items() if len(outputs) > 1}
    counts = collections.Counter()
    for (flavour, _), outputs in seen.items():
        counts[flavour] += len(outputs)
    print("compile commands: %d (%s)" % (sum(len(o) for o in seen.values()),
                                          ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    for (flavour, source), outputs in sorted(repeats.items()):
        print("%s compiled %d times (%s): %s" % (source, len(outputs), flavour,
                                                 " ".join(shlex.quote(o) for o in outputs)))
    sys.exit(1 if repeats else 0)


if __name__ == "__main__":
    main()
