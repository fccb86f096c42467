#!/usr/bin/env bash
# Installs Pulsemire for the current user, or removes that installation.
#
#   bash tools/install-user.sh               build the release (build/release), install it
#   bash tools/install-user.sh --build DIR   install what the finished build DIR holds
#   bash tools/install-user.sh --uninstall   remove what an earlier run installed
#
# A build/release of another account (root's, from tools/run-main.sh) is
# installed as it is: this user cannot build there. Nothing is written into
# the build folder.
#
# Where things go, from what `cmake --install` puts below a prefix:
#   lib/vst3/Pulsemire.vst3        -> ~/.vst3/Pulsemire.vst3 (with the editor's
#                                     data in Contents/Resources)
#   lib/vst/Pulsemire.so (+ the    -> ~/.vst/Pulsemire.so, ~/.vst/.Pulsemire.libs/
#     hidden .Pulsemire.libs,         (hidden: hosts that search ~/.vst would
#     Pulsemire.resources)            take its libraries for plug-ins),
#                                     ~/.vst/Pulsemire.resources/
#   bin/pulsemire-*                -> ~/.local/bin/ (render, presets, editor-shot)
#   share/...                      -> $XDG_DATA_HOME/... (default ~/.local/share),
#                                     the product's user domain, where the
#                                     plug-ins and the programs find it
# Every file written is listed, with its SHA-256, in a manifest in the
# product's data folder ($XDG_DATA_HOME/Vorn/Pulsemire/.install-user-manifest),
# with the folders the run created. --uninstall removes exactly those files
# (and the folders, once empty); a file changed since it was installed is
# kept and named.
#
# The data folders also hold the user's own files (presets, preferences,
# tunings). A file there is replaced only when it is missing, already the
# same, or still what an earlier run installed; anything else (the user's
# own file of that name, an installed file the user edited, a link) is kept,
# and the run says so. Running the script again changes nothing. The plug-in
# files and the programs are the product's and are replaced on every run.
# Only a regular file is ever replaced: a device, a FIFO, a socket or a
# folder in a file's place is kept and named (a plug-in file or program
# kept so makes the run fail: that part is not installed), and a manifest
# path that holds anything but a regular file stops the run before it
# changes anything. Each file goes in through a temporary file made
# exclusively beside it, which takes its place in one rename.
# --uninstall names what it leaves: the user's own presets, preferences and
# preset database, which the product made in the same folders.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=
uninstall=0

die() {
  echo "install-user: $*" >&2
  exit 1
}
usage() {
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
}
# A command line it does not understand: what was wrong, then the usage.
bad_usage() {
  echo "install-user: $*" >&2
  usage >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --build)
      [ $# -ge 2 ] || bad_usage "--build needs a build folder"
      build=$2
      shift 2
      ;;
    --uninstall) uninstall=1; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) bad_usage "unknown option $1" ;;
    *) bad_usage "unexpected argument $1" ;;
  esac
done

