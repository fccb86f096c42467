// Writing ZIP packages: the pack job turns a folder or package into a new
// ZIP file, and the editor zips presets dragged out of it. A writer creates
// a new file (it never opens an existing one for change), takes members
// from memory and folder members, commits what it has so far with flush,
// and commits and closes on close or destruction.
//
// libzip reads added bytes only when the archive is committed, so addFile
// copies nothing: the caller keeps the bytes alive and unchanged until the
// next flush or close (the pack job commits by its policy to bound that
// memory). Members are named with "/" separators, marked as UTF-8, and
// stored with libzip's default compression (deflate).
//
// Failures are false results after one log line.
//
// Thread contract: a writer and the bytes given to it belong to one thread.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"

#include <zip.h>

namespace ZT_FileArchive {

class Writer : public ZT_UserDataMixIn {
public:
    Writer() = default;
    ~Writer() override = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts a new archive at `archivePath`, which must not exist.
    virtual bool create(const boost::filesystem::path& archivePath) = 0;
    // Commits and closes; false when nothing is open or the commit failed
    // (the archive then stays open and may be closed again).
    virtual bool close() = 0;
    // Commits what was added so far and opens the archive again.
    virtual bool flush() = 0;
    // Adds `count` bytes at `bytes` as member `name`; without `overwrite` a
    // name already in the archive fails. The bytes must stay valid until the
    // next flush or close.
    virtual bool addFile(const std::string& name, const std::uint8_t* bytes, std::uint64_t count,
                         bool overwrite) = 0;
    virtual bool addFile(const std::string& name, const std::vector<unsigned char>& bytes,
                         bool overwrite) = 0;
    virtual bool addFile(const std::string& name, const Buffer& buffer, bool overwrite) = 0;
    // The bytes of `source` read through a reader of its kind (libzip owns a
    // copy, so nothing needs to be kept alive).
    virtual bool addFileFromSource(const std::string& name, const boost::filesystem::path& source,
                                   bool overwrite) = 0;
    // The bytes of the regular file `file` (a link is refused), read only
    // while the archive is committed: nothing is held meanwhile, not even
    // an open file, and the file is read in chunks, never mapped. The
    // commit fails (logged) when the file cannot be read then or no longer
    // holds exactly `size` bytes (another program changed it).
    virtual bool addFileReadAtCommit(const std::string& name, const boost::filesystem::path& file,
                                     std::uint64_t size, bool overwrite) = 0;
    // A folder member ("Presets" becomes "Presets/").
    virtual bool addDirectory(const std::string& name) = 0;
    virtual std::string getExtension() const = 0;

    const boost::filesystem::path& path() const { return m_path; }

protected:
    boost::filesystem::path m_path;
};

namespace ZIP {
class Writer final : public ZT_FileArchive::Writer {
public:
    explicit Writer(std::string extension) : m_extension(std::move(extension)) {}
    // Commits an open archive as close does.
    ~Writer() override;

    bool create(const boost::filesystem::path& archivePath) override;
    bool close() override;
    bool flush() override;
    bool addFile(const std::string& name, const std::uint8_t* bytes, std::uint64_t count,
                 bool overwrite) override;
    bool addFile(const std::string& name, const std::vector<unsigned char>& bytes,
                 bool overwrite) override;
    bool addFile(const std::string& name, const Buffer& buffer, bool overwrite) override;
    bool addFileFromSource(const std::string& name, const boost::filesystem::path& source,
                           bool overwrite) override;
    bool addFileReadAtCommit(const std::string& name, const boost::filesystem::path& file,
                             std::uint64_t size, bool overwrite) override;
    bool addDirectory(const std::string& name) override;
    std::string getExtension() const override { return m_extension; }

private:
    bool addSource(const std::string& name, zip_source_t* source, bool overwrite);

    zip_t* m_archive = nullptr;
    std::string m_extension;
};
}  // namespace ZIP

// A ZIP writer for package kinds 2 (".zip"), 3 (".vorn-soundset") and 4
// (".vorn-locale"); null for any other kind.
std::unique_ptr<Writer> createWriter(Type type);

}  // namespace ZT_FileArchive
