#!/usr/bin/env python3
"""Checks that every file includes only from what its target links.

Sources include each other by their path from the project root
("ZentrixFrame/ZT_Log.h"), so the compiler alone would accept an include
from any folder. This check holds the includes to the layering that the
CMakeLists.txt files declare:

- every header belongs to the library whose folder holds it (the deepest
  one: ZT_View/Controls/ is zt_controls, not zt_view), and is checked with
  that library's sources;
- a file may include headers of its own target, of the targets its target
  links directly (named in its CMakeLists.txt) and, for a program or test,
  headers beside it that no library owns;
- test code (tests/, and the benchmarks in bench/) may include test
  headers; nothing else may;
- a target names only what it uses: each library it links must have a
  header that one of its files includes (modules are exempt: they link the
  layer that holds their entry points without including it; so is a folder
  without sources yet, whose links declare its layering ahead).

Reads <build>/targets.json (written by CMake, zt_write_target_map).
Usage: check-includes.py <source folder> <build folder>   (exit 1 on a breach)
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
HEADER = (".h", ".hpp", ".inc")
SOURCE = (".cpp", ".c", ".cc", ".cxx")


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2])
    with open(os.path.join(build, "targets.json")) as f:
        targets = json.load(f)
    tests = os.path.join(root, "tests")
    bench = os.path.join(root, "bench")

    # Folders owned by libraries, deepest first.
    owners = sorted(((t["folder"], name) for name, t in targets.items()
                     if t["kind"] == "library" and not under(t["folder"], tests)),
                    key=lambda item: -len(item[0]))

    def owner(path):
        for folder, name in owners:
            if under(path, folder):
                return name
        return None

    # The files each target answers for: its sources (generated ones left
    # out) with the header of the same name beside each, and, for a library,
    # the headers of its folder.
    files = {name: set() for name in targets}
    for name, t in targets.items():
        for source in t["sources"]:
            if under(source, root) and not under(source, build) and os.path.isfile(source):
                files[name].add(os.path.realpath(source))
                header = os.path.splitext(source)[0] + ".h"
                if os.path.isfile(header):
                    files[name].add(os.path.realpath(header))
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith(".")
                       and not under(os.path.join(dirpath, d), build)]
        for filename in filenames:
            path = os.path.join(dirpath, filename)
            if filename.endswith(HEADER + SOURCE):
                lib = owner(path)
                if lib is not None and (filename.endswith(HEADER) or not any(
                        path in f for f in files.values())):
                    files[lib].add(path)

    breaches = []
    used = {name: set() for name in targets}
    for name, t in targets.items():
        allowed = {name} | set(t["links"])
        for path in sorted(files[name]):
            in_tests = under(path, tests) or under(path, bench)
            with open(path, errors="replace") as f:
                text = f.read()
            for include in INCLUDE.findall(text):
                beside = os.path.join(os.path.dirname(path), include)
                target = beside if os.path.isfile(beside) else os.path.join(root, include)
                if not os.path.isfile(target):
                    continue  # an outside library's header
                target = os.path.realpath(target)
                rel = os.path.relpath(path, root)
                if under(target, tests):
                    if not in_tests:
                        breaches.append("%s (%s) includes test code %s" % (rel, name, include))
                    continue
                lib = owner(target)
                if lib is None:
                    # A header no library owns: for programs and tests beside
                    # it, and for test code.
                    if not (in_tests or os.path.dirname(target) == os.path.dirname(path)):
                        breaches.append("%s (%s) includes %s, which no library owns"
                                        % (rel, name, include))
                    continue
                used[name].add(lib)
                if lib not in allowed:
                    breaches.append("%s (%s) includes %s of %s, which %s does not link"
                                    % (rel, name, include, lib, name))
    for name, t in sorted(targets.items()):
        if t["kind"] == "module" or not files[name]:
            continue  # a folder without sources yet declares its layering ahead
        for link in t["links"]:
            if link in targets and targets[link]["kind"] == "library" and link not in used[name]:
                breaches.append("%s links %s but includes none of its headers" % (name, link))

    for breach in breaches:
        print(breach)
    print("%d targets, %d files: %s" % (len(targets), sum(len(f) for f in files.values()),
                                        "%d breaches" % len(breaches) if breaches else "ok"))
    sys.exit(1 if breaches else 0)


if __name__ == "__main__":
    main()
