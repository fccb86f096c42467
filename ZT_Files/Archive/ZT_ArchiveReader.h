// Soundset packages (".vorn-soundset", ".vorn-locale" or ".zip" files, or
// plain folders with the same layout) seen through one reader interface: a
// list of entries (relative path, size, compressed size, CRC-32), reading one
// entry into memory, copying one entry to a new file, and the package's
// "config.json" turned into named values on the reader (ZT_SoundsetConfig.h).
//
// Two readers exist: DIR::Reader (ZT_DirArchiveReader.h) for folders and
// ZIP::Reader (ZT_ZipArchiveReader.h) for ZIP files through libzip.
//
// Packages come from anywhere, so entry paths are taken as they are stored
// and judged where they are used: a caller that turns an entry path into a
// place on disk checks it with isConfinedEntryPath first. Extraction never
// replaces an existing file and never writes through a link.
//
// Failures are false results or empty optionals after one log line, except
// the texts of extractEntry, which only go to `lastError`.
//
// Thread contract: a reader belongs to one thread at a time (the main thread
// that checks a dropped package, or the job thread that owns it). Two
// readers may work at once, also on the same package. Buffers handed out by
// loadEntry are independent of the reader and may outlive it.
#pragma once

#include "ZT_Files/ZT_UserDataMixIn.h"
#include "ZentrixFrame/Files/ZT_FileView.h"

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZT_FileArchive {

// The kind of a package, which decides the reader and writer a job makes.
enum Type : int {
    NotAPackage = 0,
    FolderPackage = 1,    // an existing folder: DIR::Reader, no writer
    ZipPackage = 2,       // ".zip"
    SoundsetPackage = 3,  // ".vorn-soundset"
    LocalePackage = 4,    // ".vorn-locale"
};

struct Entry {
    std::string path;  // relative to the package root, "/" separated, no trailing "/"
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc32 = 0;
    bool hasCrc = false;    // false only for the folders of a folder package
    bool isLink = false;    // stored as a symbolic link (never written)
    bool isFolder = false;  // a folder (ZIP: the stored name ended in "/")
};

using Buffer = std::unique_ptr<ZT_FileView::Buffer::Impl>;
// Returns true for a member to leave out.
using EntryFilter = std::function<bool(const boost::filesystem::path&)>;

class Reader : public ZT_UserDataMixIn {
public:
    // 0: entry paths relative to the package itself. Anything else (folder
    // packages only): relative to the package's parent folder, with the
    // package folder itself as the first entry.
    using RootPathType = int;

    Reader() = default;
    ~Reader() override = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Fills the entry list and then reads "config.json" into the user data.
    // Called once, on a fresh reader. False when the package could not be
    // read (logged).
    virtual bool load(const boost::filesystem::path& packagePath, RootPathType rootType = 0,
                      const EntryFilter& filter = {}) = 0;
    virtual bool close() = 0;

    virtual boost::filesystem::path getPath() const { return m_path; }
    virtual std::vector<Entry>& getEntries() { return m_entries; }
    // The first entry whose path equals `entryPath` (element-wise), or null.
    virtual const Entry* findEntry(const boost::filesystem::path& entryPath) const;
    // The entry's bytes. No value: nothing could be read, or the entry is
    // larger than the entry byte limit. A value holding null (folder
    // packages: a file that cannot be read) means zero bytes.
    virtual std::optional<Buffer> loadEntry(const boost::filesystem::path& entryPath) = 0;
    // Writes the entry's bytes into the new file `destination`, which must
    // not exist (not even as a link) and whose parent folder must exist.
    // False with the reason in `lastError`.
    virtual bool extractEntry(const boost::filesystem::path& entryPath,
                              const boost::filesystem::path& destination);
    // Writes the entry's bytes into the new file `name` in the folder
    // `folder` (a descriptor; O_PATH will do), which must not hold that name
    // (not even as a link); `shown` names the file in messages. False with
    // the reason in `lastError`, nothing left behind.
    virtual bool extractEntryAt(const boost::filesystem::path& entryPath, int folder,
                                const std::string& name, const std::string& shown);

    const std::string& lastError() const { return m_lastError; }

    // Entries above this size are not read by loadEntry: 1 GiB, far above
    // any preset, preview, wavetable or manual a soundset carries, and below
    // what a plug-in host can spare at once.
    static constexpr std::uint64_t kDefaultEntryByteLimit = std::uint64_t(1) << 30;
    void setEntryByteLimit(std::uint64_t limit) { m_entryByteLimit = limit; }

protected:
    boost::filesystem::path m_path;
    std::vector<Entry> m_entries;
    std::string m_lastError;
    std::uint64_t m_entryByteLimit = kDefaultEntryByteLimit;
};

// 1 for an existing folder; otherwise by the exact, case-sensitive extension
// (".vorn-locale" 4, ".vorn-soundset" 3, ".zip" 2, anything else 0), also
// for a path that does not exist.
Type getArchiveType(const boost::filesystem::path& path);

// Why `path` cannot be a source to verify or pack, said after its name
// ("'<path>' does not exist."), or empty when it can be: "does not exist",
// "is a link to '<end>', which does not exist", "cannot be read: you may
// not look into the folder '<folder>'" (the part of its path that refuses),
// or "is neither a folder nor a package (.vorn-soundset, .vorn-locale or
// .zip)" for a file of another name. Whether a package reads is the
// reader's to tell.
std::string packageSourceProblem(const boost::filesystem::path& path);

// An empty reader for a package kind: DIR::Reader for 1, ZIP::Reader for 2
// to 4, null for anything else.
std::unique_ptr<Reader> createReader(Type type);

// The configuration's "title", else the file name of the package
// (extension included). Throws boost::bad_any_cast for a "title" that is no
// text.
std::string getTitle(const Reader& reader);

// True when "config.json" exists in `folder` (any kind of object). A status
// that cannot be read counts as none.
bool hasConfigFile(const boost::filesystem::path& folder);

// True for ".json" files, for paths with an element that begins with ".",
// and for paths whose first element is "__MACOSX": entries an install leaves
// out.
bool isIgnoredEntry(const boost::filesystem::path& relativePath);

// True when a package's entry path may be joined to a folder: relative, not
// empty, no "." or ".." element and no NUL. Anything else ("/etc/x",
// "Presets/../../x") would lead outside the folder it is joined to.
bool isConfinedEntryPath(const boost::filesystem::path& entryPath);

// A text from a package (a title) as one file-name element: every "/" and
// NUL becomes "_", and "." or ".." alone become "_" or "__", so that the name
// stays inside the folder it is put in. Other texts are returned unchanged.
std::string asFileNameElement(const std::string& text);

namespace detail {
// zlib's CRC-32 over any length (zlib's own call takes 32-bit lengths).
std::uint32_t crc32Of(const std::uint8_t* data, std::uint64_t size);

// The CRC-32 and the length of a file's bytes as they are read now, in
// chunks (ZT_FileView::OpenFile: never mapped, so a file another program
// cuts meanwhile only ends sooner). No value when it cannot be opened (with
// `followLinks` false: also when it is a link) or read.
struct FileCrc {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};
std::optional<FileCrc> crc32OfFile(const boost::filesystem::path& path, bool followLinks = true);
}  // namespace detail

}  // namespace ZT_FileArchive
