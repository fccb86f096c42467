// Small file operations shared by the preset layers, the engine and the
// soundset receiver: copying trees, moving across file systems, naming
// permission bits, splitting paths, moving items to the trash and showing
// them in the file manager, and hidden work folders (ZT_WorkFolder.h).
// Finder-order listing lives with the engine
// (ZentrixFrame/Files/ZT_FinderOrder.h); owner-permission repair with the
// folder locator.
//
// Every failure of a copy, move or trash is a false result.
//
// Thread contract: no shared state, any thread; revealInFinder on the main
// thread.
#pragma once

#include "ZT_Files/ZT_WorkFolder.h"

#include <boost/filesystem/path.hpp>
#include <string>
#include <utility>

// Copies one regular file (links followed) into the new file `to`, which
// must not exist, with the project's own copy: across file systems too
// (Boost 1.74's copy_file gives up there with EXDEV and leaves an empty
// file), and a copy that fails half way is removed again. Throws
// boost::filesystem::filesystem_error ("copy_file") on failure.
void copyNewFile(const boost::filesystem::path& from, const boost::filesystem::path& to);

// Copies a file, or a folder with everything below it, to `destination`,
// which must not exist yet (not even as a dangling link). Links inside the
// tree are followed (a link to a folder becomes a folder). The whole source
// tree is read before anything is written; nothing is overwritten. Failures
// are logged ("Could not copy {} to {} - {}.") and give false; what was
// written so far stays.
bool copyRecursively(const boost::filesystem::path& source,
                     const boost::filesystem::path& destination);

// Renames `source` to `destination`; across file systems copies
// (copyRecursively) and then removes the source. Never replaces an existing
// destination, on one file system or across two. False on any failure, also
// when the source could not be removed after the copy (both then exist).
// Writes no log line.
bool moveFile(const boost::filesystem::path& source, const boost::filesystem::path& destination);

// The names of the set permission bits, each followed by a blank
// ("owner_all group_read others_read "); "no_perms" for 0,
// "perms_not_known" for 0xffff.
std::string permissionsToText(unsigned bits);

// (first element, the rest as a relative path), a trailing "/" dropped:
// Local/Bank/Preset.vpt gives (Local, Bank/Preset.vpt); /Users/x gives
// (/, Users/x).
std::pair<boost::filesystem::path, boost::filesystem::path> splitFirstPathComponent(
    const boost::filesystem::path& path);

// Moves a file or folder to the user's trash after the freedesktop.org Trash
// specification: on the home file system into $XDG_DATA_HOME/Trash, on
// another into $topdir/.Trash/$uid or $topdir/.Trash-$uid, with an info file
// holding the original path and the deletion time. Never copies across file
// systems. False after one log line when the item could not be trashed.
bool moveItemToTrash(const boost::filesystem::path& path);

// Shows the item in the desktop's file manager: a file, or any item with
// `selectItem`, is shown selected in its folder through the freedesktop
// FileManager1 ShowItems call (gdbus) when the session bus has such a file
// manager, else its parent folder is opened (xdg-open); a folder with
// `selectItem` false is opened itself; a missing item opens its parent when
// that exists; otherwise nothing happens. Programs are started with an
// argument vector, never a shell. Whether a window appeared is not known.
// Waits for two short questions to the session bus (about 10 ms). Throws
// boost::filesystem::filesystem_error when a status cannot be read.
void revealInFinder(const boost::filesystem::path& path, bool selectItem);
