/*
 * Holds the package work that is the same for folders and ZIP files. extractEntry checks the
 * destination and passes on to extractEntryAt, which gets the bytes from the concrete reader's
 * loadEntry and writes them to a new file; both leave the reason for a failure in m_lastError,
 * which a later success does not clear. getArchiveType names the kind of a path and createReader
 * turns that kind into a reader. The remaining functions judge paths and names, or compute a
 * CRC-32 over memory or a file.
 */
#include "ZT_Files/Archive/ZT_ArchiveReader.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_DirArchiveReader.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;

namespace detail {
// Empty input gives zlib's start value, 0, and `data` may then be null; crc32OfFile starts its
// running CRC this way.
std::uint32_t crc32Of(const std::uint8_t* data, std::uint64_t size) {
    uLong crc = ::crc32_z(0L, Z_NULL, 0);
    if (size == 0) return static_cast<std::uint32_t>(crc);
    return static_cast<std::uint32_t>(::crc32_z(crc, data, static_cast<z_size_t>(size)));
}

std::optional<FileCrc> crc32OfFile(const fs::path& path, bool followLinks) {
    ZT_FileView::OpenFile file(path.string(), followLinks);
    if (!file.ok()) return std::nullopt;
    // 1 MiB at a time: the cost of a call is then small against the CRC,
    // and a file of any size costs no more memory.
    std::vector<std::uint8_t> chunk(std::size_t(std::min<std::uint64_t>(file.size(), 1u << 20)));
    FileCrc result{crc32Of(nullptr, 0), 0};
    if (chunk.empty()) chunk.resize(1);  // still read: the file may have grown
    for (;;) {
        // result.size is both the length so far and the next read offset. With full reads, a 2.5
        // MiB file is read at 0, 1 MiB and 2 MiB, and a last read of 0 bytes ends the loop. A
        // short read only moves the offset less.
        const std::int64_t n = file.readAt(result.size, chunk.data(), chunk.size());
        if (n < 0) return std::nullopt;
        if (n == 0) return result;
        result.crc = static_cast<std::uint32_t>(
            ::crc32_z(result.crc, chunk.data(), static_cast<z_size_t>(n)));
        result.size += std::uint64_t(n);
    }
}
}  // namespace detail

namespace {
// True when something (a file, a folder, a link even if it dangles) is at
// `path`. A status that cannot be read is reported through `error`.
bool occupiedOrFailed(const fs::path& path, boost::system::error_code& error) {
    // The link itself is looked at, not its target, so a dangling link counts as occupied. False
    // has two meanings, a free place or a failed look, and the caller must check `error` to tell
    // them apart.
    const fs::file_status st = fs::symlink_status(path, error);
    if (error == boost::system::errc::no_such_file_or_directory ||
        st.type() == fs::file_not_found) {
        // A missing file may also set the error code. Cleared here, or extractEntry would take a
        // free destination for a failure.
        error.clear();
        return false;
    }
    return !error;
}

// Writes all of `size` bytes; 0 or the errno.
int writeAllOrErrno(int fd, const std::uint8_t* data, std::uint64_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the rest is offered again; a call interrupted
        // by a signal is simply repeated.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return 0;
}
}  // namespace

const Entry* Reader::findEntry(const fs::path& entryPath) const {
    // A linear search that builds a path for each entry it compares, so a lookup for every entry
    // of a large package grows with the square of its size.
    for (const Entry& entry : m_entries)
        if (fs::path(entry.path).compare(entryPath) == 0) return &entry;
    return nullptr;
}

// These checks give clear messages for the common cases. The exclusive open in extractEntryAt is
// what finally decides whether the file is new.
bool Reader::extractEntry(const fs::path& entryPath, const fs::path& destination) {
    boost::system::error_code ec;
    if (occupiedOrFailed(destination, ec)) {
        m_lastError = fmt::format("Destination file '{}' already exists.", destination.string());
        return false;
    }
    if (ec) {
        m_lastError = ec.message();
        return false;
    }
    const fs::path parent = destination.parent_path();
    if (!fs::is_directory(parent, ec)) {
        m_lastError =
            fmt::format("Destination parent directory '{}' does not exist.", parent.string());
        return false;
    }
    // AT_FDCWD makes openat resolve the destination like a plain open: relative to the working
    // directory, or as it stands when absolute.
    return extractEntryAt(entryPath, AT_FDCWD, destination.string(), destination.string());
}

