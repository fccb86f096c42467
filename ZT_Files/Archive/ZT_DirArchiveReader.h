// A folder read as a package. load walks the tree once and records every
// file with its size and a CRC-32 taken over a memory map of the file;
// loadEntry maps the file again. Folders are entries of size 0 without CRC.
//
// Entry paths are the walked paths relative to the root, taken lexically:
// a link inside the package keeps its own name (it is not resolved to where
// it points). Links are followed for reading; links to folders are listed
// but not descended into.
//
// Thread contract: as every reader (ZT_ArchiveReader.h).
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"

namespace ZT_FileArchive::DIR {

class Reader final : public ZT_FileArchive::Reader {
public:
    // Always true, also for a folder that cannot be listed (no entries),
    // unless an error during the walk (a folder that becomes unreadable, a
    // file that vanishes) makes the listing incomplete: then false, logged.
    bool load(const boost::filesystem::path& packagePath, RootPathType rootType = 0,
              const EntryFilter& filter = {}) override;
    // Nothing to close; true.
    bool close() override { return true; }
    // A value holding the mapped file; a file that cannot be mapped gives a
    // value holding null (logged by the mapping), an empty file an empty
    // buffer.
    std::optional<Buffer> loadEntry(const boost::filesystem::path& entryPath) override;
    // Copies the file (links followed) into the new file `destination`;
    // false after "ERROR: Could not copy file {} to {} - {}".
    bool extractEntry(const boost::filesystem::path& entryPath,
                      const boost::filesystem::path& destination) override;

private:
    boost::filesystem::path m_rootPath;
};

}  // namespace ZT_FileArchive::DIR
