#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetConfig.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <fmt/format.h>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive::ZIP {

using detail::logf;

namespace {
// The first read is sized from the directory up to this much; beyond it the
// buffer grows only as bytes arrive, so a directory that lies about a size
// costs no more memory than the member really holds.
constexpr std::uint64_t kTrustedInitialBytes = 16u << 20;
constexpr std::uint64_t kReadChunk = 1u << 20;

struct ScopedError {
    zip_error_t error;
    ScopedError() { zip_error_init(&error); }
    ~ScopedError() { zip_error_fini(&error); }
};

std::uint64_t littleEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// An empty name holds none (and may have no bytes at all to point to:
// memchr must not be given a null pointer, even for no bytes).
bool holdsNul(const std::uint8_t* p, std::size_t length) {
    return length > 0 && std::memchr(p, 0, length) != nullptr;
}

// The stored names, by member number (directory order), of the members
// whose name holds a NUL byte: in the name field itself, or in the Unicode
// path extra field (0x7075) that libzip prefers to it. libzip turns each NUL of a name into
// a blank, so "Sounds/<NUL>.vpt" would reach us as "Sounds/ .vpt": the name
// as stored is read here from the central directory. No value when the
// directory cannot be found or read this way (libzip read it, so the
// archive then is of a form this reading does not know).
std::optional<std::map<std::uint64_t, std::string>> membersNamedWithNul(const fs::path& path) {
    ZT_FileView::OpenFile file(path.string());
    if (!file.ok() || file.size() < 22) return std::nullopt;
    // The end record: 22 bytes and a comment of at most 65,535.
    const std::uint64_t tail = std::min<std::uint64_t>(file.size(), 22 + 65535);
    std::vector<std::uint8_t> end(static_cast<std::size_t>(tail));
    if (file.readAt(file.size() - tail, end.data(), tail) != std::int64_t(tail))
        return std::nullopt;
    std::size_t at = end.size() - 22;
    while (littleEndian(&end[at], 4) != 0x06054b50) {
        if (at == 0) return std::nullopt;
        --at;
    }
    std::uint64_t count = littleEndian(&end[at + 10], 2);
    std::uint64_t size = littleEndian(&end[at + 12], 4);
    std::uint64_t offset = littleEndian(&end[at + 16], 4);
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        // ZIP64: the locator stands right before the end record.
        const std::uint64_t endAt = file.size() - tail + at;
        std::uint8_t locator[20], record[56];
        if (endAt < 20 || file.readAt(endAt - 20, locator, 20) != 20 ||
            littleEndian(locator, 4) != 0x07064b50 ||
            file.readAt(littleEndian(locator + 8, 8), record, 56) != 56 ||
            littleEndian(record, 4) != 0x06064b50)
            return std::nullopt;
        count = littleEndian(record + 32, 8);
        size = littleEndian(record + 40, 8);
        offset = littleEndian(record + 48, 8);
    }
    // Read in pieces: the directory's size is the archive's word, not a
    // size to trust with one allocation.
    std::map<std::uint64_t, std::string> named;
    std::vector<std::uint8_t> header(46), rest;
    std::uint64_t place = offset;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (place + 46 > offset + size || file.readAt(place, header.data(), 46) != 46 ||
            littleEndian(header.data(), 4) != 0x02014b50)
            return std::nullopt;
        const std::uint64_t nameLength = littleEndian(&header[28], 2);
        const std::uint64_t extraLength = littleEndian(&header[30], 2);
        const std::uint64_t commentLength = littleEndian(&header[32], 2);
        rest.resize(static_cast<std::size_t>(nameLength + extraLength));
        if (file.readAt(place + 46, rest.data(), rest.size()) != std::int64_t(rest.size()))
            return std::nullopt;
        const auto text = [&](std::uint64_t from, std::uint64_t length) {
            return std::string(reinterpret_cast<const char*>(&rest[from]), length);
        };
        if (holdsNul(rest.data(), static_cast<std::size_t>(nameLength)))
            named[i] = text(0, nameLength);
        for (std::uint64_t e = nameLength; e + 4 <= rest.size();) {
            const std::uint64_t id = littleEndian(&rest[e], 2);
            const std::uint64_t length = littleEndian(&rest[e + 2], 2);
            if (e + 4 + length > rest.size()) break;
            // Unicode path: a version byte, the CRC of the plain name, the name.
            if (id == 0x7075 && length > 5 && holdsNul(&rest[e + 9], length - 5))
                named[i] = text(e + 9, length - 5);
            e += 4 + length;
        }
        place += 46 + nameLength + extraLength + commentLength;
    }
    return named;
}
}  // namespace

std::string errorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string errorText(int zipErrorCode) {
    ScopedError e;
    zip_error_init_with_code(&e.error, zipErrorCode);
    return errorText(&e.error);
}

