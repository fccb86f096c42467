#!/usr/bin/env python3
"""Checks that every target compiled in unity batches compiles as one unit.

The test programs (and, in the sanitizer build, the libraries) are compiled
in unity batches of a few files, so two files of one target that define
file-local helpers of the same name (or leave a using-directive or a macro
behind that changes a name's meaning) break the build as soon as they land
in one batch. Which files share a batch depends on the order of all files
of the target, so such a clash can sleep until an unrelated file is added.
This check finds every clash now: it compiles all files of each such
target as one unit, front end only (-fsyntax-only), with the target's own
flags from the build's compile_commands.json. A library's unsanitized twin
(<library>_plain) has the same files and is left to its library; a target
whose files are all in one batch is only listed, since the build compiles
that batch as one unit itself. Likewise a library whose twin the build
makes anyway (for the modules outside hosts load) as one unit of the same
files: the twin's compile is its check (--twin).

The check runs as a step of the build (cmake/ZtTargets.cmake,
zt_one_unit_checks), one target at a time, where the build schedules its
cost with its other jobs and redoes it only when a file of the target
changed; the test "BuildRules.TargetsCompileAsOneUnit" only verifies that
the build checked every batched target.

Usage:
  check-one-unit.py <build folder>                 every target (exit 1 and
                                                   the errors on a clash)
  check-one-unit.py <build folder> --target NAME --stamp FILE
                                                   one target; on success
                                                   FILE (and FILE.d, the
                                                   headers it read)
  check-one-unit.py <build folder> --target NAME --stamp FILE --twin
                                                   the same, after the build
                                                   made the library's
                                                   unsanitized twin: when
                                                   the twin is one unit of
                                                   the same files, its
                                                   compile was the check
  check-one-unit.py <build folder> --verify        every batched target has
                                                   its stamp (the build ran
                                                   the check)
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

TARGET = re.compile(r"/CMakeFiles/([^/]+)\.dir/")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def target_units(build):
    """({(target, language): (compile command of one of its batches, [source files])},
    {(target, language): number of files})
    for the targets that have a unity batch: the files of its batches and
    those compiled alone with the batches' flags (left out of the batches on
    purpose; a file with flags of its own cannot join a batch). A target
    whose files are all in one batch is the second part: the build itself
    compiles its files as one unit, and a file added to it either joins
    that batch (the build compiles them together again) or makes a second
    batch (the target is then checked here)."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    batches, alone = {}, collections.defaultdict(list)
    for entry in commands:
        output = entry.get("output") or re.search(r" -o (\S+)", entry["command"]).group(1)
        match = TARGET.search("/" + output)
        if not match:
            continue
        source = entry["file"]
        key = (match.group(1), "c" if source.endswith(".c") else "c++")
        if "/Unity/unity_" in source:
            with open(source) as f:
                batch = batches.setdefault(key, (entry, [], []))
                batch[1].extend(INCLUDE.findall(f.read()))
                batch[2].append(source)
        else:
            alone[key].append(entry)
    names = {name for name, _ in batches}
    units, whole = {}, {}
    for key, (entry, sources, files) in batches.items():
        if key[0].endswith("_plain") and key[0][:-len("_plain")] in names:
            continue
        flags = front_end_command(entry)
        apart = [e["file"] for e in alone[key] if front_end_command(e) == flags]
        if len(files) == 1 and not apart:
            whole[key] = len(sources)
        else:
            units[key] = (entry, sources + apart)
    return units, whole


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


DIAGNOSTIC = re.compile(r"^(\S+?):(\d+):\d+: (error|note): (.*)$")
QUOTED = re.compile(r"[‘'`]([^’']+)[’']")


def clashes(errors, root):
    """One line per error of the one-unit compile: the name it is about and
    every place the compiler names for it (the definition that clashes and
    the earlier one), so that the clash can be mended without reading the
    compiler's whole output."""
    found = []
    for line in errors.splitlines():
        match = DIAGNOSTIC.match(line)
        if not match:
            continue
        path, number, kind, message = match.groups()
        place = "%s:%s" % (os.path.relpath(path, root) if os.path.isabs(path) else path, number)
        if kind == "error":
            name = QUOTED.search(message)
            found.append([name.group(1) if name else message, message, [place]])
        elif found and place not in found[-1][2]:
            found[-1][2].append(place)
    return ["  %s\n      (%s) at %s" % (name, message, ", ".join(places))
            for name, message, places in found]


def check(item, depfile=None, stamp=None):
    (name, language), (entry, sources) = item
    suffix = ".c" if language == "c" else ".cpp"
    with tempfile.NamedTemporaryFile("w", suffix=suffix, prefix=name + "-") as unit:
        unit.write("".join('#include "%s"\n' % s for s in sorted(set(sources))))
        unit.flush()
        deps = ["-MD", "-MF", depfile, "-MT", stamp] if depfile else []
        run = subprocess.run(front_end_command(entry) + ["-fsyntax-only"] + deps + [unit.name],
                             cwd=entry["directory"], capture_output=True, text=True)
    return name, len(sources), run.returncode, run.stderr


