#!/usr/bin/env python3
"""Copies what a freshly linked plug-in module needs from outside into its
libraries folder, so that the module loads on a system that lacks them.

Run after each link of a module (cmake/ModuleLinks.cmake). The module's
direct needs (its NEEDED entries) must each be a base library (--base:
every Linux desktop has it) or one of the shared-only libraries
(--shared-only: the library files of outside libraries Debian ships
without a static archive); anything else fails, naming the library: it
should have been linked from its archive. Each shared-only library the
module needs is copied into --libs under its soname, and so are the
libraries those need in turn (apart from base ones); a copy that needs
another copy gets RUNPATH $ORIGIN (patchelf). Beside the copies go the
Debian copyright files of every outside library in the module: the copies
and the static archives the linker took members from (read from the link
map, --link-map, of GNU ld or lld). Each text is carried once: the
packages built from one Debian source package share its copyright file,
named "<source package>.copyright" (the two Boost libraries' 2 MB text was
there twice as long as it went by binary package); a package whose text
differs from its source's keeps "<package>.copyright". A text of more than 256 KB
(Boost's lists the copyright of every file of every Boost library, 2 MB)
is carried gzip-compressed, "<name>.copyright.gz", as Debian keeps long
documents (zless reads it). Files of earlier links that are no longer
needed are removed from --libs.

--debug-file PATH: the module is stripped (no .symtab), its symbols and
debug information kept in PATH (objcopy --only-keep-debug), which the
module names (.gnu_debuglink), so that a crash report's addresses can
still be read (gdb, addr2line -e PATH).

Usage: bundle-module.py --module M.so --libs DIR --link-map MAP --build-root DIR
                        --base SONAME... [--shared-only FILE...] [--debug-file PATH]
(archives below --build-root are the project's own)
"""
import argparse
import filecmp
import gzip
import os
import re
import shutil
import subprocess
import sys

# Archives of the C library and the compiler's own runtime go into every
# program and carry their own licence exceptions; they are not the
# module's outside libraries.
RUNTIME_PACKAGES = re.compile(r"^(libc6-dev|libgcc-\d+-dev|libstdc\+\+-\d+-dev|gcc-\d+)$")


def fail(message):
    sys.exit("bundle-module: " + message)


def dynamic_section(path):
    """(soname, [needed], runpath) of an ELF file, from readelf -d."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True)
    if out.returncode != 0:
        fail("readelf -d %s: %s" % (path, out.stderr.strip()))
    soname, needed, runpath = None, [], None
    for line in out.stdout.splitlines():
        value = re.search(r"\[(.*)\]", line)
        if not value:
            continue
        if "(NEEDED)" in line:
            needed.append(value.group(1))
        elif "(SONAME)" in line:
            soname = value.group(1)
        elif "(RUNPATH)" in line or "(RPATH)" in line:
            runpath = value.group(1)
    return soname, needed, runpath


def read_link_map(path, build_root):
    """The archives the linker took members from, and the shared objects it
    loaded, from the link map of GNU ld or of lld (whose map names no
    shared objects, and names archives as the link's command line did,
    relative to the build folder where the link ran)."""
    names, shared = set(), []
    gnu_member = re.compile(r"^(/\S+\.a)\(.*\)$")
    # lld: "<VMA> <LMA> <size> <align> <archive>(<member>):(<section>)"
    lld_member = re.compile(r"^\s*(?:[0-9a-f]+\s+){4}(\S+\.a)\([^()]*\):\(")
    with open(path, errors="replace") as f:
        lld = re.match(r"^\s+VMA\s+LMA\s+Size\s+Align\s+Out\s+In\s+Symbol", f.readline())
        f.seek(0)
        # A map has a line per section and symbol (some 70,000 for the
        # product's module) and names the same few archives on most of
        # them: only lines that name a member are matched, and each archive
        # is resolved once, at the end.
        for line in f:
            if lld:
                found = ".a(" in line and lld_member.match(line)
                if found:
                    names.add(os.path.join(build_root, found.group(1)))
                continue
            if line.startswith("LOAD "):
                name = line[5:].strip()
                if re.search(r"\.so(\.\d+)*$", name):
                    shared.append(name)
                continue
            found = ".a(" in line and gnu_member.match(line.rstrip("\n"))
            if found:
                names.add(found.group(1))
    return {os.path.realpath(name) for name in names}, shared


def system_libraries():
    """soname -> path, from the dynamic linker's cache."""
    out = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\S+) \((.*)\) => (\S+)$", line)
        if match and "x86-64" in match.group(2):
            found.setdefault(match.group(1), match.group(3))
    return found