bool Reader::extractEntryAt(const fs::path& entryPath, int folder, const std::string& name,
                            const std::string& shown) {
    // Loaded before the file is created, so an entry that cannot be read leaves no empty file
    // behind.
    std::optional<Buffer> bytes = loadEntry(entryPath);
    if (!bytes) {
        m_lastError = fmt::format("Could not read file '{}' from archive.", entryPath.string());
        return false;
    }

    // O_EXCL: a file or a link that appeared since the check above is never
    // replaced or written through.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_lastError = std::strerror(errno);
        logf("ERROR: Could not open file for writing at '{}' - {}", shown, m_lastError);
        return false;
    }
    const ZT_FileView::Buffer::Impl* buffer = bytes->get();
    // A null buffer means zero bytes, so an empty file is made and counts as success.
    int error = buffer ? writeAllOrErrno(fd, buffer->data(), buffer->size()) : 0;
    // close can be the first call to report a failed write, so its result counts too, but an
    // earlier write error is kept as the reason.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        // A short file must not pass for the installed one.
        ::unlinkat(folder, name.c_str(), 0);
        m_lastError = std::strerror(error);
        logf("ERROR: Could not write file at '{}' - {}", shown, m_lastError);
        return false;
    }
    return true;
}

Type getArchiveType(const fs::path& path) {
    boost::system::error_code ec;
    // The folder test comes first and follows links: a folder named "Pads.zip", or a link to a
    // folder, is a FolderPackage whatever its extension.
    if (fs::status(path, ec).type() == fs::directory_file) return FolderPackage;
    const std::string extension = path.extension().string();
    if (extension == ZT_SoundsetKey::localeExtension) return LocalePackage;
    if (extension == ZT_SoundsetKey::soundsetExtension) return SoundsetPackage;
    if (extension == ".zip") return ZipPackage;
    return NotAPackage;
}

std::string packageSourceProblem(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Saved at once, since the calls below may change errno before it is tested.
        const int code = errno;
        // A link to nothing is there, and a path the system refuses to look
        // along may well be: neither "does not exist".
        boost::system::error_code ec;
        if (fs::is_symlink(fs::symlink_status(path, ec)))
            return "is a link to " + ZT_STD::quotedFileName(fs::read_symlink(path, ec).string()) +
                   ", which does not exist";
        if (code == ENOENT) return "does not exist";
        // Where the walk stopped, as the writers name it.
        const ZT_STD::WritePlace place(path.string());
        return "cannot be read: " +
               (place.found() ? std::string(std::strerror(code)) : place.problem());
    }
    if (getArchiveType(path) == NotAPackage) {
        return "is neither a folder nor a package (" +
               std::string(ZT_SoundsetKey::soundsetExtension) + ", " +
               std::string(ZT_SoundsetKey::localeExtension) + " or .zip)";
    }
    return {};
}

std::unique_ptr<Reader> createReader(Type type) {
    switch (type) {
        case FolderPackage:
            return std::make_unique<DIR::Reader>();
        case ZipPackage:
        case SoundsetPackage:
        case LocalePackage:
            return std::make_unique<ZIP::Reader>();
        default:
            return nullptr;
    }
}

std::string getTitle(const Reader& reader) {
    if (const boost::any* title = reader.findUserData(std::string(ZT_SoundsetKey::title)))
        return Reader::userDataAs<std::string>(*title);
    return reader.getPath().filename().string();
}

bool hasConfigFile(const fs::path& folder) {
    boost::system::error_code ec;
    // The status follows links, so a "config.json" that links to nothing counts as absent.
    const fs::file_status st = fs::status(folder / std::string(ZT_SoundsetKey::configFile), ec);
    return !ec && st.type() != fs::file_not_found && st.type() != fs::status_error;
}

// Extensions are compared with case, so "a.JSON" is not ignored by that rule. "Presets/.cache/x"
// is ignored for its middle element, while "Presets/__MACOSX/x" is kept because only the first
// element is compared with that name.
bool isIgnoredEntry(const fs::path& relativePath) {
    if (relativePath.extension() == ".json") return true;
    bool first = true;
    for (const fs::path& element : relativePath) {
        const std::string name = element.string();
        if (!name.empty() && name.front() == '.') return true;
        if (first && name == "__MACOSX") return true;
        first = false;
    }
    return false;
}

// Only "/" separates elements here on POSIX systems; a backslash is an ordinary character.
// confinedTarget therefore turns backslashes into "/" before it asks.
bool isConfinedEntryPath(const fs::path& entryPath) {
    const std::string& text = entryPath.string();
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    if (entryPath.has_root_name() || entryPath.has_root_directory()) return false;
    for (const fs::path& element : entryPath)
        if (element == "." || element == "..") return false;
    return true;
}

// The dot names are handled first because they hold no character the loop would replace.
// "Bass/Lead" becomes "Bass_Lead" and "../x" becomes ".._x", a single harmless element; an empty
// text stays empty.
std::string asFileNameElement(const std::string& text) {
    if (text == ".") return "_";
    if (text == "..") return "__";
    std::string out = text;
    for (char& c : out)
        if (c == '/' || c == '\0') c = '_';
    return out;
}

}  // namespace ZT_FileArchive
