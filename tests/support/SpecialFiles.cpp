/*
 * Makes the device node and the FIFO that tests hand to file writers, and tells whether a path is
 * still one of them. The checks use lstat, so a link put in their place does not pass. A
 * FifoReader opens its FIFO and starts a thread that gathers bytes under a mutex until the writer
 * closes. received() waits for that close, and the destructor ends the thread through a second
 * pipe.
 */
#include "tests/support/SpecialFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace ZT_Test {

namespace {

const dev_t kNullDeviceNumbers = makedev(1, 3);

}  // namespace

std::string makeNullDevice(const boost::filesystem::path& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, kNullDeviceNumbers) == 0) return {};
    return "cannot make a device node (" + std::string(std::strerror(errno)) +
           "): only the superuser may, as CI runs";
}

bool isNullDevice(const boost::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == kNullDeviceNumbers;
}

bool deviceOpensForWriting(const boost::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool isFifo(const boost::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

FifoReader::FifoReader(const boost::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
    // Without O_NONBLOCK the open would wait for the writer; a FIFO opened
    // so reports a hang-up only after a writer has come and gone.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || ::pipe2(m_stop, O_CLOEXEC) != 0)
        throw std::runtime_error("open " + path.string() + ": " + std::strerror(errno));
    m_thread = std::thread([this] { readUntilClosed(); });
}

FifoReader::~FifoReader() {
    const char stop = 0;
    // The byte wakes the poll in readUntilClosed even when no writer ever came. Both ends of the
    // pipe are still open, so the write also works after the thread has ended by itself.
    while (::write(m_stop[1], &stop, 1) < 0 && errno == EINTR) {
    }
    // Joined before the descriptors close, as the thread may still be polling or reading them.
    m_thread.join();
    ::close(m_fd);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

void FifoReader::readUntilClosed() {
    for (;;) {
        pollfd ready[2] = {{m_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop is looked at first, so bytes still in the FIFO at destruction stay unread.
        if (ready[1].revents != 0) return;
        if (ready[0].revents == 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0) continue;  // EAGAIN: woken for nothing
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n == 0) {
            // The hang-up after the writer's close, with everything read.
            m_closed = true;
            m_changed.notify_all();
            return;
        }
        m_bytes.append(chunk, size_t(n));
    }
}

std::optional<std::string> FifoReader::received(double seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns at once when the writer has already gone; bytes that came without a close still end
    // in a timeout.
    if (!m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_closed; }))
        return std::nullopt;
    return m_bytes;
}

}  // namespace ZT_Test
