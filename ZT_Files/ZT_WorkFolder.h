// Hidden work folders: jobs build a result in one (on the same file system
// as its destination) and rename the result into place only when it is
// complete, so a failure or a crash never leaves half a result at the
// destination.
//
// A work folder is made, filled, moved and removed relative to descriptors
// it holds: of the folder it was made in (reached by the one path walk,
// ZentrixFrame/Files/ZT_WritePlace.h, or handed over by a caller that
// walked to it) and of itself. A link on the way to it, or a folder's name,
// that changes while the job works changes nothing: what was made in the
// folder looked at is renamed within that folder, never by path text that
// could now lead somewhere else. A library that opens files only by name
// (libzip) is given heldPath(), which the kernel resolves through the
// folder's own descriptor (/proc/self/fd/N/...).
//
// A job killed half way (kill -9, a host that crashes) leaves its work
// folder behind. Such leftovers are removed by the next work folder made in
// the same folder, and the preset scan never walks into a work folder, so
// their content is never taken for presets. A work folder's name says what
// made it: "." + the name of what it is made for + "." + a job word +
// "-<pid>-XXXXXX", the job word being "unpacking", "packing",
// "replacing" or "shot" (".<job>-<pid>-XXXXXX" when it is made for no
// name). A name
// too long for the folder's file system is shortened as the temporary
// files' names are (ZT_STD::hiddenNameStem: its beginning, "~" and a hash
// of the whole), so the job word and the pid stay where the sweep reads
// them. A folder of that form is a leftover when its process no longer
// runs and nobody holds the lock its maker keeps on it for its whole life
// (a process on another machine that shares the folder still holds it).
//
// Thread contract: a work folder belongs to one thread; removeLeftovers and
// the name tests may run on any thread.
#pragma once

#include <boost/filesystem/path.hpp>
#include <string>
#include <sys/stat.h>

class ZT_WorkFolder {
public:
    // Made (mode 0700) in the folder `parent` refers to (a descriptor; an
    // O_PATH one will do, and the object keeps a copy of its own), which
    // messages show as `shownParent` (empty: the working folder), for the
    // name `forName` (may be empty) and the job word `job`. Leftovers in
    // that folder are removed first.
    ZT_WorkFolder(int parent, const std::string& shownParent, const std::string& forName,
                  const std::string& job);
    // The same in the folder `parent` (the working folder when empty),
    // reached by the one path walk.
    ZT_WorkFolder(const boost::filesystem::path& parent, const std::string& forName,
                  const std::string& job);
    // Removes the folder with everything in it, unless it was moved into
    // place or released. It is emptied through its own descriptor: a folder
    // or a link put at its name meanwhile is neither emptied nor followed,
    // and stays (as in the sweep of leftovers).
    ~ZT_WorkFolder();
    ZT_WorkFolder(const ZT_WorkFolder&) = delete;
    ZT_WorkFolder& operator=(const ZT_WorkFolder&) = delete;

    // The folder as messages show it (its parent as given and its name);
    // empty when it could not be made, errorNumber() then says why.
    const boost::filesystem::path& path() const { return m_path; }
    int errorNumber() const { return m_errno; }
    // The folder's parent as messages show it (never empty).
    const boost::filesystem::path& parent() const { return m_parent; }
    // The folder, open (O_DIRECTORY) and locked; -1 when not made.
    int descriptor() const { return m_fd; }
    // Its name in its parent.
    const std::string& name() const { return m_name; }
    // A path of `item` in the folder that the kernel resolves through the
    // folder's descriptor, for a library that takes only a path.
    std::string heldPath(const std::string& item) const;

    // Renames the folder itself to `name` in the folder `folder` (a
    // descriptor), never replacing what is there; it is then the result and
    // no longer removed. 0, or the error number.
    int moveTo(int folder, const std::string& name);
    // Renames `item` of the folder to `name` in `folder`, never replacing.
    // 0, or the error number.
    int moveItemTo(const std::string& item, int folder, const std::string& name) const;
    // The folder itself became the result some other way: it is no longer
    // removed.
    void release();

    // A file name of the form above (not: whether that folder is a
    // leftover).
    static bool isWorkFolderName(const std::string& name);
    // Some element of `path` is such a name.
    static bool isInsideWorkFolder(const boost::filesystem::path& path);
    // Removes the leftovers directly in the folder `folder` (a descriptor),
    // which messages show as `shownFolder`; how many were removed.
    static int removeLeftovers(int folder, const std::string& shownFolder);

    // A test's hook, null otherwise: called when a work folder (this one, or
    // a leftover) was found still at its name and is about to be removed,
    // so that a test can put something else at the name in that moment.
    static inline void (*beforeRemovalForTesting)() = nullptr;

private:
    void make(int parent, const std::string& forName, const std::string& job);

    boost::filesystem::path m_parent;
    boost::filesystem::path m_path;
    std::string m_name;
    int m_errno = 0;
    int m_parentFd = -1;  // the folder it was made in
    int m_fd = -1;        // the folder, open and locked
    struct stat m_made {};
};
