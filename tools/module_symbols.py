"""Where a built plug-in module's symbols are: in the module, or, for a
module stripped by tools/bundle-module.py --debug-file, in the file of the
build's debug/ folder that its .gnu_debuglink section names. Shared by the
build-rule checks (check-shipped-modules.py, check-lean-modules.py)."""
import os
import re
import subprocess


def debug_link(module):
    """The file name the module's .gnu_debuglink section holds, or None."""
    dump = subprocess.run(["readelf", "--string-dump=.gnu_debuglink", module],
                          capture_output=True, text=True, errors="replace").stdout
    found = re.search(r"^\s*\[\s*0\]\s+(\S+)", dump, re.M)
    return found.group(1) if found else None


def symbol_file(build, module):
    """The module itself, or for a stripped one <build>/debug/<its link>;
    None when the module is stripped and that file is missing."""
    link = debug_link(module)
    if not link:
        return module
    path = os.path.join(build, "debug", link)
    return path if os.path.isfile(path) else None