def packages_of(paths):
    """path -> Debian package (without architecture), from dpkg -S. Tries
    the /usr-merged twin of a path too (/lib and /usr/lib)."""
    candidates = {}
    for path in paths:
        real = os.path.realpath(path)
        for c in {path, real}:
            for alt in (c, re.sub(r"^/usr/lib/", "/lib/", c), re.sub(r"^/lib/", "/usr/lib/", c)):
                candidates.setdefault(alt, path)
    out = subprocess.run(["dpkg", "-S"] + sorted(candidates), capture_output=True,
                         text=True).stdout
    owners = {}
    for line in out.splitlines():
        match = re.match(r"^([^\s:,]+)(:\S+)?: (/.*)$", line)
        if match and match.group(3) in candidates:
            owners.setdefault(candidates[match.group(3)], match.group(1))
    return owners


def copyright_file(package):
    path = os.path.realpath(os.path.join("/usr/share/doc", package, "copyright"))
    if not os.path.isfile(path):
        fail("no copyright file for package %s (%s)" % (package, path))
    return path


def source_packages(packages):
    """package -> the Debian source package it is built from (dpkg-query)."""
    if not packages:
        return {}
    out = subprocess.run(["dpkg-query", "-W", "-f", "${binary:Package}\t${source:Package}\n"]
                         + sorted(packages), capture_output=True, text=True).stdout
    sources = {}
    for line in out.splitlines():
        binary, _, source = line.partition("\t")
        sources[binary.split(":")[0]] = source or binary.split(":")[0]
    return {p: sources.get(p, p) for p in packages}


def licence_files(packages):
    """File name in the libraries folder -> copyright file, each text once:
    "<source>.copyright" for the packages of one source package with the
    same text, "<package>.copyright" for one whose text differs."""
    chosen = {}
    sources = source_packages(packages)
    for package in sorted(packages):
        text = copyright_file(package)
        name = sources[package] + ".copyright"
        if name in chosen and not filecmp.cmp(chosen[name], text, shallow=False):
            name = package + ".copyright"
        chosen.setdefault(name, text)
    return chosen


def strip_module(module, debug_file):
    """Moves the module's symbols and debug information into debug_file and
    leaves the module stripped, naming the file (.gnu_debuglink)."""
    os.makedirs(os.path.dirname(os.path.abspath(debug_file)), exist_ok=True)
    for argv in (["objcopy", "--only-keep-debug", module, debug_file],
                 ["objcopy", "--strip-all", module],
                 ["objcopy", "--add-gnu-debuglink=" + debug_file, module]):
        out = subprocess.run(argv, capture_output=True, text=True)
        if out.returncode != 0:
            fail("%s: %s" % (" ".join(argv), out.stderr.strip()))


# Licence texts longer than this are carried compressed.
LARGE_LICENCE = 256 * 1024


def licence_name(name, path):
    return name + ".gz" if os.path.getsize(path) > LARGE_LICENCE else name


