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

A clash the compiler accepts escapes that: two helpers of one name whose
parameters differ are overloads in one unit, and a call gets whichever
fits its arguments best (a "blank" of 1 to 32 where the file meant space or
tab). --names finds those by reading the files: it fails when two files of
one target define a file-local function, constant or variable (static at
namespace scope, or in an anonymous namespace) of the same name.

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
  check-one-unit.py <folder> --names               the file-local names of
                                                   each target of
                                                   <folder>/targets.json (a
                                                   build's, or a fixture's
                                                   with paths relative to
                                                   it) are its files' own
                                                   (exit 1 and the names
                                                   defined twice)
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


# --names: file-local names read from the sources.

TOKEN = re.compile(r"""
    (?P<raw>R"(?P<delimiter>[^()\\ ]{0,16})\((?:.|\n)*?\)(?P=delimiter)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<comment>//[^\n]*|/\*(?:.|\n)*?\*/)
  | (?P<directive>^[ \t]*\#(?:[^\n]*\\\n)*[^\n]*)
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<word>[A-Za-z_]\w*)
  | (?P<punctuation>::|->|[^\s\w])
""", re.X | re.M)
SPECIFIERS = {"static", "inline", "constexpr", "consteval", "constinit", "const", "volatile",
              "extern", "thread_local", "mutable", "typename", "unsigned", "signed"}
NOT_NAMES = SPECIFIERS | {"operator", "return", "sizeof", "decltype", "alignof", "noexcept",
                          "throw", "new", "delete", "this", "true", "false", "nullptr",
                          "override", "final", "requires"}
TYPE_KEYS = ("class", "struct", "union", "enum")


def source_tokens(text):
    """(token, offset) of a source without its comments, literals' contents
    and preprocessor lines; of an #if group only the first branch (its
    braces balance as the file's author wrote them)."""
    taken = []  # per open #if: whether its lines are read
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        if kind == "comment":
            continue
        if kind == "directive":
            word = re.match(r"\s*#\s*(\w*)", match.group()).group(1)
            if word in ("if", "ifdef", "ifndef"):
                taken.append(True)
            elif word.startswith("el") and taken:
                taken[-1] = False
            elif word == "endif" and taken:
                taken.pop()
            continue
        if all(taken):
            literal = kind in ("raw", "delimiter", "string", "char")
            yield ('""' if literal else match.group()), match.start()


def without_heads(statement):
    """A declaration without its template heads and [[attributes]]."""
    i = 0
    while i < len(statement):
        if statement[i] == "template" and statement[i + 1:i + 2] == ["<"]:
            depth, i = 0, i + 1
            while i < len(statement):
                depth += {"<": 1, ">": -1}.get(statement[i], 0)
                i += 1
                if depth == 0:
                    break
        elif statement[i:i + 2] == ["[", "["]:
            while i < len(statement) and statement[i - 1:i + 1] != ["]", "]"]:
                i += 1
            i += 1
        else:
            return statement[i:]
    return []


def declared_name(statement):
    """The name a namespace-scope declaration gives a function or an object,
    or None: a type, an alias, a member defined outside its class, an
    operator, a macro's invocation (TEST(...): no type before the name)."""
    statement = without_heads(statement)
    if not statement or statement[0] in ("using", "typedef", "static_assert", "namespace",
                                         "friend"):
        return None
    if "{}" in statement and any(word in TYPE_KEYS for word in statement[:3]):
        return None
    depth, end = 0, len(statement)
    for i, token in enumerate(statement):
        if depth == 0 and token in ("(", "[", "{}", "=", ","):
            end = i
            break
        depth += {"<": 1, ">": -1}.get(token, 0)
    head = statement[:end]
    words = [i for i, token in enumerate(head) if re.match(r"[A-Za-z_]\w*$", token)]
    if not words or "operator" in head:
        return None
    at = words[-1]
    if head[at] in NOT_NAMES or (at > 0 and head[at - 1] in ("::", "~")):
        return None
    if not [token for token in head[:at] if token not in SPECIFIERS]:
        return None
    return head[at]


def file_local_names(path):
    """{name: line} of the functions, constants and variables a source file
    defines for itself at namespace scope: static ones and those in an
    anonymous namespace. The insides of classes and functions are not
    read (their names are not the unit's)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    names, scopes, statement = {}, [], []
    tokens = source_tokens(text)
    start = 0  # the offset of the statement's first token

    def skip_braces():
        depth = 1
        for token, _ in tokens:
            depth += {"{": 1, "}": -1}.get(token, 0)
            if depth == 0:
                return

    def note(statement):
        local = "anonymous" in scopes or "static" in without_heads(statement)[:4]
        name = declared_name(statement) if local else None
        if name:
            names.setdefault(name, text.count("\n", 0, start) + 1)

    for token, offset in tokens:
        if not statement:
            start = offset
        if token == ";":
            note(statement)
            statement = []
        elif token == "{":
            words = without_heads(statement)
            opened = words.index("(") if "(" in words else None
            if words.count("(") > words.count(")"):
                skip_braces()  # a default argument's braces
                statement.append("{}")
            elif words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                named = len([w for w in words if w not in ("inline", "namespace")]) > 0
                scopes.append("named" if named else "anonymous")
                statement = []
            elif words[:2] == ["extern", '""']:
                scopes.append("linkage")
                statement = []
            elif opened is not None and not any(w in TYPE_KEYS + ("=",)
                                                for w in words[:opened]):
                skip_braces()  # a function's body
                note(words)
                statement = []
            else:
                skip_braces()  # a class's body, an initializer, a lambda's body
                statement.append("{}")
        elif token == "}":
            if scopes:
                scopes.pop()
            statement = []
        else:
            statement.append(token)
    return names


def check_names(folder):
    """Fails when two files of one target of <folder>/targets.json define a
    file-local name alike."""
    with open(os.path.join(folder, "targets.json")) as f:
        targets = json.load(f)
    sources = [os.path.join(folder, s) for entry in targets.values() for s in entry["sources"]]
    root = os.path.commonpath(sources) if sources else folder
    files = failed = 0
    for target, entry in sorted(targets.items()):
        places = collections.defaultdict(list)
        for source in sorted(set(entry["sources"])):
            if re.search(r"\.(c|cc|cpp|cxx)$", source):
                path = os.path.join(folder, source)
                files += 1
                for name, line in file_local_names(path).items():
                    places[name].append("%s:%d" % (os.path.relpath(path, root), line))
        twice = {name: where for name, where in places.items() if len(where) > 1}
        if twice:
            failed += 1
            print("%s: file-local names defined in more than one of its files:" % target)
            for name, where in sorted(twice.items()):
                print("  %s: %s" % (name, ", ".join(where)))
    if failed:
        print("\nFAILED: in a unity batch two helpers of one name are overloads (or a"
              " clash), and a call may get the other file's. Give each a name that says"
              " what it does; one that several files need goes to a header.")
    else:
        print("%d files of %d targets: every file-local name is its file's own" %
              (files, len(targets)))
    sys.exit(1 if failed else 0)


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[1] == "--verify":
        verify(args[0])
    if len(args) == 2 and args[1] == "--names":
        check_names(args[0])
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
