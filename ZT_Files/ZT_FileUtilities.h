// Small file operations shared by the preset layers, the engine and the
// soundset receiver: copying trees, moving across file systems, naming
// permission bits, splitting paths, moving items to the trash and showing
// them in the file manager, hidden work folders. Finder-order listing lives with the engine
// (ZentrixFrame/Files/ZT_FinderOrder.h); owner-permission repair with the
// folder locator.
//
// Every failure of a copy, move or trash is a false result.
//
// Thread contract: no shared state, any thread; revealInFinder on the main
// thread.
#pragma once

#include <boost/filesystem/path.hpp>
#include <string>
#include <utility>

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

// A hidden work folder made with mkdtemp in `parent` (the current folder when
// empty), named `stem` + "-XXXXXX", and removed with everything in it when
// the object goes unless released. Jobs build a result in it (on the same
// file system as its destination) and rename the result into place only
// when it is complete, so a failure or a crash never leaves half a result
// at the destination.
class ZT_WorkFolder {
public:
    ZT_WorkFolder(const boost::filesystem::path& parent, const std::string& stem);
    ~ZT_WorkFolder();
    ZT_WorkFolder(const ZT_WorkFolder&) = delete;
    ZT_WorkFolder& operator=(const ZT_WorkFolder&) = delete;

    // Empty when the folder could not be made; errorNumber() says why.
    const boost::filesystem::path& path() const { return m_path; }
    int errorNumber() const { return m_errno; }
    // The folder's parent as used (never empty).
    const boost::filesystem::path& parent() const { return m_parent; }
    // The folder itself became the result (it was renamed into place): it
    // is no longer removed.
    void release() { m_path.clear(); }

private:
    boost::filesystem::path m_parent;
    boost::filesystem::path m_path;
    int m_errno = 0;
};
