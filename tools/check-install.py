#!/usr/bin/env python3
"""The installation, checked from outside (run by CTest, tests/CMakeLists.txt).

  install  cmake --install into <work>/prefix, twice: the layout, the files
           equal to the build's, nothing copied the second time; then the
           prefix is moved to <work>/moved/prefix for the checks below
  needs    readelf -d of the installed modules and their copies: NEEDED only
           base libraries and what the module carries, RUNPATH into the
           module's own folder, the Debian copyright text beside each copy;
           doc/install.md names each of those libraries and their glibc
  exports  nm -D --defined-only of the installed modules: the entry points
  loads    the dynamic linker resolves every library and symbol of each
           moved module with no library path in the environment, the copies
           from the module's own folder; the moved render program (the
           in-tree VST3 host) plays the moved bundle
  ardour   Ardour's search of the moved VST 2.4 folder takes the plug-in
           alone; Ardour's VST3 and VST scanners index the moved modules and
           load the copies from their folder (exit 77, skipped, without Ardour)
  user     tools/install-user.sh in a temporary HOME: the files (against the
           check 'install's installation, in --installed), a second run,
           the user's own files kept (one the user cannot read too), an
           update of an installation in the
           layout before, --uninstall and what it leaves; run as root, the
           installs with XDG_DATA_HOME by the user nobody, over this build
           that root made (the update by the script's default, its
           build/release a link to this build); the build's
           install_manifest.txt (what the removal of a system-wide
           installation reads) left as it was; a FIFO, a folder and (as
           root) a device in targets' places, and a FIFO and a folder where
           an earlier run's files were, kept and named, links at the
           temporary files' former names not written through, and a FIFO
           or a link at the manifest stopping the run
  qtractor tools/install-user.sh in a temporary HOME: ~/.vst holds no
           library but the plug-in outside hidden folders; Qtractor, run on
           an X server of the check's own, searches it and the moved VST 2.4
           folder, finds the plug-in in both and prints no error (exit 77,
           skipped, without Qtractor, Xvfb or xdotool)
  session  a user's session after tools/install-user.sh in a temporary HOME,
           with no ZT_LOCAL_DOMAIN_ROOT: the installed programs by their names
           render a factory preset, scan (the 48 factory presets once),
           search, export an NKS file and paint the editor; nothing is
           written outside the home and the outputs
  docs     the command examples of the README and doc/*.md
           (tools/doc_examples.py) after tools/install-user.sh in a
           temporary HOME: each exits with 0 and prints what its page shows
  carried  tools/bundle-module.py on small modules of its own, linked by
           GNU ld and by lld: libzip and the libraries it needs in turn
           carried, finding each other; a module needing a library with an
           archive refused; an outside archive's licence carried

Usage: check-install.py <check> --build B --source S --cmake CMAKE --work W
           --plugins P --base SONAME... [--shared-only FILE...] [--installed I]
(P: the build folder's modules that the installation takes; I: the check
'install's work folder, for the checks 'user' and 'qtractor', whose own work
folders differ)
"""
import argparse
import ctypes
import filecmp
import gzip
import os
import pwd
import re
import select
import shutil
import signal
import sqlite3
import stat
import struct
import subprocess
import sys
import time
from xml.etree import ElementTree

SKIPPED = 77
VST3 = "lib/vst3/Pulsemire.vst3"
VST3_BINARIES = VST3 + "/Contents/x86_64-linux"
VST3_MODULE = VST3_BINARIES + "/Pulsemire.so"
VST2_MODULE = "lib/vst/Pulsemire.so"
# Hidden: Qtractor takes every file named like a library below its VST
# folders for a plug-in, and passes over hidden folders (cmake/Vst2Module.cmake).
VST2_LIBS = "lib/vst/.Pulsemire.libs"
VST2_DATA = "lib/vst/Pulsemire.resources"
PROGRAMS = ["bin/pulsemire-render", "bin/pulsemire-presets", "bin/pulsemire-editor-shot"]
# What hosts may call; everything else stays inside the module.
EXPORTS = {
    VST3_MODULE: {"ModuleEntry", "ModuleExit", "GetPluginFactory"},
    VST2_MODULE: {"VSTPluginMain", "main", "VSTPluginMain12001",
                  "_ZN11ZT_VST_base21processReplacing12001EPPfS1_i"},
}
MODULES = {VST3_MODULE: (VST3_BINARIES, "$ORIGIN"),
           VST2_MODULE: (VST2_LIBS, "$ORIGIN/.Pulsemire.libs")}
ARDOUR = "/usr/lib/ardour7"
ARDOUR_LUA = "/usr/bin/ardour7-lua"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(argv, env=None, cwd=None):
    out = subprocess.run(argv, env=env, cwd=cwd, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, errors="replace")
    return out.returncode, out.stdout


def files_below(top):
    """Relative paths of the files (and links) below top."""
    found = set()
    for folder, dirs, files in os.walk(top):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def dynamic(path):
    """(needed, runpath) of an ELF file."""
    code, out = run(["readelf", "-d", "-W", path])
    check(code == 0, "readelf -d %s: %s" % (path, out))
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", out)
    runpath = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", out)
    return needed, runpath[0] if runpath else None


def soname(path):
    code, out = run(["readelf", "-d", "-W", path])
    found = re.search(r"\(SONAME\)\s+Library soname: \[(.*)\]", out)
    return found.group(1) if found else None


def copies(libs_dir):
    return sorted(n for n in os.listdir(libs_dir) if re.match(r"^lib.*\.so\.[\d.]+$", n))


def expected_install(args):
    """What cmake --install must put below a prefix: relative path -> file
    of the build it copies."""
    expected = {}
    for top, below in ((os.path.join(args.plugins, "Pulsemire.vst3"), VST3),
                       (os.path.join(args.plugins, ".Pulsemire.libs"), VST2_LIBS),
                       (os.path.join(args.plugins, "Pulsemire.resources"), VST2_DATA)):
        for rel in files_below(top):
            expected[os.path.join(below, rel)] = os.path.join(top, rel)
    expected[VST2_MODULE] = os.path.join(args.plugins, "Pulsemire.so")
    for program in PROGRAMS:
        expected[program] = os.path.join(args.build, program)
    share = os.path.join(args.build, "share")
    for rel in files_below(share):
        if os.path.basename(rel) != ".content-staged":
            expected[os.path.join("share", rel)] = os.path.join(share, rel)
    return expected


def cmake_install(args, prefix):
    return run([args.cmake, "--install", args.build, "--prefix", prefix])


def fresh_install(args, name):
    """A new work folder with the build installed into <work>/<name>; None
    when cmake --install fails."""
    shutil.rmtree(args.work, ignore_errors=True)
    prefix = os.path.join(args.work, name)
    code, out = cmake_install(args, prefix)
    return prefix if check(code == 0, "cmake --install failed:\n" + out) else None