zip_t* openArchive(const fs::path& path, int flags) {
    ScopedError e;
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &e.error);
    if (!source) {
        logf("ERROR: Could not open archive-file {} - {}", path.string(), errorText(&e.error));
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, flags, &e.error);
    if (!archive) {
        logf("ERROR: Could not open archive {} - {}", path.string(), errorText(&e.error));
        zip_source_free(source);
        return nullptr;
    }
    return archive;
}

bool closeArchive(zip_t*& archive, const fs::path& path) {
    if (zip_close(archive) != 0) {
        logf("ERROR: Can't close zip archive `{}'", path.string());
        return false;
    }
    archive = nullptr;
    return true;
}

Reader::~Reader() {
    if (m_archive && !close()) zip_discard(m_archive);
}

bool Reader::load(const fs::path& packagePath, RootPathType, const EntryFilter& filter) {
    m_archive = openArchive(packagePath, 0);
    if (!m_archive) return false;
    m_path = packagePath;

    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    const std::optional<std::map<std::uint64_t, std::string>> withNul =
        membersNamedWithNul(packagePath);
    if (!withNul)
        logf("WARNING: the member names of archive {} are taken as libzip gives them.",
             packagePath.string());
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
            continue;
        if (filter && filter(fs::path(st.name))) continue;
        Entry entry;
        entry.path = st.name;
        // A NUL that libzip made a blank is put back, so that the name is
        // judged (and refused) as it was stored.
        if (withNul) {
            if (const auto stored = withNul->find(static_cast<std::uint64_t>(i));
                stored != withNul->end())
                entry.path = stored->second;
        }
        std::replace(entry.path.begin(), entry.path.end(), '\\', '/');
        if (st.size == 0 && !entry.path.empty() && entry.path.back() == '/') {
            entry.path.pop_back();
            entry.isFolder = true;
        }
        entry.size = st.size;
        entry.compressedSize = st.comp_size;
        entry.crc32 = st.crc;
        entry.hasCrc = true;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_archive, static_cast<zip_uint64_t>(i), 0, &system,
                                             &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            entry.isLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        m_entries.push_back(std::move(entry));
        m_memberIndex.push_back(static_cast<zip_uint64_t>(i));
    }
    loadConfig(*this);
    return true;
}

bool Reader::close() {
    if (!m_archive || !closeArchive(m_archive, m_path)) return false;
    m_path.clear();
    return true;
}

std::optional<Buffer> Reader::loadEntry(const fs::path& entryPath) {
    const Entry* entry = findEntry(entryPath);
    if (!entry || !m_archive) return std::nullopt;
    const std::string name = entryPath.string();
    const std::string archive = m_path.string();
    const std::uint64_t size = entry->size;
    if (size > m_entryByteLimit) {
        logf(
            "ERROR: while loading file {} in zip archive `{}'. Its size of {} bytes is above "
            "the limit of {} bytes.",
            name, archive, size, m_entryByteLimit);
        return std::nullopt;
    }

    const auto place = static_cast<size_t>(entry - m_entries.data());
    zip_file_t* member = zip_fopen_index(m_archive, m_memberIndex[place], 0);
    if (!member) {
        logf("ERROR: Can't open file {} in zip archive `{}'", name, archive);
        return std::nullopt;
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(std::min(size, kTrustedInitialBytes)));
    std::uint64_t total = 0;
    bool failed = false;
    while (total < size) {
        const std::uint64_t want = std::min(size - total, kReadChunk);
        bytes.resize(static_cast<size_t>(total + want));
        const zip_int64_t n = zip_fread(member, bytes.data() + total, want);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
    }
    if (!failed && total == size) {
        // One more byte: a member that inflates beyond its declared size is
        // refused, and reaching the end lets libzip check its own CRC.
        std::uint8_t extra;
        const zip_int64_t n = zip_fread(member, &extra, 1);
        if (n < 0) failed = true;
        if (n > 0) total += static_cast<std::uint64_t>(n);
    }
    const std::string readError = failed ? zip_file_strerror(member) : std::string();
    const int closeError = zip_fclose(member);

    if (failed && total == 0) {
        logf(
            "ERROR: while loading file {} in zip archive `{}'. Decompressed lenght is {} but "
            "expected {}.",
            name, archive, -1, size);
        return std::nullopt;
    }
    if (total != size) {
        logf(
            "ERROR: while loading file {} in zip archive `{}'. Decompressed lenght is {} but "
            "expected {}.",
            name, archive, total, size);
        return std::nullopt;
    }
    if (failed || closeError != 0) {
        logf("ERROR: while closing file {} in zip archive `{}': {}.", name, archive,
             failed ? readError : errorText(closeError));
        return std::nullopt;
    }
    const std::uint32_t crc = detail::crc32Of(bytes.data(), total);
    if (crc != entry->crc32) {
        logf(
            "ERROR: while loading file {} in zip archive `{}'. CRC-32 is {:08x} but expected "
            "{:08x}.",
            name, archive, crc, entry->crc32);
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(total));
    return Buffer(new ZT_FileView::Buffered::Impl(std::move(bytes)));
}

}  // namespace ZT_FileArchive::ZIP
