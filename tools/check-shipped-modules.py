#!/usr/bin/env python3
"""Checks that no plug-in module of a build holds the in-tree hosts.

The in-tree hosts (Platform/VST2/Host, Platform/VST3/Host) and the Audio
Unit layer serve tests and tools; a VST module that holds their code was
linked against the wrong libraries. Looks at every .so below the build's
plugins/ folder (the shipped modules and their unsanitized twins); a
stripped module is judged by the symbols it left in the build's debug/
folder (the file its .gnu_debuglink names).

Usage: check-shipped-modules.py <build folder>   (exit 1 and the modules on a breach)
"""
import glob
import os
import subprocess
import sys

from module_symbols import symbol_file

FORBIDDEN = ("ZT_Vst3::HostInstance", "ZT_Vst3::HostModule", "ZT_VST2::HostedEffect",
             "ZT_VST2::HostModule", "ZT_AU::AUBase")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    modules = sorted(glob.glob(os.path.join(sys.argv[1], "plugins", "**", "*.so"), recursive=True))
    if not modules:
        sys.exit("no modules below %s/plugins" % sys.argv[1])
    failed = False
    for module in modules:
        symbols_in = symbol_file(sys.argv[1], module)
        if symbols_in is None:
            sys.exit("%s is stripped and the build holds no symbol file for it" % module)
        symbols = subprocess.run(["nm", "-C", symbols_in], capture_output=True, text=True,
                                 check=True).stdout
        found = sorted({name for name in FORBIDDEN if name + "::" in symbols})
        print("%s: %s" % (os.path.relpath(module, sys.argv[1]),
                          "holds " + ", ".join(found) if found else "ok"))
        failed = failed or bool(found)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