def check_install(args):
    prefix = fresh_install(args, "prefix")
    if not prefix:
        return
    expected = expected_install(args)
    installed = files_below(prefix)
    check(installed == set(expected),
          "installed files differ from the expected ones:\n  missing: %s\n  extra: %s" % (
              sorted(set(expected) - installed), sorted(installed - set(expected))))
    for rel in sorted(installed & set(expected)):
        check(filecmp.cmp(os.path.join(prefix, rel), expected[rel], shallow=False),
              "%s differs from the build's %s" % (rel, expected[rel]))
    code, out = cmake_install(args, prefix)
    copied = [line for line in out.splitlines() if line.startswith("-- Installing")]
    check(code == 0 and not copied, "a second install copied again:\n" + "\n".join(copied))
    moved = os.path.join(args.work, "moved")
    os.makedirs(moved)
    os.rename(prefix, os.path.join(moved, "prefix"))
    print("installed %d files; moved to %s" % (len(installed), moved))


def installed_root(args):
    return os.path.join(args.installed or args.work, "moved", "prefix")


LIBRARY_FOLDERS = ("/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu")
# Library file name -> (owning package or None, its source package, what
# dpkg said), filled by debian_packages.
owners = {}


def debian_packages(names):
    """Finds the Debian package owning each library file name (in the first
    of LIBRARY_FOLDERS that a package owns it in) and that package's source
    package, with one dpkg -S and one dpkg-query for all the names: each
    dpkg -S reads the whole package database, about a second of CPU."""
    names = sorted(set(names) - set(owners))
    if not names:
        return
    paths = [os.path.join(folder, n) for n in names for folder in LIBRARY_FOLDERS]
    code, out = run(["dpkg", "-S"] + paths)
    found = {}
    for line in out.splitlines():
        match = re.match(r"^([^\s:,]+)(:\S+)?: (/.*)$", line)
        if match:
            found[match.group(3)] = match.group(1)
    packages = {}
    for name in names:
        packages[name] = next((found[os.path.join(folder, name)] for folder in LIBRARY_FOLDERS
                               if os.path.join(folder, name) in found), None)
    wanted = sorted(set(packages.values()) - {None})
    sources = {}
    if wanted:
        _, listed = run(["dpkg-query", "-W", "-f", "${binary:Package}\t${source:Package}\n"] + wanted)
        for line in listed.splitlines():
            binary, _, source = line.partition("\t")
            sources[binary.split(":")[0]] = source.strip()
    for name, package in packages.items():
        said = "\n".join(l for l in out.splitlines() if l.endswith("/" + name))
        owners[name] = (package, sources.get(package, ""), said)


def check_licence_beside(libs_dir, name, module):
    """The Debian copyright file of the package that ships the library
    `name` lies beside the copy, as <source package>.copyright (the text
    the packages of one source share, carried once) or, for a package
    whose text is its own, <package>.copyright; a long text gzip-compressed,
    with ".gz" after that name."""
    debian_packages([name])
    package, source, said = owners[name]
    if check(package, "no Debian package owns %s: %s" % (name, said)):
        with open(os.path.realpath("/usr/share/doc/%s/copyright" % package), "rb") as f:
            text = f.read()

        def carries(path):
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    return f.read() == text
            if os.path.isfile(path + ".gz"):
                with gzip.open(path + ".gz", "rb") as f:
                    return f.read() == text
            return False

        found = [os.path.join(libs_dir, n + ".copyright") for n in (source, package)]
        check(any(carries(f) for f in found),
              "%s: no copy of %s's copyright beside %s" % (module, package, name))


def glibc_needed(path):
    """The newest glibc symbol version an ELF file needs, as (major, minor)."""
    code, out = run(["objdump", "-T", path])
    check(code == 0, "objdump -T %s: %s" % (path, out[-1000:]))
    return max([(int(a), int(b)) for a, b in re.findall(r"\bGLIBC_(\d+)\.(\d+)\b", out)] or [(0, 0)])


def check_needs_documented(source, loaded, glibc):
    """doc/install.md's section "What the plug-ins need" names (in
    backticks) each library in `loaded` and no other, and the glibc the
    modules need: what a user's system must have, and what the modules
    bring."""
    with open(os.path.join(source, "doc", "install.md"), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## What the plug-ins need\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not check(section, "doc/install.md has no section 'What the plug-ins need'"):
        return
    named = set(re.findall(r"`((?:lib|ld-)[\w.+-]*?\.so(?:\.[\w.]+)?)`", section.group(1)))
    check(named == loaded, "doc/install.md, 'What the plug-ins need', differs from the modules:\n"
          "  not named: %s\n  named, not needed: %s" % (sorted(loaded - named),
                                                       sorted(named - loaded)))
    said = re.search(r"glibc (\d+)\.(\d+) or later", section.group(1))
    check(said and (int(said.group(1)), int(said.group(2))) == glibc,
          "doc/install.md says %s; the modules need glibc %d.%d" % (
              said.group(0) if said else "no glibc version", glibc[0], glibc[1]))


def check_needs(args):
    root = installed_root(args)
    base = set(args.base)
    shared_only = {soname(f) for f in args.shared_only} - {None}
    debian_packages(n for libs, _ in MODULES.values() for n in copies(os.path.join(root, libs)))
    loaded = set()  # every library a module and its copies need, and the copies
    glibc = (0, 0)
    for module, (libs, runpath) in MODULES.items():
        path, libs_dir = os.path.join(root, module), os.path.join(root, libs)
        needed, actual_runpath = dynamic(path)
        carried = copies(libs_dir)
        loaded |= set(needed) | set(carried)
        glibc = max([glibc, glibc_needed(path)] +
                    [glibc_needed(os.path.join(libs_dir, n)) for n in carried])
        print("%s NEEDED: %s" % (module, " ".join(needed)))
        print("%s carries: %s" % (module, " ".join(carried)))
        check(actual_runpath == runpath, "%s: RUNPATH %s, expected %s" % (module, actual_runpath, runpath))
        for name in needed:
            check(name in base or (name in shared_only and name in carried),
                  "%s needs %s: neither a base library nor a shared-only one it carries"
                  % (module, name))
        for name in carried:
            lib_needed, _ = dynamic(os.path.join(libs_dir, name))
            loaded |= set(lib_needed)
            for dep in lib_needed:
                check(dep in base or dep in carried,
                      "%s (carried by %s) needs %s, which is neither base nor carried"
                      % (name, module, dep))
            check_licence_beside(libs_dir, name, module)
    # Ardour's search enters hidden folders and takes every "*.so" in them
    # for a plug-in: the VST 2.4 module's folder holds only copies under
    # their versioned sonames and licence texts.
    libs_dir = os.path.join(root, VST2_LIBS)
    others = sorted(n for n in os.listdir(libs_dir)
                    if n not in copies(libs_dir) and not re.search(r"\.copyright(\.gz)?$", n))
    check(not others, "%s holds %s, neither a versioned library nor a licence text"
          % (VST2_LIBS, others))
    check_needs_documented(args.source, loaded, glibc)


def check_exports(args):
    root = installed_root(args)
    for module, expected in EXPORTS.items():
        code, out = run(["nm", "-D", "--defined-only", os.path.join(root, module)])
        check(code == 0, "nm -D %s: %s" % (module, out))
        names = {line.split()[-1] for line in out.splitlines() if line.strip()}
        print("%s exports: %s" % (module, " ".join(sorted(names))))
        check(names == expected, "%s exports %s, expected %s" % (
            module, sorted(names), sorted(expected)))


def loader():
    for candidate in ("/lib64/ld-linux-x86-64.so.2", "/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2"):
        if os.path.exists(candidate):
            return candidate
    sys.exit("no dynamic linker found")


def check_loads(args):
    root = installed_root(args)
    for module, (libs, _) in MODULES.items():
        path, libs_dir = os.path.join(root, module), os.path.join(root, libs)
        # ldd -r: every library and every symbol, bound now; no library path.
        code, out = run([loader(), "--list", path], env={"LD_BIND_NOW": "1", "LD_WARN": "1"})
        check(code == 0, "%s does not load:\n%s" % (module, out))
        check("not found" not in out and "undefined symbol" not in out,
              "%s leaves something unresolved:\n%s" % (module, out))
        resolved = dict(re.findall(r"^\s*(\S+) => (\S+)", out, re.M))
        for name in copies(libs_dir):
            check(resolved.get(name) == os.path.join(libs_dir, name),
                  "%s takes %s from %s, not from its own folder" % (module, name, resolved.get(name)))
    # The in-tree VST3 host: the installed render program plays the moved
    # bundle (the sanitizer options pass, nothing else).
    env = {k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS")}
    wav = os.path.join(args.work, "render.wav")
    code, out = run([os.path.join(root, "bin/pulsemire-render"), "--demo", "--seconds", "1",
                     "--vst3", os.path.join(root, VST3), "-o", wav], env=env)
    peak = re.search(r"peak .* \(([\d.]+)\)", out)
    check(code == 0 and peak and float(peak.group(1)) > 0.01,
          "pulsemire-render did not play the moved bundle:\n" + out[-3000:])


def ardour_scan(scanner, target, work, extra):
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    # The scanner needs Ardour's libraries on the library path; the check
    # below shows that this path serves none of the module's libraries.
    env = {"HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"),
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "PATH": "/usr/bin:/bin",
           "LD_LIBRARY_PATH": ARDOUR, "LD_DEBUG": "libs"}
    code, out = run([os.path.join(ARDOUR, scanner)] + extra + [target], env=env)
    index = ""
    for folder, _, names in os.walk(home):
        for name in names:
            if name.endswith((".v3i", ".v2i")):
                with open(os.path.join(folder, name)) as f:
                    index += f.read()
    return code, out, index


def ardour_search(folder, work):
    """The files Ardour's own search for VST 2.4 plug-ins (libardour's, run
    by ardour7-lua with its dummy audio backend) takes in `folder`, from
    its scan log: a new session searches with the plug-in cache only,
    which logs each file found as new without loading it."""
    home = os.path.join(work, "home")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(home)
    script = os.path.join(work, "search.lua")
    write(script, 'ARDOUR.config():set_plugin_path_lxvst([==[%s]==])\n'
                  'AudioEngine:set_backend("None (Dummy)", "", "")\n'
                  'create_session([==[%s]==], "search", 48000)\n'
                  'close_session()\n' % (folder, os.path.join(work, "session")))
    env = {"HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"),
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "PATH": "/usr/bin:/bin"}
    code, out = run([ARDOUR_LUA, script], env=env)
    log = os.path.join(home, "config", "ardour7", "plugin_metadata", "scan_log")
    if not check(code == 0 and os.path.isfile(log),
                 "ardour7-lua did not search %s (exit %d, no %s):\n%s" % (folder, code, log, out)):
        return []
    return sorted(entry.get("path") for entry in ElementTree.parse(log).getroot()
                  if entry.get("type") == "LXVST")


