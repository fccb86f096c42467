/*
 * Builds ZIP archives through libzip, with one open archive handle per writer. The add methods
 * only register a source under a member name; libzip pulls the bytes when close or flush commits
 * the archive. Bytes in memory, a private copy of a loaded entry, and a file opened only at the
 * commit all become libzip sources and pass through one helper, which settles who frees the
 * source. So a true result from an add means the member was accepted, while trouble with a file
 * read at the commit shows up as a false close or flush.
 */
#include "ZT_Files/Archive/ZT_ArchiveWriter.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "ZentrixFrame/ZT_HeaderTables.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <ctime>
#include <cstdlib>
#include <cstring>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

// The three kinds share one ZIP implementation and differ only in the extension that getExtension
// reports. The extension is not appended to the path given to create, so the caller builds the
// full file name, and it must check for null.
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
// The text comes from the archive's own error record, so take it right after the call that failed.
std::string archiveError(zip_t* archive) {
    return errorText(zip_get_error(archive));
}

// A libzip source over one file that opens and reads it only when libzip
// asks, at the commit, with pread into libzip's own buffer.
struct FileAtCommit {
    std::string path;
    std::uint64_t size = 0;
    time_t added = 0;
    std::unique_ptr<ZT_FileView::OpenFile> file;
    // Next byte to read. It stays at or below size, which keeps the subtraction in the read step
    // from wrapping round.
    std::uint64_t offset = 0;
    zip_error_t error;

    // Keeps the error in the state, because libzip learns only of the -1 here and fetches the
    // reason with a separate ZIP_SOURCE_ERROR command.
    zip_int64_t fail(int zipError, const std::string& why) {
        logf("ERROR: could not pack '{}' - {}.", path, why);
        zip_error_set(&error, zipError, 0);
        return -1;
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        auto* self = static_cast<FileAtCommit*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                self->file = std::make_unique<ZT_FileView::OpenFile>(self->path, false);
                // Each open starts again at the first byte, so a source that is opened a second
                // time delivers the whole file.
                self->offset = 0;
                if (!self->file->ok()) return self->fail(ZIP_ER_OPEN, self->file->error());
                return 0;
            case ZIP_SOURCE_READ: {
                // Never asks beyond the listed size. With size 10 and requests of 8 bytes, want is
                // 8, then 2, then 0, and the 0 tells libzip that the data has ended.
                const std::uint64_t want =
                    std::min<std::uint64_t>(length, self->size - self->offset);
                const std::int64_t n = self->file->readAt(self->offset, data, want);
                if (n < 0) return self->fail(ZIP_ER_READ, self->file->error());
                self->offset += std::uint64_t(n);
                // As want lies within the listed size, fewer bytes mean that the file has become
                // shorter. Failing here keeps a truncated member out of the archive.
                if (std::uint64_t(n) < want)
                    return self->fail(ZIP_ER_READ, "it was cut short while it was packed");
                if (want == 0 && length > 0) {
                    // The end as listed: nothing may follow it.
                    std::uint8_t more = 0;
                    // Any result but 0 fails: 1 means that a byte follows the listed end, and a
                    // negative one that the probe itself could not read.
                    if (self->file->readAt(self->offset, &more, 1) != 0)
                        return self->fail(ZIP_ER_READ, "it grew while it was packed");
                }
                return n;
            }
            case ZIP_SOURCE_CLOSE:
                self->file.reset();
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = self->size;
                // The member is dated with the time it was added, not with the file's own
                // modification time.
                st->mtime = self->added;
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error, data, length);
            case ZIP_SOURCE_FREE:
                // The state owns itself once libzip has the source: this command is its end, and
                // nothing may touch it afterwards.
                zip_error_fini(&self->error);
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                // The list must end with -1. Seeking is not offered, so libzip can read the source
                // only from front to back.
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};
}  // namespace

Writer::~Writer() {
    // When the commit fails the handle is still open; discarding it releases it and drops the
    // uncommitted changes.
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
    // Anything but a clear "not found" refuses, and that includes a status that could not be
    // determined, which is why ec is not looked at.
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
    // Cleared only after a successful commit, since a repeated close needs the path again.
    m_path.clear();
    return true;
}

bool Writer::flush() {
    if (!m_archive || !closeArchive(m_archive, m_path)) return false;
    // ZIP_CREATE matters when nothing has been added yet: libzip writes no file for an empty
    // archive, so there would be none to open. If this reopening fails, the members before it are
    // already committed, but later adds return false.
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
        // libzip takes over the source only when zip_file_add succeeds. Freeing it here also
        // releases what it owns, such as the copied bytes or the FileAtCommit state, so callers
        // must not free those again.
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
    // A null buffer becomes a member of zero bytes, not an error.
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
    // Only a missing optional is a failure; a null buffer inside it counts as zero bytes and still
    // gives a member.
    if (!bytes) {
        logf("ERROR: Could not add file {} to archive, could not load file {}.", name,
             source.string());
        return false;
    }
    // The buffer dies with this call, libzip reads at the next commit: hand
    // libzip a copy that it frees itself.
    const std::uint64_t size = *bytes ? (*bytes)->size() : 0;
    // Must come from malloc, as libzip releases it with free. Size 0 skips the allocation, because
    // malloc(0) may return null and would look like a lack of memory.
    void* copy = size ? std::malloc(size) : nullptr;
    if (size && !copy) return false;
    if (size) std::memcpy(copy, (*bytes)->data(), size);
    zip_source_t* zipSource = zip_source_buffer(m_archive, copy, size, 1);
    if (!zipSource) {
        // Without a source nobody else owns the copy. Once the source exists, the copy goes with
        // it.
        std::free(copy);
        logf("ERROR: Could not add file {} to archive, zip_source_buffer failed. - {}.", name,
             archiveError(m_archive));
        return false;
    }
    return addSource(name, zipSource, overwrite);
}

bool Writer::addFileReadAtCommit(const std::string& name, const fs::path& file, std::uint64_t size,
                                 bool overwrite) {
    if (!m_archive) return false;
    auto* state = new FileAtCommit;
    state->path = file.string();
    state->size = size;
    state->added = std::time(nullptr);  // as members added from memory are dated
    // Must be set up before the source is created, as libzip may call the callback from then on.
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(m_archive, &FileAtCommit::callback, state);
    if (!source) {
        // No source exists to send ZIP_SOURCE_FREE, so the state is released by hand, in the same
        // order as there.
        zip_error_fini(&state->error);
        delete state;
        logf("ERROR: Could not add file {} to archive, zip_source_function failed. - {}.", name,
             archiveError(m_archive));
        return false;
    }
    return addSource(name, source, overwrite);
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