def sync_compressed(source, target):
    """Writes source gzip-compressed to target (no name or time in the
    header, so the same text gives the same bytes) unless it is there."""
    with open(source, "rb") as f:
        text = f.read()
    if os.path.isfile(target):
        with gzip.open(target, "rb") as f:
            if f.read() == text:
                return False
    temporary = target + ".part"
    with open(temporary, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
            f.write(text)
    os.replace(temporary, target)
    return True


def sync_file(source, target):
    """Copies source to target (keeping its time, so that installing again
    finds it up to date) unless the same file is there already."""
    if os.path.isfile(target):
        s, t = os.stat(source), os.stat(target)
        if s.st_size == t.st_size and int(s.st_mtime) == int(t.st_mtime):
            return False
    temporary = target + ".part"
    shutil.copy2(source, temporary)
    os.replace(temporary, target)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True)
    parser.add_argument("--libs", required=True)
    parser.add_argument("--link-map", required=True)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--base", nargs="+", required=True)
    parser.add_argument("--shared-only", nargs="*", default=[])
    parser.add_argument("--debug-file")
    args = parser.parse_args()
    base = set(args.base)
    module_name = os.path.basename(args.module)

    shared_only = {}
    for path in args.shared_only:
        soname = dynamic_section(path)[0]
        if soname:
            shared_only[soname] = os.path.realpath(path)
    archives, loaded = read_link_map(args.link_map, args.build_root)
    located = system_libraries()
    for path in loaded:
        with open(path, "rb") as f:
            if f.read(4) != b"\x7fELF":
                continue  # a linker script (libm.so, libc.so)
        soname = dynamic_section(path)[0]
        if soname:
            located[soname] = os.path.realpath(path)

    _, needed, _ = dynamic_section(args.module)
    strays = [n for n in needed if n not in base and n not in shared_only]
    if strays:
        fail("%s needs %s: neither a base library nor one Debian ships only as a shared "
             "object. Link its static archive (zt_static_variant in cmake/Dependencies.cmake) "
             "or declare it shared-only (zt_shared_only)." % (module_name, ", ".join(strays)))

    # The copies: the shared-only libraries the module needs, and what they
    # need in turn.
    bundle, pending = {}, [n for n in needed if n in shared_only]
    while pending:
        soname = pending.pop()
        if soname in bundle:
            continue
        path = shared_only.get(soname) or located.get(soname)
        if not path:
            fail("%s needs %s, which is not installed" % (module_name, soname))
        bundle[soname] = os.path.realpath(path)
        pending += [n for n in dynamic_section(path)[1] if n not in base]

    ours = os.path.realpath(args.build_root) + "/"
    outside = sorted(a for a in archives if not a.startswith(ours))
    owners = packages_of(list(bundle.values()) + outside)
    packages = set()
    for path in list(bundle.values()) + outside:
        package = owners.get(path)
        if not package:
            fail("%s holds %s, which no Debian package owns: no licence to ship with it"
                 % (module_name, path))
        if not RUNTIME_PACKAGES.match(package):
            packages.add(package)
    licences = {licence_name(n, p): p for n, p in licence_files(packages).items()}

    os.makedirs(args.libs, exist_ok=True)
    wanted = set(bundle) | set(licences)
    for name in os.listdir(args.libs):
        stale = re.match(r"^lib.*\.so\.[\d.]+$", name) or re.search(r"\.copyright(\.gz)?$", name)
        if stale and name not in wanted:
            os.remove(os.path.join(args.libs, name))
    for soname, path in sorted(bundle.items()):
        target = os.path.join(args.libs, soname)
        copied = sync_file(path, target)
        if copied and any(n in bundle for n in dynamic_section(path)[1]):
            patchelf = shutil.which("patchelf")
            if not patchelf:
                fail("%s needs another library of the bundle: install patchelf to give it "
                     "RUNPATH $ORIGIN" % soname)
            subprocess.run([patchelf, "--set-rpath", "$ORIGIN", target], check=True)
    for name, path in sorted(licences.items()):
        if name.endswith(".gz"):
            sync_compressed(path, os.path.join(args.libs, name))
        else:
            sync_file(path, os.path.join(args.libs, name))
    if args.debug_file:
        strip_module(args.module, args.debug_file)
    print("bundle-module: %s carries %s; licences of %s" % (
        module_name, ", ".join(sorted(bundle)) or "no copies",
        ", ".join(sorted(re.sub(r"\.copyright(\.gz)?$", "", n) for n in licences)) or "none"))


if __name__ == "__main__":
    main()
