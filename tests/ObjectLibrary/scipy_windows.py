"""Writes windows of scipy.signal.windows for the window-function test.

Usage: scipy_windows.py OUT SIZES NAME...
  OUT    file to write: one line per window and size, "NAME M v0 v1 ...",
         values printed with repr (round-trip exact doubles)
  SIZES  comma-separated window lengths
  NAME   scipy.signal.windows function names, all computed with sym=True
Exit status 3 when scipy cannot be imported.
"""
import sys

try:
    from scipy.signal import windows
except ImportError:
    sys.exit(3)

out_path, sizes = sys.argv[1], [int(s) for s in sys.argv[2].split(",")]
with open(out_path, "w") as out:
    for name in sys.argv[3:]:
        function = getattr(windows, name)
        for m in sizes:
            values = function(m, sym=True)
            out.write("%s %d %s\n" % (name, m, " ".join(repr(float(v)) for v in values)))
