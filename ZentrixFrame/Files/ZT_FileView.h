// Read-only views of bytes: a file's bytes read into a buffer of our own,
// or a block produced in memory (a decompressed archive entry), behind one
// small interface (first byte, number of bytes).
//
// Files are read with pread, never mapped. The files belong to the user and
// to other programs: a mapped file that another process cuts short kills
// the reader with SIGBUS on the first page past its new end, and a plug-in
// must not install a SIGBUS handler in its host's process. A file cut while
// it is read only gives fewer bytes. Every read is bounded: the caller
// names the most bytes it will take, so a huge or growing file costs no
// more memory than that.
//
// Thread contract: a view is read-only for its whole life and may be read
// from several threads at once; its one owner destroys it. An OpenFile
// belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZT_FileView {

namespace Buffer {
class Impl {
public:
    virtual ~Impl() = default;
    virtual const std::uint8_t* data() const = 0;
    virtual std::uint64_t size() const = 0;
};
}  // namespace Buffer

namespace Buffered {
// Bytes made in memory, taken over by moving the vector in (no copy).
class Impl final : public Buffer::Impl {
public:
    explicit Impl(std::vector<std::uint8_t>&& storage)
        : m_storage(std::move(storage)), m_data(m_storage.data()), m_size(m_storage.size()) {}

    const std::uint8_t* data() const override { return m_data; }
    std::uint64_t size() const override { return m_size; }

private:
    std::vector<std::uint8_t> m_storage;
    const std::uint8_t* m_data;
    std::uint64_t m_size;
};
}  // namespace Buffered

// One regular file open for reading. Opening never waits (a FIFO is not
// opened for good: anything but a regular file is refused after a
// non-blocking open). With `followLinks` false a link is refused as well.
class OpenFile {
public:
    explicit OpenFile(const std::string& path, bool followLinks = true);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    // Why it could not be opened or read ("No such file or directory",
    // "not a regular file", ...).
    const std::string& error() const { return m_error; }
    // The file's length when it was opened.
    std::uint64_t size() const { return m_size; }

    // Up to `count` bytes from `offset` into `into`: the number read, fewer
    // at the file's end (also an end that came nearer since the open), -1
    // on a read error (error() says which).
    std::int64_t readAt(std::uint64_t offset, void* into, std::uint64_t count);
    // Everything from the start up to `limit` bytes (the file as it is now,
    // not as long as it was at the open); false on a read error.
    bool readAll(std::vector<std::uint8_t>& out, std::uint64_t limit);
    bool readAll(std::string& out, std::uint64_t limit);

private:
    template <class Bytes>
    bool readAllInto(Bytes& out, std::uint64_t limit);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_error;
};

// The whole file at `path` (UTF-8), at most `limit` bytes. Null on failure,
// after logging "ERROR: reading {} failed - {}.": missing, no regular file,
// unreadable, or longer than `limit` when it was opened. An empty file
// gives an empty buffer.
std::unique_ptr<Buffer::Impl> readFile(const std::string& path, std::uint64_t limit);

// The first `limit` bytes of the file at `path` (all of a shorter file), for
// readers that only look at a file's head; null (silently) when it cannot
// be read.
std::unique_ptr<Buffer::Impl> readFileHead(const std::string& path, std::uint64_t limit);

}  // namespace ZT_FileView
