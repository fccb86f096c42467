#!/usr/bin/env python3
"""Checks that every test program's files compile as one unit.

The test programs are compiled in unity batches of a few files, so two
files of one program that define file-local helpers of the same name (or
leave a using-directive behind that makes a name ambiguous) break the build
as soon as they land in one batch. Which files share a batch depends on the
order of all files of the program, so such a clash can sleep until an
unrelated file is added. This check finds every clash now: it compiles all
files of each program as one unit, front end only (-fsyntax-only), with the
program's own flags from the build's compile_commands.json.

Usage: check-test-units.py <build folder>   (exit 1 and the errors on a clash)
"""
import collections
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

PROGRAM = re.compile(r"/CMakeFiles/(tests_[^/]+)\.dir/")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def program_units(build):
    """{program: (compile command of one of its units, [source files])}"""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    programs = collections.defaultdict(lambda: [None, []])
    for entry in commands:
        output = entry.get("output") or re.search(r" -o (\S+)", entry["command"]).group(1)
        match = PROGRAM.search("/" + output)
        if not match:
            continue
        unit = programs[match.group(1)]
        unit[0] = unit[0] or entry
        source = entry["file"]
        if "/Unity/unity_" in source:
            with open(source) as f:
                unit[1].extend(INCLUDE.findall(f.read()))
        else:
            unit[1].append(source)
    return programs


def front_end_command(entry):
    args = shlex.split(entry["command"])
    kept, skip = [], False
    for arg in args[1:] if args[0].endswith("ccache") else args:
        if skip:
            skip = False
        elif arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg == "-MD" or arg.startswith("-fsanitize") or arg.startswith("-fno-sanitize"):
            pass
        else:
            kept.append(arg)
    return kept


def check(item):
    name, (entry, sources) = item
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", prefix=name + "-") as unit:
        unit.write("".join('#include "%s"\n' % s for s in sorted(set(sources))))
        unit.flush()
        run = subprocess.run(front_end_command(entry) + ["-fsyntax-only", unit.name],
                             cwd=entry["directory"], capture_output=True, text=True)
    return name, len(sources), run.returncode, run.stderr


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    programs = program_units(sys.argv[1])
    if not programs:
        sys.exit("no test programs in %s/compile_commands.json" % sys.argv[1])
    failed = 0
    with ThreadPoolExecutor(max_workers=min(3, os.cpu_count() or 1)) as pool:
        for name, count, status, errors in pool.map(check, sorted(programs.items())):
            print("%s: %d files as one unit: %s" % (name, count, "ok" if status == 0 else "FAILED"))
            if status != 0:
                failed += 1
                print("".join(l + "\n" for l in errors.splitlines() if "error" in l))
    if failed:
        print("File-local helpers of test files need names of their own (an anonymous"
              " namespace and a file-specific name); shared ones go to tests/support/.")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
