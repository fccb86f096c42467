#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the project needs and that are
# not installed yet. Safe to run again; does nothing when all are present.
# Waits while another apt or dpkg holds apt's locks. Prints how long it took.
#
#   sudo bash tools/setup-debian.sh          what building and running need
#   sudo bash tools/setup-debian.sh --test   that, and what the tests and the
#                                            benchmarks need besides (outside
#                                            readers, an X server, Ardour ...)
#   sudo bash tools/setup-debian.sh --fuzz   what building needs, and what the
#                                            fuzz build adds (Debian's clang
#                                            with libFuzzer; the preset "fuzz",
#                                            tools/fuzz.sh)
set -euo pipefail
start=${EPOCHREALTIME/./}
took() {
  local us=$((${EPOCHREALTIME/./} - start))
  printf '%d.%d s' $((us / 1000000)) $((us / 100000 % 10))
}

with_tests=0
with_fuzz=0
case ${1:-} in
  "") ;;
  --test) with_tests=1 ;;
  --fuzz) with_fuzz=1 ;;
  -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "setup: unknown option $1 (--test adds the test packages, --fuzz the fuzz build's)" >&2; exit 2 ;;
esac

# Building the release and running the plug-ins and programs.
packages=(
  # toolchain; python3 runs the module bundler at link time, patchelf gives
  # the libraries a plug-in module carries RUNPATH $ORIGIN, so that they find
  # each other beside it (tools/bundle-module.py)
  g++ cmake ninja-build ccache pkg-config python3 patchelf
  # engine and file layers
  libsqlite3-dev libzip-dev zlib1g-dev
  libboost-filesystem-dev libboost-system-dev libboost-thread-dev
  libboost-iostreams-dev libboost-date-time-dev
  libfmt-dev nlohmann-json3-dev libmsgpack-cxx-dev libutfcpp-dev libutf8proc-dev
  libgig-dev libfftw3-dev libsndfile1-dev libplist-dev
  # drawing and the editor's window layer; the editor's fonts (the DejaVu
  # licence lets the product ship them)
  libcairo2-dev libx11-dev libxext-dev libpng-dev libfreetype-dev
  libfontconfig-dev fonts-dejavu-core
  # the editor's desktop helpers: the "Install Soundset..." file chooser
  # (a GTK dialog run as a child process; without it the editor says so)
  # and "Show in Finder" on the session bus (gdbus)
  zenity libglib2.0-bin
)

# The tests and the benchmarks only.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev  # Boost.Geometry: the renderer's coverage oracle in tests
  # the sanitizer build's compiler (half of GCC's CPU time on the
  # instrumented units) with its sanitizer runtimes, and the test programs'
  # linker (about a third of GNU ld's CPU time on them)
  clang libclang-rt-dev lld
  # the format check of tools/check-format.sh (CI's first step)
  clang-format-14
  # outside checks in the file-service tests (gio trash; flock is in
  # util-linux; unzip and zipinfo judge written archives)
  unzip
  # a real outside host: Ardour's VST3 and VST 2.4 scanners load our modules
  # in the tests (about 28 MB, 35 s to install)
  ardour
  # a second one: Qtractor's search and scan of the installed VST 2.4
  # folders in the tests (36 MB with Qt 6 and JACK, 22 packages)
  qtractor
  # independent reader of NKS files in the tests
  python3-msgpack
  # the sqlite3 shell: the outside reader of the tags database in the tests
  sqlite3
  # independent window functions in the tests (about 40 s, 92 MiB with numpy)
  python3-scipy
  # Douglas-Peucker of the data graph's bands checked against an outside
  # implementation in the tests
  python3-shapely
  # independent reader of standard MIDI files in the render host's tests
  python3-mido
  # GSL's polynomial solvers: the outside oracle of the segment envelope's
  # curve clipping in the tests
  libgsl-dev
  # pixman, the compositor under cairo: the outside oracle of source-over
  # in the tests (the surfaces, the lit primitives' pixel write); cairo's
  # development package brings it too
  libpixman-1-dev
  # independent PNG decoder in the tests (convert; about 10 MB, 19 s to install)
  imagemagick
  # the window tests: an X server of their own (Xvfb), real input (xdotool),
  # window dumps (xwd), the clipboard's outside peer (xclip), window
  # properties (xprop)
  xvfb xauth xdotool x11-apps xclip x11-utils
  # a GTK window as the outside drag-and-drop peer of the window tests
  gir1.2-gtk-3.0 python3-gi
)
if [ "$with_tests" = 1 ]; then packages+=("${test_packages[@]}"); fi

# The fuzz build (CMake preset "fuzz") compiles with clang too: its
# libFuzzer runtime comes with the compiler-rt package.
if [ "$with_fuzz" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present ($(took))"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
# apt-get, waiting for the locks another apt or dpkg holds while it runs (a
# second set-up, unattended-upgrades, a desktop's updater) rather than
# failing at once. apt's own DPkg::Lock::Timeout waits only for dpkg's
# lock: apt 2.6's "update" still fails at once on the package lists' lock.
# So a run that failed on a lock (and did nothing) is tried again every 2 s,
# for up to 20 minutes, after a line that says what it waits for; any
# other failure shows apt's errors and ends the set-up. apt speaks the
# system's language (German: "E: Sperre ... konnte nicht erlangt werden"),
# so it runs in the C locale, whose messages are the ones read here (set
# by env after sudo, which may reset the caller's environment).
lock_wait=1200
apt_get() {
  local errors waited=0 held
  errors=$(mktemp)
  while ! $SUDO env LC_ALL=C LANGUAGE=C apt-get "$@" 2>"$errors"; do
    if ! grep -q '^E: Could not get lock' "$errors" || [ "$waited" -ge "$lock_wait" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ "$waited" = 0 ]; then
      # "E: Could not get lock <file>. It is held by process <pid> (<name>)"
      held=$(sed -n -e 's/^E: Could not get lock \([^ ]*\)\. It is held by \(.*\)$/\1, held by \2/p' \
        -e 't' -e 's/^E: Could not get lock \([^ ]*[^ .]\).*/\1/p' "$errors" | head -n 1)
      echo "setup: waiting for apt's lock: $held (up to $((lock_wait / 60)) minutes)"
    fi
    sleep 2
    waited=$((waited + 2))
  done
  cat "$errors" >&2
  rm -f "$errors"
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: installed ${#missing[@]} packages in $(took)"
