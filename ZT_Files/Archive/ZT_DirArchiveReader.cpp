#include "ZT_Files/Archive/ZT_DirArchiveReader.h"

#include "Platform/ZT_CopyFile.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetConfig.h"

#include <boost/filesystem/operations.hpp>
#include <cstring>

namespace fs = boost::filesystem;

namespace ZT_FileArchive::DIR {

using detail::logf;

namespace {
fs::path withoutTrailingSlash(fs::path path) {
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// Empty files cannot be mapped; they are read as zero bytes without the
// mapping's failure line.
bool isEmptyFile(const fs::path& path) {
    boost::system::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
}
}  // namespace

bool Reader::load(const fs::path& packagePath, RootPathType rootType, const EntryFilter& filter) {
    m_path = packagePath;
    const fs::path package = withoutTrailingSlash(packagePath);
    if (rootType == 0) {
        m_rootPath = package;
    } else {
        m_rootPath = withoutTrailingSlash(package.parent_path());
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
                withoutTrailingSlash(full.lexically_relative(m_rootPath)).string();
            const fs::file_status st = fs::status(full, ec);
            if (ec) continue;  // a broken link
            Entry entry;
            entry.path = relative;
            if (st.type() == fs::directory_file) {
                // Listed; the iterator does not walk into a link to a folder.
                entry.isFolder = true;
            } else if (st.type() == fs::regular_file) {
                entry.size = fs::file_size(full);
                entry.compressedSize = entry.size;
                entry.hasCrc = true;
                if (entry.size > 0) {
                    const Buffer map = ZT_FileView::FileMap::Impl::load(full.string());
                    entry.crc32 = map ? detail::crc32Of(map->data(), map->size())
                                      : detail::crc32Of(nullptr, 0);
                }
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
    const fs::path file = m_rootPath / entryPath;
    if (isEmptyFile(file)) return Buffer(new ZT_FileView::Buffered::Impl({}));
    return ZT_FileView::FileMap::Impl::load(file.string());
}

bool Reader::extractEntry(const fs::path& entryPath, const fs::path& destination) {
    const fs::path source = m_rootPath / entryPath;
    const int error = ZT_Platform::copyRegularFile(source.c_str(), destination.c_str());
    if (error == 0) return true;
    m_lastError = std::strerror(error);
    logf("ERROR: Could not copy file {} to {} - {}", source.string(), destination.string(),
         m_lastError);
    return false;
}

}  // namespace ZT_FileArchive::DIR
