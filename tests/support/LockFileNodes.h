// Lock files that nobody can hold, for the tests of every lock the program
// takes: something other than a regular file put at a lock's name (a
// folder, a FIFO, a link to nowhere, a link to another file), and whether
// it is still there as it was put after a program met it. And a watch on a
// lock file that counts how often any process opens it, so that a test sees
// a program come back to a lock another process holds, without timing it.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>
#include <string>

namespace ZT_Test {

enum class LockNode { kFolder, kFifo, kDanglingLink, kLinkToFile };
inline constexpr LockNode kLockNodes[] = {LockNode::kFolder, LockNode::kFifo,
                                          LockNode::kDanglingLink, LockNode::kLinkToFile};

// How a row names the node ("a folder", "a FIFO", "a link to nowhere", "a
// link to a file").
const char* lockNodeRow(LockNode node);
// How the program's refusal names it: "a folder", "a FIFO", "a link".
const char* lockNodeKind(LockNode node);

// What placeLockNode put at a path, to be checked afterwards.
struct PlacedLockNode {
    boost::filesystem::path path;
    LockNode node = LockNode::kFolder;
    boost::filesystem::path target;  // a link's target
    // "'<path>' is <kind>, not a regular file": the refusal's words.
    std::string refusal() const;
};

// Puts the node at `path` (its folder made first): a folder 0755, a FIFO
// 0600, a link to a missing file beside it, or a link to a file beside it
// holding "keep" with the bits 0600.
PlacedLockNode placeLockNode(const boost::filesystem::path& path, LockNode node);
// Whether the node is still there with its type and bits, a link with its
// target, the file a link leads to with its content and bits.
::testing::AssertionResult lockNodeKept(const PlacedLockNode& placed);

// Counts the opens of one file by any process (inotify), from its
// construction on.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const boost::filesystem::path& file);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;
    // Until `count` opens were seen; false when `guardSeconds` passed
    // first (a guard, not a pause).
    bool waitForOpens(int count, double guardSeconds = 60.0);

private:
    int m_fd = -1;
    int m_seen = 0;
};

}  // namespace ZT_Test