if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then die "HOME is not set to a folder"; fi
# The XDG rule, as the product reads it: an absolute XDG_DATA_HOME, else
# ~/.local/share.
data=${XDG_DATA_HOME:-}
case $data in
  /*) ;;
  *) data=$HOME/.local/share ;;
esac
vst3=$HOME/.vst3
vst=$HOME/.vst
bin=$HOME/.local/bin
manifest=$data/Vorn/Pulsemire/.install-user-manifest

say() { echo "install-user: $*"; }
# A path below HOME as ~/..., for messages (the tilde is text here).
# shellcheck disable=SC2088
show() { case $1 in "$HOME"/*) echo "~/${1#"$HOME"/}" ;; *) echo "$1" ;; esac; }
# What a path that is no regular file is, for messages.
kind() {
  if [ -L "$1" ]; then echo "a link (to $(readlink -- "$1"))"
  elif [ -d "$1" ]; then echo "a folder"
  elif [ -p "$1" ]; then echo "a FIFO"
  elif [ -S "$1" ]; then echo "a socket"
  elif [ -c "$1" ]; then echo "a character device"
  elif [ -b "$1" ]; then echo "a block device"
  else echo "no regular file"
  fi
}

# The manifest is this script's own file, never a link: whatever else
# stands there was put there by someone else, and would be read as the
# list of files to replace and remove, then renamed over.
if [ -L "$manifest" ] || { [ -e "$manifest" ] && [ ! -f "$manifest" ]; }; then
  die "$(show "$manifest") is $(kind "$manifest"), not the list of an earlier run: remove it, then run again"
fi

# hash[path]: the SHA-256 of each of the paths that is a file (not a link),
# from one run that reads each file once (a run again names every installed
# file both as a target and in the manifest). Python's hashlib (OpenSSL's
# SHA-256) takes about 60 % of sha256sum's time; a file it cannot read gets
# no hash, as a changed file would, and is named.
declare -A hash=()
hash_files() {
  local entry
  while IFS= read -r -d '' entry; do
    hash[${entry#*  }]=${entry%%  *}
  done < <(declare -A queued=()
  for path in "$@"; do
    if [ -z "${queued[$path]:-}" ] && [ -f "$path" ] && [ ! -L "$path" ]; then
      queued[$path]=1
      printf '%s\0' "$path"
    fi
  done | python3 -c '
import hashlib, os, sys
for path in sys.stdin.buffer.read().split(b"\0")[:-1]:
    try:
        with open(path, "rb") as file:
            digest = hashlib.file_digest(file, "sha256").hexdigest()
    except OSError as error:
        print(f"install-user: cannot read {os.fsdecode(path)}: {error.strerror}", file=sys.stderr)
        continue
    sys.stdout.buffer.write(digest.encode() + b"  " + path + b"\0")
')
}
# The earlier run's manifest: installed[path]=sha, and its folders.
declare -A installed=()
old_dirs=()
if [ -f "$manifest" ]; then
  while IFS=$'\t' read -r kind hash path; do
    case $kind in
      f) installed[$path]=$hash ;;
      d) old_dirs+=("$path") ;;
    esac
  done <"$manifest"
fi

# Removes the folders of the list that are empty, deepest first (a reverse
# sort puts a folder after everything inside it).
remove_empty_dirs() {
  local dir
  while IFS= read -r dir; do
    if [ -n "$dir" ] && [ -d "$dir" ] && [ ! -L "$dir" ]; then rmdir -- "$dir" 2>/dev/null || true; fi
  done < <(printf '%s\n' "$@" | sort -r -u)
}

if [ "$uninstall" = 1 ]; then
  if [ ! -f "$manifest" ]; then
    say "nothing to remove: no installation by this script ($(show "$manifest") is missing)"
    exit 0
  fi
  removed=0
  hash_files "${!installed[@]}"
  for path in "${!installed[@]}"; do
    if [ -L "$path" ] || { [ -e "$path" ] && [ "${hash[$path]:-}" != "${installed[$path]}" ]; }; then
      say "kept $(show "$path"): changed since it was installed"
    elif [ -e "$path" ]; then
      rm -f -- "$path"
      removed=$((removed + 1))
    fi
  done
  rm -f -- "$manifest"
  remove_empty_dirs "${old_dirs[@]}"
  say "removed $removed files"
  # What the product made for the user in the same folders is the user's:
  # named, and left.
  left() {
    if [ -e "$1" ]; then say "left $(show "$1"): $2"; fi
  }
  left "$data/Audio/Presets/Vorn/Pulsemire" "your presets"
  for file in "$data"/Vorn/com.Vorn.Pulsemire.*; do
    case $file in *.lock) continue ;; esac
    left "$file" "your preferences and MIDI assignments"
  done
  left "$data/Vorn/Pulsemire/PresetDatabase" \
    "the preset database (your tags, marks and searches; remove it to forget them)"
  left "$data/Vorn/Tunefiles" "your tuning files"
  exit 0
fi

# What to install: the build's installation into a private staging prefix.
command -v cmake >/dev/null || die "cmake is missing: run 'sudo bash tools/setup-debian.sh' first"
if [ -z "$build" ]; then
  build=$root/build/release
  if [ -e "$build" ] && [ ! -w "$build" ]; then
    # Another account's build (root's, from tools/run-main.sh): this user
    # cannot build there, so what it holds is installed.
    say "installing what build/release holds (built by $(stat -L -c %U -- "$build"), not yours to rebuild)"
  else
    say "building the release in build/release"
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release) ||
      die "the release build failed"
  fi
fi
[ -f "$build/cmake_install.cmake" ] || die "$build is not a configured build folder"
work=$(mktemp -d "${TMPDIR:-/tmp}/pulsemire-install.XXXXXX")
# temporary: the file on its way into a target's place, if any.
temporary=
cleanup() {
  rm -rf -- "$work"
  if [ -n "$temporary" ]; then rm -f -- "$temporary"; fi
}
trap cleanup EXIT
# Makes `temporary` a new empty file beside <target> (mktemp creates it
# exclusively, so no link or file of that name is written through), hidden
# from hosts that search the plug-in folders.
new_temporary() {
  local name=${1##*/}
  temporary=$(mktemp -- "${1%/*}/.${name#.}.install-user.XXXXXX")
}
# Puts the temporary file in <target>'s place (-T: never into a folder there).
put_in_place() {
  mv -fT -- "$temporary" "$1"
  temporary=
}
stage=$work/stage
# cmake --install writes the list of what it installed into the build
# folder (install_manifest.txt): a folder this user may not write (root's
# build), and the list the removal of a system-wide installation reads
# (README.md), which a run here would replace with the staging folder's
# paths. So the build's install script runs from a copy that writes that
# list into the private folder instead: nothing is written into the build.
manifest_write='^([[:space:]]*)file\(WRITE ".*/\$\{CMAKE_INSTALL_MANIFEST\}"$'
redirected=0
while IFS= read -r line; do
  if [[ $line =~ $manifest_write ]]; then
    line="${BASH_REMATCH[1]}file(WRITE \"$work/\${CMAKE_INSTALL_MANIFEST}\""
    redirected=$((redirected + 1))
  fi
  printf '%s\n' "$line"