def check_ardour(args):
    scanners = ("ardour-vst3-scanner", "ardour-vst-scanner")
    if not all(os.access(p, os.X_OK) for p in [os.path.join(ARDOUR, s) for s in scanners] +
               [ARDOUR_LUA]):
        print("Ardour's scanners are not installed in %s (Debian package ardour): skipped" % ARDOUR)
        return SKIPPED
    root = installed_root(args)
    # Ardour's search of the VST 2.4 folder takes the plug-in and nothing
    # else: the carried libraries in the hidden folder below it keep their
    # versioned names, which it passes over.
    vst = os.path.dirname(os.path.join(root, VST2_MODULE))
    found = ardour_search(vst, os.path.join(args.work, "search"))
    check(found == [os.path.join(root, VST2_MODULE)],
          "Ardour's search of %s takes %s, not the plug-in alone" % (vst, found))
    print("Ardour's search of %s takes %s" % (vst, " ".join(found)))
    ours = set()
    for module, (libs, _) in MODULES.items():
        ours |= set(dynamic(os.path.join(root, module))[0]) | set(copies(os.path.join(root, libs)))
    served = sorted(ours & set(os.listdir(ARDOUR)))
    check(not served, "Ardour's library folder holds libraries of ours: %s" % served)
    cases = [
        (scanners[0], os.path.join(root, VST3), ["-v", "-f"], VST3_BINARIES,
         ['name="Pulsemire"', 'vendor="Vorn"', 'category="Instrument|Synth"', 'n_midi_inputs="1"']),
        (scanners[1], os.path.join(root, VST2_MODULE), ["-f"], VST2_LIBS,
         ['name="Pulsemire"', 'creator="Vorn"', 'is_instrument="1"', 'n_outputs="2"',
          'n_midi_inputs="1"']),
    ]
    for scanner, target, extra, libs, attributes in cases:
        code, out, index = ardour_scan(scanner, target, os.path.join(args.work, scanner), extra)
        log = "\n".join(l for l in out.splitlines() if "calling init" in l or "[" in l)
        check(code == 0, "%s exited with %d:\n%s" % (scanner, code, log))
        for attribute in attributes:
            check(attribute in index, "%s's index lacks %s:\n%s\n%s" % (scanner, attribute, index, log))
        libs_dir = os.path.join(root, libs)
        for name in copies(libs_dir):
            # A soname the scanner had loaded for itself before the module
            # (zlib, the compressors under libpng and Boost.IOStreams) is
            # the one the process keeps: the dynamic linker loads a soname
            # once per process. Every other carried library must come from
            # the module's folder.
            ours_loaded = "calling init: %s/%s\n" % (libs_dir, name) in out + "\n"
            module_init = out.find("calling init: %s" % libs_dir)
            elsewhere = [m.start() for m in re.finditer(r"calling init: \S*/%s\n" % re.escape(name),
                                                        out + "\n")]
            preloaded = any(at < module_init for at in elsewhere) if module_init >= 0 else False
            check(ours_loaded or preloaded,
                  "%s did not load %s from the module's folder:\n%s" % (scanner, name, log))
        print("%s indexed %s:\n%s" % (scanner, target, index.strip()))
    return 0


