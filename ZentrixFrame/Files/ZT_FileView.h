// Read-only views of bytes: a whole file mapped into memory, or a block
// produced in memory (a decompressed archive entry), behind one small
// interface (first byte, number of bytes).
//
// Mapping copies nothing whatever the file's size; pages are read on first
// access. The mapping is shared: if another process rewrites the file while
// it is mapped, the bytes change under the reader (and a file cut shorter
// makes reading past its new end fault), so readers that keep bytes for long
// copy them.
//
// Thread contract: a view is read-only for its whole life and may be read
// from several threads at once; its one owner destroys it.
#pragma once

#include <boost/iostreams/device/mapped_file.hpp>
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

namespace FileMap {
class Impl final : public Buffer::Impl {
public:
    // Maps the whole file at `path` (UTF-8) read-only. Null on failure,
    // after logging "ERROR: FileMap::Impl::load {} failed - {}." (or
    // "... - is_open() returned false."). An empty file cannot be mapped and
    // fails too; a path that is no regular file (a folder, a FIFO that would
    // block the open) fails without being opened.
    static std::unique_ptr<Buffer::Impl> load(const std::string& path);

    const std::uint8_t* data() const override;
    std::uint64_t size() const override;

private:
    Impl() = default;
    boost::iostreams::mapped_file_source m_mapping;
};
}  // namespace FileMap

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

}  // namespace ZT_FileView
