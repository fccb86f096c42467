#include "tests/support/LockFileNodes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <fstream>
#include <iterator>

namespace fs = boost::filesystem;

namespace ZT_Test {

namespace {

unsigned lockNodeBits(const fs::path& path, unsigned& type) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return type = 0;
    type = st.st_mode & S_IFMT;
    return st.st_mode & 07777;
}

std::string lockNodeText(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

const char* lockNodeRow(LockNode node) {
    switch (node) {
        case LockNode::kFolder:
            return "a folder";
        case LockNode::kFifo:
            return "a FIFO";
        case LockNode::kDanglingLink:
            return "a link to nowhere";
        case LockNode::kLinkToFile:
            return "a link to a file";
    }
    return "";
}

const char* lockNodeKind(LockNode node) {
    switch (node) {
        case LockNode::kFolder:
            return "a folder";
        case LockNode::kFifo:
            return "a FIFO";
        default:
            return "a link";
    }
}

std::string PlacedLockNode::refusal() const {
    return "'" + path.string() + "' is " + lockNodeKind(node) + ", not a regular file";
}

PlacedLockNode placeLockNode(const fs::path& path, LockNode node) {
    PlacedLockNode placed;
    placed.path = path;
    placed.node = node;
    fs::create_directories(path.parent_path());
    switch (node) {
        case LockNode::kFolder:
            fs::create_directory(path);
            ::chmod(path.c_str(), 0755);
            break;
        case LockNode::kFifo:
            ::mkfifo(path.c_str(), 0600);
            ::chmod(path.c_str(), 0600);
            break;
        case LockNode::kDanglingLink:
            placed.target = path.parent_path() / (path.filename().string() + ".nowhere");
            fs::create_symlink(placed.target, path);
            break;
        case LockNode::kLinkToFile:
            placed.target = path.parent_path() / (path.filename().string() + ".kept");
            std::ofstream(placed.target.string(), std::ios::binary) << "keep";
            ::chmod(placed.target.c_str(), 0600);
            fs::create_symlink(placed.target, path);
            break;
    }
    return placed;
}

::testing::AssertionResult lockNodeKept(const PlacedLockNode& placed) {
    unsigned type = 0;
    const unsigned bits = lockNodeBits(placed.path, type);
    const auto failure = [&]() {
        return ::testing::AssertionFailure()
               << placed.path << " (" << lockNodeRow(placed.node) << ") ";
    };
    switch (placed.node) {
        case LockNode::kFolder:
            if (type != S_IFDIR || bits != 0755) return failure() << "is no longer a 0755 folder";
            break;
        case LockNode::kFifo:
            if (type != S_IFIFO || bits != 0600) return failure() << "is no longer a 0600 FIFO";
            break;
        case LockNode::kDanglingLink:
        case LockNode::kLinkToFile: {
            boost::system::error_code ec;
            if (type != S_IFLNK || fs::read_symlink(placed.path, ec) != placed.target)
                return failure() << "no longer links to " << placed.target;
            unsigned targetType = 0;
            const unsigned targetBits = lockNodeBits(placed.target, targetType);
            if (placed.node == LockNode::kDanglingLink && targetType != 0)
                return failure() << "now leads to something";
            if (placed.node == LockNode::kLinkToFile &&
                (targetType != S_IFREG || targetBits != 0600 ||
                 lockNodeText(placed.target) != "keep"))
                return failure() << "leads to a file that changed";
            break;
        }
    }
    return ::testing::AssertionSuccess();
}

FileOpenWatch::FileOpenWatch(const fs::path& file) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, file.c_str(), IN_OPEN) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileOpenWatch::~FileOpenWatch() {
    if (m_fd >= 0) ::close(m_fd);
}

bool FileOpenWatch::waitForOpens(int count, double guardSeconds) {
    if (m_fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(guardSeconds));
    alignas(inotify_event) char buffer[4096];
    while (m_seen < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((e->mask & IN_OPEN) != 0) ++m_seen;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return true;
}

}  // namespace ZT_Test
