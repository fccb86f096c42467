#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetConfig.h"

#include <algorithm>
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
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
            continue;
        if (filter && filter(fs::path(st.name))) continue;
        Entry entry;
        entry.path = st.name;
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
