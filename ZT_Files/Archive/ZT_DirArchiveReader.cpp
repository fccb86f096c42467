#include "ZT_Files/Archive/ZT_DirArchiveReader.h"

#include "Platform/ZT_CopyFile.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetConfig.h"

#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fcntl.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive::DIR {

using detail::logf;

namespace {
fs::path pathWithoutTrailingSlash(fs::path path) {
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}
}  // namespace

bool Reader::load(const fs::path& packagePath, RootPathType rootType, const EntryFilter& filter) {
    m_path = packagePath;
    const fs::path package = pathWithoutTrailingSlash(packagePath);
    if (rootType == 0) {
        m_rootPath = package;
    } else {
        m_rootPath = pathWithoutTrailingSlash(package.parent_path());
        Entry self;
        self.path = package.lexically_relative(m_rootPath).string();
        m_entries.push_back(self);
    }

    try {
        boost::system::error_code ec;
        // A folder that cannot be opened at all gives an empty walk.
        fs::recursive_directory_iterator it(package, ec), end;
        if (ec) it = end;
        ec.clear();
        for (; it != end; it.increment(ec)) {
            if (ec)
                throw fs::filesystem_error("boost::filesystem::directory_iterator", package, ec);
            const fs::path full = it->path();
            if (filter && filter(full)) continue;
            const std::string relative =
                pathWithoutTrailingSlash(full.lexically_relative(m_rootPath)).string();
            if (m_onlyRegularFiles) {
                const fs::file_type own = fs::symlink_status(full, ec).type();
                if (ec) continue;  // gone meanwhile
                if (own == fs::symlink_file ||
                    (own != fs::directory_file && own != fs::regular_file)) {
                    m_leftOut.push_back(
                        {relative, own == fs::symlink_file ? "a link" : "not a regular file"});
                    if (own == fs::symlink_file) it.disable_recursion_pending();
                    continue;
                }
            }
            const fs::file_status st = fs::status(full, ec);
            if (ec) continue;  // a broken link
            Entry entry;
            entry.path = relative;
            if (st.type() == fs::directory_file) {
                // Listed; the iterator does not walk into a link to a folder.
                entry.isFolder = true;
            } else if (st.type() == fs::regular_file) {
                // Size and CRC of the same bytes, as they are read now.
                // A file that cannot be read is listed with no bytes, as
                // loadEntry gives it; the jobs judge it there.
                const std::optional<detail::FileCrc> read =
                    detail::crc32OfFile(full, !m_onlyRegularFiles);
                entry.size = read ? read->size : fs::file_size(full, ec);
                if (ec) entry.size = 0;
                entry.compressedSize = entry.size;
                entry.crc32 = read ? read->crc : detail::crc32Of(nullptr, 0);
                entry.hasCrc = true;
            } else {
                continue;  // a socket, a FIFO, a device
            }
            m_entries.push_back(std::move(entry));
        }
        if (ec) throw fs::filesystem_error("boost::filesystem::directory_iterator", package, ec);
    } catch (const std::exception& e) {
        // The walk began but could not finish: a partial list would install
        // or pack a partial package.
        logf("ERROR: Could not read folder {} - {}", packagePath.string(), e.what());
        return false;
    }
    loadConfig(*this);
    return true;
}

std::optional<Buffer> Reader::loadEntry(const fs::path& entryPath) {
    const std::string file = fileOf(entryPath).string();
    ZT_FileView::OpenFile open(file);
    std::vector<std::uint8_t> bytes;
    if (open.ok() && open.size() > m_entryByteLimit) {
        logf("ERROR: while loading file {}. Its size of {} bytes is above the limit of {} bytes.",
             file, open.size(), m_entryByteLimit);
        return std::nullopt;
    }
    if (!open.ok() || !open.readAll(bytes, m_entryByteLimit)) {
        // Zero bytes, as a missing file of a folder package reads.
        logf("ERROR: reading {} failed - {}.", file, open.error());
        return Buffer();
    }
    return Buffer(new ZT_FileView::Buffered::Impl(std::move(bytes)));
}

bool Reader::extractEntry(const fs::path& entryPath, const fs::path& destination) {
    return extractEntryAt(entryPath, AT_FDCWD, destination.string(), destination.string());
}

bool Reader::extractEntryAt(const fs::path& entryPath, int folder, const std::string& name,
                            const std::string& shown) {
    const fs::path source = m_rootPath / entryPath;
    const int error = ZT_Platform::copyRegularFileAt(source.c_str(), folder, name.c_str());
    if (error == 0) return true;
    m_lastError = std::strerror(error);
    logf("ERROR: Could not copy file {} to {} - {}", source.string(), shown, m_lastError);
    return false;
}

}  // namespace ZT_FileArchive::DIR
