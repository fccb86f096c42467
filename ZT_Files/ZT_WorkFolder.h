// Hidden work folders: jobs build a result in one (on the same file system
// as its destination) and rename the result into place only when it is
// complete, so a failure or a crash never leaves half a result at the
// destination.
//
// A job killed half way (kill -9, a host that crashes) leaves its work
// folder behind. Such leftovers are removed by the next work folder made in
// the same folder, and the preset scan never walks into a work folder, so
// their content is never taken for presets. A work folder's name says what
// made it: "<stem>-<pid>-XXXXXX", the stem hidden and ending in a job word
// ".unpacking", ".packing", ".replacing" or ".pulsemire-pack". A folder of
// that form is a leftover when its process no longer runs and nobody holds
// the lock its maker keeps on it for its whole life (a process on another
// machine that shares the folder still holds it).
//
// Thread contract: a work folder belongs to one thread; removeLeftovers and
// the name tests may run on any thread.
#pragma once

#include <boost/filesystem/path.hpp>
#include <string>

class ZT_WorkFolder {
public:
    // Made with mkdtemp in `parent` (the current folder when empty), named
    // `stem` + "-<pid>-XXXXXX"; `stem` is hidden and ends in one of the job
    // words. Leftovers in `parent` are removed first.
    ZT_WorkFolder(const boost::filesystem::path& parent, const std::string& stem);
    // Removes the folder with everything in it, unless released.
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
    void release();

    // A file name of the form above (not: whether that folder is a
    // leftover).
    static bool isWorkFolderName(const std::string& name);
    // Some element of `path` is such a name.
    static bool isInsideWorkFolder(const boost::filesystem::path& path);
    // Removes the leftovers directly in `folder`; how many were removed.
    static int removeLeftovers(const boost::filesystem::path& folder);

private:
    boost::filesystem::path m_parent;
    boost::filesystem::path m_path;
    int m_errno = 0;
    int m_lock = -1;  // the folder, open and locked
};
