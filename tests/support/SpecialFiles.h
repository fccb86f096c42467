// Files that are no regular files, made in a test's own folder as the
// outputs of the whole-file writers: a device node whose writes vanish and
// a FIFO with a reader.
#pragma once

#include <boost/filesystem/path.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ZT_Test {

// Makes a character device node at `path` with the numbers of /dev/null
// (1:3), so that whatever reaches it vanishes and the machine's own /dev
// stays out of the test. Empty when made, else why not, for GTEST_SKIP
// (only the superuser may make device nodes; CI runs as root).
std::string makeNullDevice(const boost::filesystem::path& path);
// Whether `path` (not followed when it is a link) is still such a node.
bool isNullDevice(const boost::filesystem::path& path);
// Whether the node at `path` opens for writing: not on a file system
// mounted "nodev" (the open fails with EACCES there, even for root).
bool deviceOpensForWriting(const boost::filesystem::path& path);

// Whether `path` (not followed when it is a link) is a FIFO.
bool isFifo(const boost::filesystem::path& path);

// A FIFO made at `path` and read on a thread of its own from the start, so
// that a writer never waits on a full pipe: what one writer sent from its
// open to its close.
class FifoReader {
public:
    explicit FifoReader(const boost::filesystem::path& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Everything the writer sent, once it has closed the FIFO; none when no
    // writer came and went within `seconds` (a guard, not a pause).
    std::optional<std::string> received(double seconds = 30.0);

private:
    void readUntilClosed();
    int m_fd = -1;
    int m_stop[2] = {-1, -1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    std::string m_bytes;
    std::thread m_thread;
};

}  // namespace ZT_Test
