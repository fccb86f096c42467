// A ZIP file read as a package through libzip. The entry list comes from
// the archive's directory; an entry is read by decompressing it into a
// buffer of its own.
//
// The directory comes from anywhere, so nothing in it is trusted for
// safety: a member larger than the entry limit is refused before anything
// is read, the buffer grows with the bytes that really arrive (never sized
// from the directory alone), a member that inflates to more or fewer bytes
// than its directory says is refused, and every member's CRC-32 is checked
// with zlib. A refused member reads as no value, so nothing of it is
// written anywhere.
//
// Thread contract: as every reader (ZT_ArchiveReader.h); libzip handles are
// not shared.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"

#include <zip.h>

namespace ZT_FileArchive::ZIP {

// Opens a ZIP file in two steps so that each failure has its own line:
// "ERROR: Could not open archive-file {} - {}" (the file source) or
// "ERROR: Could not open archive {} - {}" (the archive). Null after either.
zip_t* openArchive(const boost::filesystem::path& path, int flags);

// Commits and closes `archive` (null afterwards). On failure logs
// "ERROR: Can't close zip archive `{}'" with `path` and keeps it open.
bool closeArchive(zip_t*& archive, const boost::filesystem::path& path);

// The text libzip gives for an error ("No such file", "CRC error", ...).
std::string errorText(zip_error_t* error);
std::string errorText(int zipErrorCode);

class Reader final : public ZT_FileArchive::Reader {
public:
    Reader() = default;
    ~Reader() override;

    // Opens the archive (flags 0) and lists its members; the root type is
    // ignored. False when the file cannot be opened (logged).
    bool load(const boost::filesystem::path& packagePath, RootPathType rootType = 0,
              const EntryFilter& filter = {}) override;
    // False when no archive is open or libzip could not close it (logged:
    // "ERROR: Can't close zip archive `{}'"; the archive then stays open).
    bool close() override;
    // No value when the entry is unknown (silently), the archive is closed,
    // or the member cannot be read whole and intact (logged).
    std::optional<Buffer> loadEntry(const boost::filesystem::path& entryPath) override;

private:
    zip_t* m_archive = nullptr;
    std::vector<zip_uint64_t> m_memberIndex;  // parallel to m_entries
};

}  // namespace ZT_FileArchive::ZIP
