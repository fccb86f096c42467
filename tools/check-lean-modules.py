#!/usr/bin/env python3
"""Checks that the plug-in modules an outside host loads are lean.

Every module below the build's plugins/ folder that is not instrumented
(the release build's modules, the sanitizer build's unsanitized twins;
a module that needs a sanitizer runtime is the sanitizer build's own and
is left out) must

- carry no symbol table (.symtab): modules ship stripped, and the file
  their .gnu_debuglink names, in the build's debug/ folder, holds the
  symbols;
- need (NEEDED) only base libraries (--base) and the shared-only libraries
  it declares (--shared-only), which it carries beside itself;
- carry each licence text once: no two copyright files of its folder hold
  the same text (a ".copyright.gz" file is compared by its text).

Usage: check-lean-modules.py <build folder> --base SONAME... [--shared-only FILE...]
(exit 1 and the breaches; every module's size is printed)
"""
import argparse
import glob
import gzip
import itertools
import os
import re
import subprocess
import sys

from module_symbols import debug_link

SANITIZER_RUNTIME = re.compile(r"^lib(asan|ubsan|tsan|lsan|clang_rt\.(asan|ubsan|tsan)\w*-x86_64)\.so")


def readelf(*argv):
    out = subprocess.run(["readelf", "-W"] + list(argv), capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("readelf %s: %s" % (" ".join(argv), out.stderr.strip()))
    return out.stdout


def needed(path):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", readelf("-d", path))


def soname(path):
    found = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]", readelf("-d", path))
    return found.group(1) if found else None


def licence_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--base", nargs="+", required=True)
    parser.add_argument("--shared-only", nargs="*", default=[])
    args = parser.parse_args()
    declared = set(args.base) | ({soname(f) for f in args.shared_only} - {None})
    modules = sorted(glob.glob(os.path.join(args.build, "plugins", "**", "*.so"), recursive=True))
    breaches, checked = [], 0
    for module in modules:
        name = os.path.relpath(module, args.build)
        needs = needed(module)
        if any(SANITIZER_RUNTIME.match(n) for n in needs):
            continue
        checked += 1
        if re.search(r"^\s*\[\s*\d+\]\s+\.symtab\s", readelf("-S", module), re.M):
            breaches.append("%s carries a symbol table (.symtab): it was not stripped" % name)
        link = debug_link(module)
        if not link or not os.path.isfile(os.path.join(args.build, "debug", link)):
            breaches.append("%s names no symbol file in %s/debug (.gnu_debuglink %s)"
                            % (name, args.build, link))
        outside = sorted(set(needs) - declared)
        if outside:
            breaches.append("%s needs %s, outside its declared list (base and shared-only)"
                            % (name, ", ".join(outside)))
        folder = os.path.dirname(module)
        # Beside the module (a VST3 bundle) or in its hidden .<Name>.libs
        # folder (VST 2.4).
        libs = os.path.join(folder, "." + os.path.basename(module)[:-3] + ".libs")
        licences = sorted(glob.glob(os.path.join(folder, "*.copyright")) +
                          glob.glob(os.path.join(folder, "*.copyright.gz")) +
                          glob.glob(os.path.join(libs, "*.copyright")) +
                          glob.glob(os.path.join(libs, "*.copyright.gz")))
        for a, b in itertools.combinations(licences, 2):
            if licence_text(a) == licence_text(b):
                breaches.append("%s carries one licence text twice: %s and %s"
                                % (name, os.path.basename(a), os.path.basename(b)))
        print("%s: %d bytes, needs %s" % (name, os.path.getsize(module), " ".join(needs)))
    if checked == 0:
        breaches.append("no module for outside hosts below %s/plugins" % args.build)
    for breach in breaches:
        print("FAILED: " + breach)
    sys.exit(1 if breaches else 0)


if __name__ == "__main__":
    main()
