#include "ZT_Files/ZT_WorkFolder.h"

#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

// The last words of the stems that work folders are made with.
constexpr const char* kWorkFolderJobs[] = {"unpacking", "packing", "replacing", "pulsemire-pack"};

bool workFolderDigits(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The pid in a work folder's name; 0 when it is no such name.
long workFolderPid(const std::string& name) {
    if (name.size() < 10 || name[0] != '.') return 0;
    // mkdtemp's six letters or digits at the end.
    const size_t lastDash = name.size() - 7;
    if (name[lastDash] != '-') return 0;
    for (size_t i = lastDash + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return 0;
    const size_t pidDash = name.rfind('-', lastDash - 1);
    if (pidDash == std::string::npos || pidDash == 0) return 0;
    const std::string pid = name.substr(pidDash + 1, lastDash - pidDash - 1);
    if (!workFolderDigits(pid)) return 0;
    const std::string stem = name.substr(0, pidDash);
    const std::string job = stem.substr(stem.rfind('.') + 1);
    for (const char* known : kWorkFolderJobs)
        if (job == known) return std::atol(pid.c_str());
    return 0;
}

void workFolderLog(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

}  // namespace

ZT_WorkFolder::ZT_WorkFolder(const fs::path& parent, const std::string& stem)
    : m_parent(parent.empty() ? fs::path(".") : parent) {
    removeLeftovers(m_parent);
    std::string pattern =
        (m_parent / (stem + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_errno = errno;
        return;
    }
    m_path = pattern;
    // Held for the folder's whole life: while it is, no other process takes
    // the folder for a leftover.
    m_lock = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (m_lock >= 0) ::flock(m_lock, LOCK_EX | LOCK_NB);
}

ZT_WorkFolder::~ZT_WorkFolder() {
    if (!m_path.empty()) {
        boost::system::error_code ec;
        fs::remove_all(m_path, ec);
        if (ec)
            workFolderLog(fmt::format("ERROR: could not remove the work folder '{}' - {}",
                                      m_path.string(), ec.message()));
    }
    if (m_lock >= 0) ::close(m_lock);
}

void ZT_WorkFolder::release() {
    m_path.clear();
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
}

bool ZT_WorkFolder::isWorkFolderName(const std::string& name) {
    return workFolderPid(name) != 0;
}

bool ZT_WorkFolder::isInsideWorkFolder(const fs::path& path) {
    for (const fs::path& element : path)
        if (isWorkFolderName(element.string())) return true;
    return false;
}

int ZT_WorkFolder::removeLeftovers(const fs::path& folder) {
    int removed = 0;
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = workFolderPid(it->path().filename().string());
        if (pid == 0) continue;
        boost::system::error_code statusError;
        if (!fs::is_directory(it->symlink_status(statusError)) || statusError) continue;
        // Its process runs (this one included): a job at work, not a leftover.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            boost::system::error_code removeError;
            fs::remove_all(it->path(), removeError);
            if (removeError) {
                workFolderLog(
                    fmt::format("ERROR: could not remove the left-over work folder '{}' - {}",
                                it->path().string(), removeError.message()));
            } else {
                workFolderLog(
                    fmt::format("NOTE: removed the work folder '{}' that an interrupted job left",
                                it->path().string()));
                ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}