done <"$build/cmake_install.cmake" >"$work/install.cmake"
[ "$redirected" = 1 ] ||
  die "$build/cmake_install.cmake writes its list of installed files in a way this script does not know: nothing installed"
cmake -DCMAKE_INSTALL_PREFIX="$stage" -P "$work/install.cmake" >/dev/null ||
  die "the installation of $build failed"
programs=(pulsemire-render pulsemire-presets pulsemire-editor-shot)
for need in lib/vst3/Pulsemire.vst3 lib/vst/Pulsemire.so lib/vst/.Pulsemire.libs \
  lib/vst/Pulsemire.resources share "${programs[@]/#/bin/}"; do
  [ -e "$stage/$need" ] || die "$build installs no $need: build it first"
done

# A plug-in path that is a link (a developer's link into a build folder)
# would have this run write through it: leave it to its owner.
for path in "$vst3/Pulsemire.vst3" "$vst/Pulsemire.so" "$vst/.Pulsemire.libs" \
  "$vst/Pulsemire.resources" "${programs[@]/#/$bin/}"; do
  [ -L "$path" ] && die "$(show "$path") is $(kind "$path"); remove it, then run again"
done

created=()
# Makes the folder and those above it that are missing, noting each one.
make_dirs() {
  local dir=$1 missing=()
  while [ ! -e "$dir" ] && [ ! -L "$dir" ]; do
    missing=("$dir" "${missing[@]}")
    dir=${dir%/*}
    [ -n "$dir" ] || die "no folder to make $1 in"
  done
  for dir in "${missing[@]}"; do
    mkdir -- "$dir"
    created+=("$dir")
  done
}

declare -A wrote=()
# kept_here[path]: the targets kept because they are no regular file.
declare -A kept_here=()
kept=0
written=0
not_installed=0
# install_file <source> <target> <plugin|data>
install_file() {
  local source=$1 target=$2 area=$3 new=${hash[$1]}
  make_dirs "${target%/*}"
  # A device, a FIFO, a socket or a folder there is its owner's: a rename
  # would turn it into a file (or a folder would take the file inside).
  if [ -e "$target" ] && [ ! -L "$target" ] && [ ! -f "$target" ]; then
    say "kept your $(show "$target") ($(kind "$target"), not replaced)"
    kept_here[$target]=1
    kept=$((kept + 1))
    if [ "$area" = plugin ]; then not_installed=$((not_installed + 1)); fi
    return
  fi
  # A plug-in file or program already the same stays: compared byte for
  # byte (the data files' targets are hashed anyway, for the manifest's
  # test of what the user changed; these need no hash of their own).
  if { [ "$area" = plugin ] && [ -f "$target" ] && [ ! -L "$target" ] &&
    cmp -s -- "$source" "$target"; } ||
    { [ -n "${hash[$target]:-}" ] && [ "${hash[$target]}" = "$new" ]; }; then
    wrote[$target]=$new
    return
  fi
  # A data file there is the user's unless the earlier run installed it and
  # it is unchanged (one that cannot be read has no hash: kept, as changed).
  if [ "$area" = data ] && { [ -L "$target" ] || [ -e "$target" ]; } &&
    { [ -L "$target" ] || [ -z "${hash[$target]:-}" ] ||
      [ "${installed[$target]:-}" != "${hash[$target]}" ]; }; then
    say "kept your $(show "$target") (not replaced)"
    kept=$((kept + 1))
    return
  fi
  new_temporary "$target"
  cp --preserve=mode,timestamps -- "$source" "$temporary"
  put_in_place "$target"
  wrote[$target]=$new
  written=$((written + 1))
}

# What goes where: the staged files, their targets and areas.
sources=()
targets=()
areas=()
collect() {
  local from=$1 to=$2 area=$3 file
  while IFS= read -r -d '' file; do
    sources+=("$file")
    targets+=("$to/${file#"$from"/}")
    areas+=("$area")
  done < <(find "$from" -type f -print0 | sort -z)
}
collect "$stage/lib/vst3" "$vst3" plugin
collect "$stage/lib/vst" "$vst" plugin
collect "$stage/bin" "$bin" plugin
collect "$stage/share" "$data" data
# The sources, and the data files among the targets and the earlier run's
# files (those below the plug-in folders and the programs are compared
# byte for byte, or replaced or removed whatever they hold).
data_paths=()
for i in "${!targets[@]}"; do
  [ "${areas[$i]}" = data ] && data_paths+=("${targets[$i]}")
done
for path in "${!installed[@]}"; do
  case $path in
    "$vst3"/* | "$vst"/* | "$bin"/*) ;;
    *) data_paths+=("$path") ;;
  esac
done
hash_files "${sources[@]}" "${data_paths[@]}"
for i in "${!sources[@]}"; do
  install_file "${sources[$i]}" "${targets[$i]}" "${areas[$i]}"
done
# used[dir]: the folders this installation has files or empty folders in.
declare -A used=()
note_used() {
  local dir=$1
  while [ -n "$dir" ] && [ -z "${used[$dir]:-}" ]; do
    used[$dir]=1
    dir=${dir%/*}
  done
}
for target in "${targets[@]}"; do note_used "${target%/*}"; done
# The empty folders (the editor's Images folder, in the data and in the
# data the plug-ins carry) too: the editor would make them itself, and
# --uninstall would then leave them.
empty_dirs() {
  local from=$1 to=$2 folder
  while IFS= read -r -d '' folder; do
    make_dirs "$to/${folder#"$from"/}"
    note_used "$to/${folder#"$from"/}"
  done < <(find "$from" -mindepth 1 -type d -empty -print0 | sort -z)
}
empty_dirs "$stage/lib/vst3" "$vst3"
empty_dirs "$stage/lib/vst" "$vst"
empty_dirs "$stage/share" "$data"

# Files an earlier run installed that this one no longer does: a library
# the plug-ins stopped needing, or the libraries of the VST 2.4 plug-in in
# the visible ~/.vst/Pulsemire.libs/ of the layout before, which hosts
# searching ~/.vst took for plug-ins. Those below the plug-in folders and
# the programs are the product's and go, as they would be replaced; data
# files go when unchanged. Then the earlier run's folders that this one
# no longer uses go when empty.
for path in "${!installed[@]}"; do
  [ -n "${wrote[$path]:-}${kept_here[$path]:-}" ] && continue
  # What stands there now and is no file (a FIFO, a folder) was put there
  # by someone else after that run: it stays.
  if [ -e "$path" ] && [ ! -L "$path" ] && [ ! -f "$path" ]; then
    say "kept your $(show "$path") ($(kind "$path"), not removed)"
    continue
  fi
  case $path in
    "$vst3"/* | "$vst"/* | "$bin"/*) rm -f -- "$path" ;;
    *) if [ "${hash[$path]:-}" = "${installed[$path]}" ]; then rm -f -- "$path"; fi ;;
  esac
done
unused=()
for dir in "${old_dirs[@]}"; do
  [ -n "${used[$dir]:-}" ] || unused+=("$dir")
done
remove_empty_dirs "${unused[@]}"

make_dirs "${manifest%/*}"
new_temporary "$manifest"
{
  for path in "${!wrote[@]}"; do printf 'f\t%s\t%s\n' "${wrote[$path]}" "$path"; done
  for dir in "${old_dirs[@]}" "${created[@]}"; do
    [ -d "$dir" ] && printf 'd\t-\t%s\n' "$dir"
  done
} | sort -u >"$temporary"
if cmp -s -- "$temporary" "$manifest"; then
  rm -f -- "$temporary"
  temporary=
else
  put_in_place "$manifest"
fi

[ "$not_installed" = 0 ] ||
  die "$not_installed plug-in or program files not installed (named above): remove what stands in their place, then run again"

say "installed $(show "$vst3/Pulsemire.vst3"), $(show "$vst/Pulsemire.so") with $(show "$vst/.Pulsemire.libs") and $(show "$vst/Pulsemire.resources"), the programs ${programs[*]} in $(show "$bin"), and the data in $(show "$data") ($written files written, ${#wrote[@]} in all, $kept of yours kept)"
# Debian's ~/.profile puts ~/.local/bin on PATH at login when it exists.
case ":${PATH:-}:" in
  *":$bin:"*) ;;
  *) say "$(show "$bin") is not on your PATH yet: log in again (Debian's ~/.profile adds it), or run: export PATH=\"\$HOME/.local/bin:\$PATH\"" ;;
esac
say "to remove: bash tools/install-user.sh --uninstall"