def tree(top):
    """Relative path -> (content, mtime) of every file below top."""
    state = {}
    for rel in files_below(top):
        path = os.path.join(top, rel)
        with open(path, "rb") as f:
            state[rel] = (f.read(), os.lstat(path).st_mtime_ns)
    return state


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def check_user(args):
    # The check 'install's installation, equal to the build's files: a
    # cmake --install of its own would copy the same 400 MB again.
    stage = installed_root(args)
    shutil.rmtree(args.work, ignore_errors=True)
    script = os.path.join(args.source, "tools", "install-user.sh")
    # The check 'install's cmake --install wrote it; no user install may.
    build_manifest = os.path.join(args.build, "install_manifest.txt")

    def manifest_state():
        if not os.path.exists(build_manifest):
            return None
        with open(build_manifest, "rb") as f:
            return f.read(), os.stat(build_manifest).st_mtime_ns
    manifest_before = manifest_state()

    def install_user(home, *extra, data=None, user=(), script=script):
        env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        if data:
            env["XDG_DATA_HOME"] = data
        return run(list(user) + ["bash", script] + list(extra), env=env)

    # Where each staged file goes for the user.
    def expected_files(data_rel):
        mapping = {"lib/vst3/": ".vst3/", "lib/vst/": ".vst/", "bin/": ".local/bin/",
                   "share/": data_rel + "/"}
        files = set()
        for rel in files_below(stage):
            for source, target in mapping.items():
                if rel.startswith(source):
                    files.add(target + rel[len(source):])
        files.add(data_rel + "/Vorn/Pulsemire/.install-user-manifest")
        return files

    home = os.path.join(args.work, "home")
    os.makedirs(home)
    data = os.path.join(home, ".local/share")
    # The user's own files before the first installation: a preset of their
    # own, a preference file, and their own preset under a factory name.
    own = {
        "Audio/Presets/Vorn/Pulsemire/User/Mine.vpt": "my preset\n",
        "Vorn/com.Vorn.Pulsemire.midiassign.txt": "my assignments\n",
        "Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt": "my acid line\n",
    }
    for rel, text in own.items():
        write(os.path.join(data, rel), text)

    code, out = install_user(home, "--build", args.build)
    check(code == 0, "install-user.sh failed:\n" + out)
    check("kept your ~/.local/share/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt" in out,
          "the run does not name the user's file it kept:\n" + out)
    expected = expected_files(".local/share") | {".local/share/" + rel for rel in own}
    first = tree(home)
    check(set(first) == expected, "a user install leaves other files:\n  missing: %s\n  extra: %s"
          % (sorted(expected - set(first)), sorted(set(first) - expected)))
    for rel, text in own.items():
        check(first.get(".local/share/" + rel, (b"",))[0] == text.encode(),
              "the user's %s was overwritten" % rel)
    # The staged empty folders (the editor's Images folder, in the data and
    # in the data the plug-ins carry) are installed too: the editor would
    # make them itself, and --uninstall would leave them.
    mapping = {"lib/vst3/": ".vst3/", "lib/vst/": ".vst/", "share/": ".local/share/"}
    for top, folders, files in os.walk(stage):
        rel = os.path.relpath(top, stage) + "/"
        if folders or files:
            continue
        for source, target in mapping.items():
            if rel.startswith(source):
                installed_dir = os.path.join(home, target + rel[len(source):])
                check(os.path.isdir(installed_dir), "the empty folder %s is not installed" % rel)
    staged = tree(stage)
    for rel, source in ((".vst3/Pulsemire.vst3/Contents/x86_64-linux/Pulsemire.so", VST3_MODULE),
                        (".vst/Pulsemire.so", VST2_MODULE),
                        (".local/share/Vorn/Pulsemire/Scripts/Pulsemire_Presets.tagsdb",
                         "share/Vorn/Pulsemire/Scripts/Pulsemire_Presets.tagsdb")):
        check(rel in first and first[rel][0] == staged[source][0],
              "%s is not the installed %s" % (rel, source))

    code, out = install_user(home, "--build", args.build)
    check(code == 0 and tree(home) == first, "a second run changed files:\n" + out)

    # An installed file the user edited is theirs from then on.
    edited = os.path.join(data, "Vorn/Tunefiles/Pythagorean on C.tun")
    with open(edited, "a") as f:
        f.write("; my note\n")
    code, out = install_user(home, "--build", args.build)
    check(code == 0 and "kept your ~/.local/share/Vorn/Tunefiles/Pythagorean on C.tun" in out,
          "the edited tuning is not kept:\n" + out)
    check(open(edited).read().endswith("; my note\n"), "the edited tuning was replaced")

    code, out = install_user(home, "--uninstall")
    check(code == 0, "--uninstall failed:\n" + out)
    for named in ("left ~/.local/share/Audio/Presets/Vorn/Pulsemire: your presets",
                  "left ~/.local/share/Vorn/com.Vorn.Pulsemire.midiassign.txt: your preferences"):
        check(named in out, "--uninstall does not name what it leaves (%s):\n%s" % (named, out))
    left = set(files_below(home))
    wanted = {".local/share/" + rel for rel in own} | {".local/share/Vorn/Tunefiles/Pythagorean on C.tun"}
    check(left == wanted, "--uninstall leaves %s, expected %s" % (sorted(left), sorted(wanted)))
    check(not os.path.exists(os.path.join(home, ".vst3")) and
          not os.path.exists(os.path.join(home, ".vst")), "--uninstall leaves the plug-in folders")
    code, out = install_user(home, "--uninstall")
    check(code == 0 and set(files_below(home)) == wanted, "a second --uninstall: " + out)

    # XDG_DATA_HOME moves the data; a link in place of the bundle (a
    # developer's link into a build) is refused, and nothing is written.
    other = os.path.join(args.work, "other")
    os.makedirs(other)
    xdg = os.path.join(other, "xdg-data")
    # Run as root (CI), these installs are an ordinary user's over a build
    # that user cannot write; the update by the script's default, a copy of
    # the script whose build/release is a link to this build.
    user = ()
    update = (script, ["--build", args.build])
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(other, nobody.pw_uid, nobody.pw_gid)
        user = ("setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                "--clear-groups")
        tree_root = os.path.join(args.work, "source")
        os.makedirs(os.path.join(tree_root, "build"))
        os.symlink(os.path.abspath(args.build), os.path.join(tree_root, "build", "release"))
        os.makedirs(os.path.join(tree_root, "tools"))
        shutil.copy(script, os.path.join(tree_root, "tools"))
        update = (os.path.join(tree_root, "tools", "install-user.sh"), [])
    # A file of the user's that the user cannot read, where a data file
    # goes: it has no hash to compare, and stays.
    unreadable = os.path.join(xdg, "Vorn", "Tunefiles", "Pythagorean on C.tun")
    write(unreadable, "mine\n")
    os.chmod(unreadable, 0)
    if user:
        for folder, _, names in os.walk(other):
            for path in [folder] + [os.path.join(folder, name) for name in names]:
                os.chown(path, nobody.pw_uid, nobody.pw_gid)
    code, out = install_user(other, "--build", args.build, data=xdg, user=user)
    os.chmod(unreadable, 0o600)
    check(open(unreadable).read() == "mine\n" and
          "kept your ~/xdg-data/Vorn/Tunefiles/Pythagorean on C.tun (not replaced)" in out,
          "a file of the user's that cannot be read was replaced, or not named:\n" + out)
    if check(code == 0 and set(files_below(other)) == expected_files("xdg-data"),
             "an install with XDG_DATA_HOME: %s\n%s" % (sorted(files_below(other)), out)):
        # Over it, an update of an installation in the layout before, whose
        # VST 2.4 libraries lay in the visible ~/.vst/Pulsemire.libs/, where
        # hosts took them for plug-ins (one of them changed since): none is
        # left there, nor the folder, and the files are those of a new
        # installation.
        before = os.path.join(other, ".vst", "Pulsemire.libs")
        to_layout_before(other, xdg)
        with open(os.path.join(before, copies(before)[0]), "ab") as f:
            f.write(b"\0")
        code, out = install_user(other, *update[1], data=xdg, user=user, script=update[0])
        check(code == 0 and not os.path.lexists(before) and
              set(files_below(other)) == expected_files("xdg-data"),
              "an update from the layout before leaves %s:\n%s" % (
                  sorted(set(files_below(other)) ^ expected_files("xdg-data")), out))
        check(not user or "installing what build/release holds (built by root" in out,
              "the update over root's build/release does not say so:\n" + out)
        os.remove(unreadable)
        code, out = install_user(other, "--uninstall", data=xdg, user=user)
        check(code == 0 and not files_below(other), "uninstall with XDG_DATA_HOME leaves %s"
              % sorted(files_below(other)))
    linked = os.path.join(args.work, "linked")
    os.makedirs(os.path.join(linked, ".vst3"))
    target = os.path.join(args.work, "somebuild")
    os.makedirs(target)
    os.symlink(target, os.path.join(linked, ".vst3", "Pulsemire.vst3"))
    code, out = install_user(linked, "--build", args.build)
    check(code == 1 and "is a link" in out and not os.listdir(target) and
          files_below(linked) == {".vst3/Pulsemire.vst3"},
          "a linked bundle: exit %d, %s\n%s" % (code, sorted(files_below(linked)), out))
    code, out = install_user(linked, "--bogus")
    check(code == 2 and "unknown option --bogus" in out,
          "an unknown option: exit %d\n%s" % (code, out))
    check_user_no_regular_file(args, expected_files)
    check(manifest_state() == manifest_before,
          "a user install changed %s, the list the removal of a system-wide installation "
          "reads" % build_manifest)


def kind_of(path):
    """What stands at path, in the words install-user.sh names it with."""
    if not os.path.lexists(path):
        return "nothing"
    mode = os.lstat(path).st_mode
    if stat.S_ISLNK(mode):
        return "a link (to %s)" % os.readlink(path)
    for test, kind in ((stat.S_ISDIR, "a folder"), (stat.S_ISFIFO, "a FIFO"),
                       (stat.S_ISCHR, "a character device"), (stat.S_ISREG, "a regular file")):
        if test(mode):
            return kind
    return "something else"


def check_user_no_regular_file(args, expected_files):
    """What is no regular file where tools/install-user.sh writes a file is
    kept and named, and no link at a temporary file's name is written
    through. Each run is held until its faults are planted: the names of
    the temporary files the script once used held its process id."""
    def held_run(home, plant):
        script = os.path.join(args.source, "tools", "install-user.sh")
        process = subprocess.Popen(
            ["bash", "-c", 'read -r _ && exec "$@"', "held", "bash", script, "--build", args.build],
            env={"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            errors="replace", start_new_session=True)
        plant(process.pid)
        try:
            return process.communicate("\n", timeout=300)[0], process.returncode
        except subprocess.TimeoutExpired:  # a guard: the script waits on nothing
            os.killpg(process.pid, signal.SIGKILL)
            return process.communicate()[0], None

    victim = os.path.join(args.work, "not-yours")
    write(victim, "not yours\n")
    manifest_rel = ".local/share/Vorn/Pulsemire/.install-user-manifest"
    # In a target's place (a device as root only: mknod). The programs' are
    # also in an earlier run's manifest, as an update finds them: files it
    # installed and no longer does are removed.
    in_place = [(".local/bin/pulsemire-render", "a FIFO", os.mkfifo),
                (".vst/Pulsemire.so", "a folder", os.mkdir),
                (".local/share/Vorn/Tunefiles/Pythagorean on C.tun", "a FIFO", os.mkfifo)]
    if os.geteuid() == 0:
        in_place.append((".local/bin/pulsemire-editor-shot", "a character device",
                         lambda path: os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))))
    # Links at the names of the temporary files the script used before: the
    # target's name and its process id, the manifest's name and ".new".
    links = [".local/bin/pulsemire-presets.install-user.%d", manifest_rel + ".new"]
    # In the place of files the earlier run installed and this one does not:
    # an update removes those files, never what stands there now.
    leftovers = [(".vst/Pulsemire.libs/libgone.so.1", "a FIFO", os.mkfifo),
                 (".local/bin/pulsemire-gone", "a folder", os.mkdir)]
    home = os.path.join(args.work, "faults")
    planted = set()

    def plant(pid):
        earlier = ""
        for rel, _, make in in_place:
            path = os.path.join(home, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make(path)
            if rel.startswith(".local/bin/"):
                earlier += "f\t%s\t%s\n" % ("0" * 64, path)
        for rel, _, make in leftovers:
            path = os.path.join(home, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make(path)
            earlier += "f\t%s\t%s\n" % ("0" * 64, path)
        write(os.path.join(home, manifest_rel), earlier)
        for rel in links:
            rel = rel.replace("%d", str(pid))
            os.symlink(victim, os.path.join(home, rel))
            planted.add(rel)
    out, code = held_run(home, plant)
    programs = sum(not rel.startswith(".local/share/") for rel, _, _ in in_place)
    check(code == 1 and "%d plug-in or program files not installed" % programs in out,
          "no regular file in a plug-in file's or program's place: exit %s\n%s" % (code, out))
    with open(os.path.join(home, manifest_rel)) as f:
        manifest = f.read()
    for rel, kind, _ in in_place:
        now = kind_of(os.path.join(home, rel))
        check(now == kind and "kept your ~/%s (%s, not replaced)" % (rel, kind) in out,
              "%s at ~/%s: now %s, or not named" % (kind, rel, now))
        check(os.path.join(home, rel) not in manifest, "the manifest names the ~/%s it kept" % rel)
    for rel, kind, _ in leftovers:
        now = kind_of(os.path.join(home, rel))
        check(now == kind and "kept your ~/%s (%s, not removed)" % (rel, kind) in out,
              "%s at ~/%s, which an earlier run installed: now %s, or not named" % (kind, rel, now))
    for rel in planted:
        now = kind_of(os.path.join(home, rel))
        check(now == "a link (to %s)" % victim, "the link at ~/%s is now %s" % (rel, now))
    check(open(victim).read() == "not yours\n", "a link at a temporary file's name was written through")
    # Nothing but the targets written: no temporary file left, no target lost.
    folders = {rel for rel, kind, _ in in_place if kind == "a folder"}
    found = set(files_below(home))
    wanted = (expected_files(".local/share") - folders) | planted | {
        rel for rel, kind, _ in leftovers if kind != "a folder"}
    check(found == wanted, "the run over planted faults leaves:\n  missing: %s\n  extra: %s"
          % (sorted(wanted - found), sorted(found - wanted)))

    # The manifest is read first: anything but a regular file there stops
    # the run before it changes anything.
    for name, kind, make in (("fifo", "a FIFO", os.mkfifo),
                             ("link", "a link (to %s)" % victim, lambda path: os.symlink(victim, path))):
        home = os.path.join(args.work, "manifest-" + name)
        manifest = os.path.join(home, manifest_rel)
        os.makedirs(os.path.dirname(manifest))
        out, code = held_run(home, lambda pid: make(manifest))
        left = files_below(home)
        check(code == 1 and "~/%s is %s, not the list of an earlier run" % (manifest_rel, kind) in out
              and kind_of(manifest) == kind and left == {manifest_rel},
              "%s at the manifest: exit %s, now %s, the home holds %s\n%s"
              % (kind, code, kind_of(manifest), sorted(left), out))
    check(open(victim).read() == "not yours\n", "the manifest was written through a link")


def to_layout_before(home, data):
    """Makes the user install in `home` what an earlier run left in the
    layout before: the VST 2.4 plug-in's libraries in the visible
    ~/.vst/Pulsemire.libs/, and so named in the run's manifest."""
    vst = os.path.join(home, ".vst")
    os.rename(os.path.join(vst, ".Pulsemire.libs"), os.path.join(vst, "Pulsemire.libs"))
    manifest = os.path.join(data, "Vorn", "Pulsemire", ".install-user-manifest")
    with open(manifest) as f:
        text = f.read()
    write(manifest, text.replace("\t%s/.Pulsemire.libs" % vst, "\t%s/Pulsemire.libs" % vst))


# The folders a system installation would use; a user's session must leave
# them as they are.
SYSTEM_DATA = ["/usr/local/share/Vorn", "/usr/local/share/Audio", "/usr/share/Vorn",
               "/usr/share/Audio", "/usr/local/lib/vst3", "/usr/local/lib/vst"]


def listing(paths):
    """Every path below each of `paths` (those that exist), with its kind."""
    seen = set()
    for top in paths:
        if os.path.lexists(top):
            seen.add((top, os.path.isdir(top)))
        for folder, dirs, files in os.walk(top):
            for name in dirs + files:
                path = os.path.join(folder, name)
                seen.add((path, os.path.isdir(path)))
    return seen


def user_install(args):
    """A new home, <work>/home, with this build installed by
    tools/install-user.sh: (home, the environment of a login there), home
    None when the install failed."""
    shutil.rmtree(args.work, ignore_errors=True)
    home = os.path.join(args.work, "home")
    os.makedirs(home)
    # Only what a login gives; the sanitizer options pass (this build's
    # programs are instrumented), no ZT_LOCAL_DOMAIN_ROOT.
    env = {k: v for k, v in os.environ.items() if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS")}
    env.update({"HOME": home, "PATH": os.path.join(home, ".local/bin") + ":/usr/bin:/bin",
                "LANG": "C.UTF-8"})
    code, out = run(["bash", os.path.join(args.source, "tools", "install-user.sh"),
                     "--build", args.build], env=env)
    if not check(code == 0, "install-user.sh failed:\n" + out):
        return None, env
    print(out.strip())
    return home, env


def check_session(args):
    """A new user's session: install, then the installed programs by name."""
    system_before = listing(SYSTEM_DATA)
    home, env = user_install(args)
    if not home:
        return
    work = os.path.join(args.work, "session")
    os.makedirs(work)
    home_files = set(files_below(home))
    factory = os.path.join(home, ".local/share/Audio/Presets/Vorn/Pulsemire/Factory")
    acid = os.path.join(factory, "Bass", "Acid Line.vpt")

    def session(argv):
        code, out = run(argv, env=env, cwd=work)
        print("$ " + " ".join(argv) + "\n" + out.rstrip())
        return code, out

    code, out = session(["pulsemire-render", "--patch", acid, "--demo", "-o", "acid.wav"])
    peak = re.search(r"peak .* \(([\d.]+)\)", out)
    check(code == 0 and peak and float(peak.group(1)) > 0.01, "the render did not play:\n" + out)
    code, out = session(["pulsemire-presets", "scan"])
    check(code == 0 and ": 48 presets in " in out, "the scan: %d\n%s" % (code, out))
    code, out = session(["pulsemire-presets", "search", "acid"])
    check(code == 0 and out.strip() == acid, "the search for acid: %d\n%s" % (code, out))
    code, out = session(["pulsemire-presets", "search", "#Bass"])
    check(code == 0 and acid in out.splitlines() and len(out.splitlines()) >= 6 and
          all(line.startswith(factory + "/") for line in out.splitlines()),
          "the search for #Bass (a category): %d\n%s" % (code, out))
    code, out = session(["pulsemire-presets", "list", "/User/Factory/Bass"])
    check(code == 0 and acid in out.splitlines(), "the list: %d\n%s" % (code, out))
    code, out = session(["pulsemire-presets", "export-nks", acid, "acid.nksf"])
    check(code == 0 and os.path.getsize(os.path.join(work, "acid.nksf")) > 1000,
          "the NKS export: %d\n%s" % (code, out))
    code, out = session(["pulsemire-editor-shot", "-o", "editor.png"])
    check(code == 0 and "editor 1354.00 x 610.00 points" in out, "the editor picture:\n" + out)

    # The database, read by python3's sqlite3: the factory bank once, under
    # the user's root (the user install's data is also the local domain's).
    database = os.path.join(home, ".local/share/Vorn/Pulsemire/PresetDatabase/"
                                  "Pulsemire_Presets.presetsdb")
    with sqlite3.connect("file:%s?mode=ro" % database, uri=True) as db:
        rows = db.execute("SELECT path, name FROM presets").fetchall()
    check(len(rows) == 48 and len(set(rows)) == 48 and
          all(path.startswith("/User/Factory/") for path, _ in rows),
          "the database holds %d presets (%d distinct), folders %s" % (
              len(rows), len(set(rows)), sorted({p for p, _ in rows})))

    # Nothing outside the home and the outputs.
    check(sorted(os.listdir(work)) == ["acid.nksf", "acid.wav", "editor.png"],
          "the session's folder holds %s" % sorted(os.listdir(work)))
    for name in ("acid.nksf", "acid.wav", "editor.png"):
        mode = os.stat(os.path.join(work, name)).st_mode & 0o777
        check(mode == 0o666 & ~current_umask(), "%s has mode %o" % (name, mode))
    check(listing(SYSTEM_DATA) == system_before, "the session wrote into the system folders: %s"
          % sorted(listing(SYSTEM_DATA) ^ system_before))
    made = set(files_below(home)) - home_files
    outside = [f for f in made if not f.startswith((".local/share/Vorn/", ".local/share/Audio/"))]
    check(not outside, "the session wrote outside the user's data folders: %s" % sorted(outside))


def start_xvfb(work):
    """An X server of the check's own on a free display (-displayfd tells
    its number once it accepts clients): (process, DISPLAY)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work,
                              start_new_session=True)
    os.close(write_end)
    number = b""
    while select.select([read_end], [], [], 60)[0]:
        chunk = os.read(read_end, 16)
        number += chunk
        if not chunk or number.endswith(b"\n"):
            break
    os.close(read_end)
    return server, ":" + number.decode().strip() if number.strip() else None


def stop(process, timeout=30):
    """Ends a process this check started, and everything it started in its
    own session."""
    for sent in (signal.SIGTERM, signal.SIGKILL):
        if process.poll() is not None:
            return
        try:
            os.killpg(process.pid, sent)
            process.wait(timeout)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass


# inotify(7): the event that a file opened for writing was closed.
IN_CLOSE_WRITE = 0x8


def wait_closed(folder, name, process, timeout):
    """Waits until `name` in `folder`, open for writing, is closed (inotify),
    `process` ends, or `timeout` seconds pass; True on the first."""
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(os.O_CLOEXEC)
    if watch < 0 or libc.inotify_add_watch(watch, folder.encode(), IN_CLOSE_WRITE) < 0:
        sys.exit("inotify on %s: %s" % (folder, os.strerror(ctypes.get_errno())))
    ended = os.pidfd_open(process.pid)
    deadline = time.monotonic() + timeout
    try:
        while True:
            ready = select.select([watch, ended], [], [], max(0, deadline - time.monotonic()))[0]
            if not ready or ended in ready:
                return False
            events = os.read(watch, 4096)
            while events:
                _, _, _, size = struct.unpack_from("iIII", events)
                if events[16:16 + size].rstrip(b"\0").decode() == name:
                    return True
                events = events[16 + size:]
    finally:
        os.close(watch)
        os.close(ended)


QTRACTOR = "/usr/bin/qtractor"
# Where Qtractor caches what its scan of VST 2.4 plug-ins found, in its
# cache folder (XDG_CACHE_HOME/Qtractor): written while it scans, closed
# when the scan ends.
QTRACTOR_CACHE = "qtractor_vst2_scan.cache"


def qtractor_scan(home, folders, work):
    """Qtractor's own search and scan for VST 2.4 plug-ins in `folders`, as
    a user has it: started in `home` on an X server of the check's own, a
    MIDI track added (Track > Add Track..., MIDI) and a plug-in asked for
    (Plugins, Add...), whose dialog searches the folders and has each file
    it takes loaded by its scanner (qtractor_plugin_scan, another
    process). Its settings: VST 2.4 as the dialog's plug-in type (3 in
    its list "(Any)", LADSPA, DSSI, VST2, ...; all types would scan the
    system's LADSPA and LV2 plug-ins too), the folders as its VST 2.4
    path, its output on its standard error rather than its messages
    window. No JACK server: the one dialog that says so is closed
    first. Returns (what it printed, its scan cache), or None."""
    write(os.path.join(home, ".config", "rncbc.org", "Qtractor.conf"),
          "[Options]\nDisplay\\StdoutCapture=false\n\n[Default]\nPluginType=3\n\n"
          "[Plugins]\nVst2Paths=%s\n" % ", ".join('"%s"' % f for f in folders))
    cache = os.path.join(home, ".cache", "Qtractor")
    os.makedirs(cache)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    server, display = start_xvfb(work)
    if not check(display, "Xvfb did not start"):
        stop(server)
        return None
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "DISPLAY": display,
           "XDG_RUNTIME_DIR": runtime, "TMPDIR": work,
           # No JACK server, whatever runs on the machine, and none started.
           "JACK_DEFAULT_SERVER": "pulsemire-check-%d" % os.getpid(), "JACK_NO_START_SERVER": "1"}
    output = os.path.join(work, "qtractor.out")
    with open(output, "wb") as out:
        qtractor = subprocess.Popen([QTRACTOR], env=env, cwd=work, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT, start_new_session=True)

    def xdotool(*argv):
        done = subprocess.run(["xdotool"] + list(argv), env=env, capture_output=True, text=True,
                              timeout=120)
        check(done.returncode == 0, "Qtractor: xdotool %s: %s" % (" ".join(argv), done.stderr))
        return done.stdout if done.returncode == 0 else None

    def window(name):
        """Waits until a window whose name starts with `name` shows, gives
        it the keyboard and returns its id."""
        found = xdotool("search", "--sync", "--onlyvisible", "--name", "^" + name)
        shown = found.split()[0] if found else None
        return shown if shown and xdotool("windowfocus", "--sync", shown) is not None else None

    scanned = False
    try:
        # The dialog that says no JACK server runs: closed (Return); in the
        # session then made, Track > Add Track... (Shift+Insert).
        track = (window("Error") and xdotool("key", "Return") is not None and
                 window("Untitled") and xdotool("key", "shift+Insert") is not None and
                 window("Track"))
        if track:
            # MIDI (Alt+M) shows the MIDI settings, and the dialog grows to
            # hold them; Add... on its Plugins page (Ctrl+Tab) takes Alt+A
            # only after that: typed at once, the three keys left the
            # dialog open with no plug-in asked for.
            size = xdotool("getwindowgeometry", track)
            xdotool("key", "alt+m")
            deadline = time.monotonic() + 60
            grown = False
            while not grown and time.monotonic() < deadline:
                grown = xdotool("getwindowgeometry", track) != size
                time.sleep(0 if grown else 0.05)
            if check(grown, "Qtractor's track dialog did not show its MIDI settings"):
                xdotool("key", "ctrl+Tab", "alt+a")
                scanned = wait_closed(cache, QTRACTOR_CACHE, qtractor, 300)
    finally:
        stop(qtractor)
        stop(server)
    with open(output, errors="replace") as f:
        printed = f.read()
    if not check(scanned, "Qtractor's scan did not end (%s not closed):\n%s"
                 % (QTRACTOR_CACHE, printed)):
        return None
    with open(os.path.join(cache, QTRACTOR_CACHE), errors="replace") as f:
        return printed, f.read()


def check_qtractor(args):
    """After tools/install-user.sh in a temporary HOME, ~/.vst holds no
    library outside hidden folders but the plug-in, and Qtractor's scan of
    it and of the moved installation's VST 2.4 folder finds the plug-in in
    both and prints no error."""
    missing = [p for p in (QTRACTOR, "Xvfb", "xdotool") if not shutil.which(p)]
    if missing:
        print("%s not installed (Debian packages qtractor, xvfb, xdotool): skipped"
              % ", ".join(missing))
        return SKIPPED
    shutil.rmtree(args.work, ignore_errors=True)
    home = os.path.join(args.work, "home")
    os.makedirs(home)
    code, out = run(["bash", os.path.join(args.source, "tools", "install-user.sh"),
                     "--build", args.build],
                    env={"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
    if not check(code == 0, "install-user.sh failed:\n" + out):
        return None
    vst = os.path.join(home, ".vst")
    # What a host that searches ~/.vst sees outside hidden folders, and of
    # that what Qtractor takes for a library: names ending in ".so" with
    # or without version numbers after it (QLibrary::isLibrary).
    visible = [rel for rel in files_below(vst) if not re.search(r"(^|/)\.", rel)]
    libraries = sorted(rel for rel in visible if re.search(r"\.so(\.\d+)*$", rel))
    check(libraries == ["Pulsemire.so"], "~/.vst holds the libraries %s outside hidden folders"
          % libraries)
    system = os.path.dirname(os.path.join(installed_root(args), VST2_MODULE))
    scan = qtractor_scan(home, [vst, system], args.work)
    if not scan:
        return None
    printed, cache = scan
    print("Qtractor's scan found:\n%s" % cache.strip())
    errors = [line for line in printed.splitlines() if "plugin file error" in line]
    check(not errors, "Qtractor's scan printed errors:\n" + "\n".join(errors))
    for folder in (vst, system):
        module = os.path.join(folder, "Pulsemire.so")
        check(any(re.match(r"VST2?\|Pulsemire\|", line) and "|%s|" % module in line
                  for line in cache.splitlines()),
              "Qtractor's scan did not find %s:\n%s\n%s" % (module, cache, printed))
    return 0


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


# A page's example that has not ended after this long has hung (the
# slowest, the editor's picture at scale 2, takes seconds).
EXAMPLE_TIMEOUT = 300


def run_example(commands, env, cwd):
    """(exit status, output) of one example in a shell that stops at the
    first failing command; its processes are killed after EXAMPLE_TIMEOUT
    seconds (status None)."""
    shell = subprocess.Popen(["bash", "-e", "-o", "pipefail", "-c", commands], env=env, cwd=cwd,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, errors="replace",
                             start_new_session=True)
    try:
        out, _ = shell.communicate(timeout=EXAMPLE_TIMEOUT)
        return shell.returncode, out
    except subprocess.TimeoutExpired:
        os.killpg(shell.pid, signal.SIGKILL)
        out, _ = shell.communicate()
        return None, out


def check_docs(args):
    """The command examples of the README and doc/*.md
    (tools/doc_examples.py), as a new user runs them after
    tools/install-user.sh: the installed programs first on PATH, each
    page's examples in order in a folder of the page's own, one home and
    one installation for all. There `build/release` is this build: the
    examples of a build not installed name the release build, whose
    programs and staged data lie where this build has its own. Each must
    exit with 0 and print what the page shows; the failures are listed by
    page and line."""
    sys.path.insert(0, os.path.join(args.source, "tools"))
    import doc_examples
    examples, problems = doc_examples.read_all(args.source)
    for problem in problems:
        check(False, problem)
    check(any(e.not_run is None for e in examples), "no example to run in the README and doc/")
    home, env = user_install(args)
    if not home:
        return
    factory = os.path.join(home, ".local/share/Audio/Presets/Vorn/Pulsemire/Factory")
    failing = []
    for example in examples:
        if example.not_run is not None:
            print("%s: not run: %s" % (example.where(), example.not_run))
            continue
        folder = os.path.join(args.work, "pages", example.page)
        if not os.path.isdir(folder):
            os.makedirs(os.path.join(folder, "build"))
            os.symlink(os.path.abspath(args.build), os.path.join(folder, "build", "release"))
        for name in example.given:
            if not os.path.lexists(os.path.join(folder, name)):
                doc_examples.make_given(name, folder, factory)
        code, out = run_example(example.commands, env, folder)
        print("%s:\n%s%s(exit %s)\n" % (example.where(), example.commands, out, code))
        if code is None:
            wrong = "did not end in %d s" % EXAMPLE_TIMEOUT
        elif code != 0:
            wrong = "exits with %d" % code
        elif example.output is not None and \
                not doc_examples.output_matches(example.output, out, home):
            wrong = "prints other than the page shows:\n" + "\n".join(example.output)
        else:
            continue
        failing.append(example.where())
        check(False, "%s: %s\n%s%s" % (example.where(), wrong, example.commands, out[-3000:]))
    if failing:
        print("failing examples: " + " ".join(failing))


def check_carried(args):
    """tools/bundle-module.py on small modules of its own, linked by GNU ld
    and by lld (the sanitizer build links its modules with lld), each
    linker's map read: one needing libzip (carried, with what libzip needs
    in turn), one needing SQLite's shared object (which a module must link
    from the archive), one holding utf8proc's archive (its licence carried,
    no copy)."""
    shutil.rmtree(args.work, ignore_errors=True)
    bundler = os.path.join(args.source, "tools", "bundle-module.py")
    linkers = ["bfd"] + (["lld"] if shutil.which("ld.lld") else [])
    for linker in linkers:
        check_carried_by(args, bundler, linker)


def check_carried_by(args, bundler, linker):
    results = {}
    for name, call, library in (("zip", "zip_libzip_version", "-lzip"),
                                ("sqlite", "sqlite3_libversion", "-lsqlite3"),
                                ("utf8proc", "utf8proc_version", "-l:libutf8proc.a")):
        folder = os.path.join(args.work, linker, name)
        os.makedirs(folder)
        source = os.path.join(args.work, linker, name + ".c")
        module = os.path.join(folder, "Probe.so")
        link_map = os.path.join(args.work, linker, name + ".map")
        write(source, "const char* %s(void);\nconst char* probe(void) { return %s(); }\n"
              % (call, call))
        code, out = run(["cc", "-fuse-ld=" + linker, "-shared", "-fPIC", "-o", module, source,
                         library, "-Wl,--as-needed", "-Wl,--enable-new-dtags",
                         "-Wl,-rpath,$ORIGIN", "-Wl,-Map=" + link_map])
        if not check(code == 0, "cc (%s): %s" % (linker, out)):
            return
        results[name] = run([sys.executable, bundler, "--module", module, "--libs", folder,
                             "--link-map", link_map, "--build-root", args.work, "--base"] +
                            args.base + ["--shared-only"] + args.shared_only)
    code, out = results["sqlite"]
    check(code != 0 and "libsqlite3.so.0" in out and "static archive" in out,
          "%s: a module needing libsqlite3.so.0 was bundled: %d %s" % (linker, code, out))
    code, out = results["utf8proc"]
    folder = os.path.join(args.work, linker, "utf8proc")
    check(code == 0 and not copies(folder) and
          os.path.isfile(os.path.join(folder, "utf8proc.copyright")),
          "%s: utf8proc's archive in a module: %s, beside it %s"
          % (linker, out, os.listdir(folder)))
    code, out = results["zip"]
    folder = os.path.join(args.work, linker, "zip")
    carried = copies(folder)
    print(out.strip())
    check(code == 0 and "libzip.so.4" in carried, "%s: libzip was not carried: %s" % (linker, out))
    debian_packages(carried)
    for name in carried:
        needed, runpath = dynamic(os.path.join(folder, name))
        inside = [n for n in needed if n in carried]
        check(not inside or runpath == "$ORIGIN",
              "%s needs %s beside it but has RUNPATH %s" % (name, inside, runpath))
        check(all(n in args.base or n in carried for n in needed),
              "%s needs %s, not all carried" % (name, needed))
    code, out = run([loader(), "--list", os.path.join(folder, "Probe.so")], env={})
    resolved = dict(re.findall(r"^\s*(\S+) => (\S+)", out, re.M))
    for name in carried:
        check(resolved.get(name) == os.path.join(folder, name),
              "%s resolves to %s, not the copy beside the module" % (name, resolved.get(name)))
        check_licence_beside(folder, name, "Probe.so")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("check", choices=["install", "needs", "exports", "loads", "ardour", "user",
                                          "qtractor", "session", "docs", "carried"])
    for option in ("--build", "--source", "--cmake", "--work", "--plugins"):
        parser.add_argument(option, required=True)
    parser.add_argument("--base", nargs="+", required=True)
    parser.add_argument("--shared-only", nargs="*", default=[])
    parser.add_argument("--installed")
    args = parser.parse_args()
    if args.check not in ("install", "session", "docs", "carried") and \
            not os.path.isdir(installed_root(args)):
        sys.exit("no installation in %s: run the check 'install' first" % installed_root(args))
    status = globals()["check_" + args.check](args) or 0
    for failure in failures:
        print("FAILED: " + failure)
    sys.exit(1 if failures else status)


if __name__ == "__main__":
    main()
