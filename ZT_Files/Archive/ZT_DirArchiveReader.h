// A folder read as a package. load walks the tree once and records every
// file with its size and a CRC-32 of its bytes; loadEntry reads the file
// again. Folders are entries of size 0 without CRC. Files are read with
// pread in chunks or into a buffer of their own, never mapped: a file that
// another program cuts meanwhile only gives fewer bytes (ZT_FileView.h).
//
// Entry paths are the walked paths relative to the root, taken lexically:
// a link inside the package keeps its own name (it is not resolved to where
// it points). Links are followed for reading; links to folders are listed
// but not descended into. A reader told to take only regular files
// (takeOnlyRegularFiles, the pack job's rule) lists no link at all, of a
// file or of a folder, and names what it left out.
//
// Thread contract: as every reader (ZT_ArchiveReader.h).
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"

namespace ZT_FileArchive::DIR {

class Reader final : public ZT_FileArchive::Reader {
public:
    // What load left out under takeOnlyRegularFiles: the entry path and
    // why ("a link", "not a regular file").
    struct LeftOut {
        std::string path;
        std::string reason;
    };

    // Before load: list only regular files and real folders below the
    // package; links (wherever they point) and other kinds of file are left
    // out and named in leftOut().
    void takeOnlyRegularFiles() { m_onlyRegularFiles = true; }
    const std::vector<LeftOut>& leftOut() const { return m_leftOut; }

    // Always true, also for a folder that cannot be listed (no entries),
    // unless an error during the walk (a folder that becomes unreadable, a
    // file that vanishes) makes the listing incomplete: then false, logged.
    bool load(const boost::filesystem::path& packagePath, RootPathType rootType = 0,
              const EntryFilter& filter = {}) override;
    // Nothing to close; true.
    bool close() override { return true; }
    // A value holding the file's bytes as they are now (an empty buffer for
    // an empty file); a value holding null (zero bytes, logged) when the
    // file cannot be read; no value (logged) when it is larger than the
    // entry byte limit.
    std::optional<Buffer> loadEntry(const boost::filesystem::path& entryPath) override;
    // Copies the file (links followed) into the new file `destination`;
    // false after "ERROR: Could not copy file {} to {} - {}".
    bool extractEntry(const boost::filesystem::path& entryPath,
                      const boost::filesystem::path& destination) override;
    bool extractEntryAt(const boost::filesystem::path& entryPath, int folder,
                        const std::string& name, const std::string& shown) override;

    // Where an entry's file is.
    boost::filesystem::path fileOf(const boost::filesystem::path& entryPath) const {
        return m_rootPath / entryPath;
    }

private:
    boost::filesystem::path m_rootPath;
    bool m_onlyRegularFiles = false;
    std::vector<LeftOut> m_leftOut;
};

}  // namespace ZT_FileArchive::DIR