def report_failure(name, errors, root):
    print("%s: names that clash when its files share a unit:" % name)
    print("\n".join(clashes(errors, root) or errors.splitlines()))
    print("\nFile-local names (helpers, constants, types in an anonymous namespace or"
          " static) need a file-specific name within their target; a helper several"
          " files need goes to a header (tests/support/ for tests); a using-directive"
          " stays inside the file's own namespace.")


def twin_is_one_unit(build, target):
    """Whether the build compiles the library's unsanitized twin
    (<target>_plain) as one unit of exactly the library's files: one batch
    per language, no file of the twin compiled alone. The twin's compile
    then is the one-unit check (a clash fails it), and a second compile of
    the same files, front end only, would only repeat it."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    twin, library, batches = target + "_plain", set(), collections.Counter()
    # The library's optimised files (zt_library OPTIMISED) are a unit of
    # their own in the instrumented build, and in its twin's unit.
    own = (target, target + "_optimised")
    twin_sources = set()
    for entry in commands:
        output = entry.get("output") or re.search(r" -o (\S+)", entry["command"]).group(1)
        match = TARGET.search("/" + output)
        if not match or match.group(1) not in own + (twin,):
            continue
        source = entry["file"]
        if "/Unity/unity_" in source:
            with open(source) as f:
                included = set(INCLUDE.findall(f.read()))
        else:
            included = {source}
        if match.group(1) in own:
            library |= included
        elif "/Unity/unity_" in source:
            batches[source.endswith(".c")] += 1
            twin_sources |= included
        else:
            return False
    return bool(library) and twin_sources == library and max(batches.values()) == 1


def check_one(build, target, stamp, twin=False):
    """The step of the build for one target: the stamp on success. With
    twin, the library's unsanitized twin was built before the step: when it
    is one unit of the same files, that compile was the check."""
    for path in (stamp, stamp + ".d"):
        if os.path.exists(path):
            os.remove(path)
    os.makedirs(os.path.dirname(stamp), exist_ok=True)
    if twin and twin_is_one_unit(build, target):
        with open(stamp + ".d", "w") as d:
            d.write("%s:\n" % stamp)
        with open(stamp, "w") as f:
            f.write("%s: compiled as one unit by its unsanitized twin\n" % target)
        return
    units, whole = target_units(build)
    found = [item for item in units.items() if item[0][0] == target]
    for item in found:
        # The temporary unit is not a header: the depfile names the rest.
        name, count, status, errors = check(item, stamp + ".d", stamp)
        if status != 0:
            report_failure(name, errors, os.path.commonpath(item[1][1]))
            sys.exit(1)
    if not found:
        with open(stamp + ".d", "w") as d:
            d.write("%s:\n" % stamp)
    with open(stamp, "w") as f:
        f.write("%s: %s\n" % (target, "one batch, compiled as one unit by the build"
                               if not found else "compiles as one unit"))


def verify(build):
    """Every batched target's stamp is there: the build checked it."""
    units, whole = target_units(build)
    names = sorted({name for name, _ in list(units) + list(whole)})
    missing = [n for n in names
               if not os.path.exists(os.path.join(build, "one-unit", n + ".stamp"))]
    for n in names:
        print("%s: %s" % (n, "not checked" if n in missing else "checked by the build"))
    if missing:
        print("\nFAILED: the build has not checked %d target(s) (run the whole build: each"
              " batched target has a step \"<target>_one_unit\")." % len(missing))
    sys.exit(1 if missing else 0)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[1] == "--verify":
        verify(args[0])
    if len(args) in (5, 6) and args[1] == "--target" and args[3] == "--stamp":
        if len(args) == 6 and args[5] != "--twin":
            sys.exit(__doc__)
        check_one(args[0], args[2], os.path.abspath(args[4]), twin=len(args) == 6)
        return
    if len(args) != 1:
        sys.exit(__doc__)
    units, whole = target_units(args[0])
    if not units and not whole:
        sys.exit("no unity targets in %s/compile_commands.json" % sys.argv[1])
    for (name, _), count in sorted(whole.items()):
        print("%s: %d files in one batch, which the build compiles as one unit: ok" % (name, count))
    if not units:
        sys.exit(0)
    root = os.path.commonpath([s for _, sources in units.values() for s in sources])
    failed = 0
    # Largest first, so that the last one to finish is a small one.
    order = sorted(units.items(), key=lambda item: -len(item[1][1]))
    # The processors this process may run on (a CI pinned to two cores has
    # two, whatever the machine has).
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    with ThreadPoolExecutor(max_workers=min(3, cores or 1)) as pool:
        for name, count, status, errors in sorted(pool.map(check, order)):
            print("%s: %d files as one unit: %s" % (name, count, "ok" if status == 0 else "FAILED"))
            if status != 0:
                failed += 1
                report_failure(name, errors, root)
    if failed:
        print("\nFAILED: %d target(s) compiled in unity batches do not compile as one unit."
              % failed)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
