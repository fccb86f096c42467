#include "ZentrixFrame/Files/ZT_FileView.h"

#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_FileView {

namespace {
// Reads grow the buffer by at most this much at a time, so that a file that
// claims a large size at the open but was cut since costs no more memory
// than the bytes that arrive.
constexpr std::uint64_t kReadChunk = std::uint64_t(1) << 20;
}  // namespace

OpenFile::OpenFile(const std::string& path, bool followLinks) {
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    m_fd = ::open(path.c_str(), flags);
    if (m_fd < 0) {
        m_error = errno == ELOOP && !followLinks ? "a link" : std::strerror(errno);
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = "not a regular file";
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = std::uint64_t(st.st_size);
}

OpenFile::~OpenFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::int64_t OpenFile::readAt(std::uint64_t offset, void* into, std::uint64_t count) {
    if (m_fd < 0) return -1;
    auto* out = static_cast<std::uint8_t*>(into);
    std::uint64_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_fd, out + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_error = std::strerror(errno);
            return -1;
        }
        if (n == 0) break;  // the end, perhaps nearer than at the open
        got += std::uint64_t(n);
    }
    return std::int64_t(got);
}

template <class Bytes>
bool OpenFile::readAllInto(Bytes& out, std::uint64_t limit) {
    // The size seen at the open, in chunks; then, for a file that grew
    // since, a probe into a small buffer of our own: a small file's buffer
    // is its size, not a chunk.
    out.clear();
    const std::uint64_t expected = std::min(m_size, limit);
    out.reserve(size_t(std::min(expected, kReadChunk)));
    std::uint64_t got = 0;
    while (got < expected) {
        const std::uint64_t want = std::min(expected - got, kReadChunk);
        out.resize(size_t(got + want));
        const std::int64_t n = readAt(got, out.data() + got, want);
        if (n < 0) {
            out.clear();
            return false;
        }
        got += std::uint64_t(n);
        if (std::uint64_t(n) < want) {
            out.resize(size_t(got));  // cut since the open
            return true;
        }
    }
    std::uint8_t probe[4096];
    while (got < limit) {
        const std::uint64_t want = std::min<std::uint64_t>(limit - got, sizeof probe);
        const std::int64_t n = readAt(got, probe, want);
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), probe, probe + n);
        got += std::uint64_t(n);
    }
    return true;
}

bool OpenFile::readAll(std::vector<std::uint8_t>& out, std::uint64_t limit) {
    return readAllInto(out, limit);
}

bool OpenFile::readAll(std::string& out, std::uint64_t limit) {
    return readAllInto(out, limit);
}

std::unique_ptr<Buffer::Impl> readFile(const std::string& path, std::uint64_t limit) {
    const auto failed = [&](const std::string& why) {
        ZT_STD::printv("%s", fmt::format("ERROR: reading {} failed - {}.", path, why).c_str());
        return nullptr;
    };
    OpenFile file(path);
    if (!file.ok()) return failed(file.error());
    if (file.size() > limit)
        return failed(fmt::format("{} bytes, more than the {} it may have", file.size(), limit));
    std::vector<std::uint8_t> bytes;
    if (!file.readAll(bytes, limit)) return failed(file.error());
    return std::make_unique<Buffered::Impl>(std::move(bytes));
}

std::unique_ptr<Buffer::Impl> readFileHead(const std::string& path, std::uint64_t limit) {
    OpenFile file(path);
    std::vector<std::uint8_t> bytes;
    if (!file.ok() || !file.readAll(bytes, limit)) return nullptr;
    return std::make_unique<Buffered::Impl>(std::move(bytes));
}

}  // namespace ZT_FileView
