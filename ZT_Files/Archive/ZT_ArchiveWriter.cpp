#include "ZT_Files/Archive/ZT_ArchiveWriter.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "ZentrixFrame/ZT_HeaderTables.h"

#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <cstring>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

std::unique_ptr<Writer> createWriter(Type type) {
    switch (type) {
        case LocalePackage:
            return std::make_unique<ZIP::Writer>(std::string(ZT_SoundsetKey::localeExtension));
        case SoundsetPackage:
            return std::make_unique<ZIP::Writer>(std::string(ZT_SoundsetKey::soundsetExtension));
        case ZipPackage:
            return std::make_unique<ZIP::Writer>(".zip");
        default:
            return nullptr;
    }
}

namespace ZIP {

namespace {
std::string archiveError(zip_t* archive) {
    return errorText(zip_get_error(archive));
}
}  // namespace

Writer::~Writer() {
    if (m_archive && !close()) zip_discard(m_archive);
}

bool Writer::create(const fs::path& archivePath) {
    if (m_archive) {
        logf("ERROR: Zip archive already open at {}.", m_path.string());
        return false;
    }
    // A link counts as existing even when it dangles: the archive is never
    // put in place of something that is there.
    boost::system::error_code ec;
    const fs::file_status st = fs::symlink_status(archivePath, ec);
    if (st.type() != fs::file_not_found) {
        logf("ERROR: Archive {} already exists.", archivePath.string());
        return false;
    }
    m_archive = openArchive(archivePath, ZIP_CREATE | ZIP_EXCL);
    if (!m_archive) {
        logf("ERROR: Could not create archive at {}.", archivePath.string());
        return false;
    }
    m_path = archivePath;
    return true;
}

bool Writer::close() {
    if (!m_archive || !closeArchive(m_archive, m_path)) return false;
    m_path.clear();
    return true;
}

bool Writer::flush() {
    if (!m_archive || !closeArchive(m_archive, m_path)) return false;
    m_archive = openArchive(m_path, ZIP_CREATE | ZIP_CHECKCONS);
    if (!m_archive) {
        logf("ERROR: Could not create archive at {}.", m_path.string());
        return false;
    }
    return true;
}

bool Writer::addSource(const std::string& name, zip_source_t* source, bool overwrite) {
    zip_flags_t flags = ZIP_FL_ENC_UTF_8;
    if (overwrite) flags |= ZIP_FL_OVERWRITE;
    if (zip_file_add(m_archive, name.c_str(), source, flags) < 0) {
        logf("ERROR: Could not add file {} to archive, zip_file_add failed - {}.", name,
             archiveError(m_archive));
        zip_source_free(source);
        return false;
    }
    return true;
}

bool Writer::addFile(const std::string& name, const std::uint8_t* bytes, std::uint64_t count,
                     bool overwrite) {
    if (!m_archive) return false;
    zip_source_t* source = zip_source_buffer(m_archive, bytes, count, 0);
    if (!source) {
        logf("ERROR: Could not add file {} to archive, zip_source_buffer failed. - {}.", name,
             archiveError(m_archive));
        return false;
    }
    return addSource(name, source, overwrite);
}

bool Writer::addFile(const std::string& name, const std::vector<unsigned char>& bytes,
                     bool overwrite) {
    return addFile(name, bytes.data(), bytes.size(), overwrite);
}

bool Writer::addFile(const std::string& name, const Buffer& buffer, bool overwrite) {
    return buffer ? addFile(name, buffer->data(), buffer->size(), overwrite)
                  : addFile(name, nullptr, 0, overwrite);
}

bool Writer::addFileFromSource(const std::string& name, const fs::path& source, bool overwrite) {
    if (!m_archive) return false;
    const std::unique_ptr<ZT_FileArchive::Reader> reader = createReader(getArchiveType(source));
    if (!reader) {
        logf("ERROR: Could not add file {} to archive, no reader for source file {}.", name,
             source.string());
        return false;
    }
    std::optional<Buffer> bytes = reader->loadEntry(source);
    if (!bytes) {
        logf("ERROR: Could not add file {} to archive, could not load file {}.", name,
             source.string());
        return false;
    }
    // The buffer dies with this call, libzip reads at the next commit: hand
    // libzip a copy that it frees itself.
    const std::uint64_t size = *bytes ? (*bytes)->size() : 0;
    void* copy = size ? std::malloc(size) : nullptr;
    if (size && !copy) return false;
    if (size) std::memcpy(copy, (*bytes)->data(), size);
    zip_source_t* zipSource = zip_source_buffer(m_archive, copy, size, 1);
    if (!zipSource) {
        std::free(copy);
        logf("ERROR: Could not add file {} to archive, zip_source_buffer failed. - {}.", name,
             archiveError(m_archive));
        return false;
    }
    return addSource(name, zipSource, overwrite);
}

bool Writer::addDirectory(const std::string& name) {
    if (!m_archive) return false;
    if (zip_dir_add(m_archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        logf("ERROR: Could not add directory {} to archive, zip_dir_add failed - {}.", name,
             archiveError(m_archive));
        return false;
    }
    return true;
}

}  // namespace ZIP
}  // namespace ZT_FileArchive
