// Reading and replacing a file's whole content.
//
// Reading copies the bytes (no mapping: a file that another program cuts
// while it is read gives a short read, never a fault).
//
// Replacing never leaves a file cut by a crash or a full disk: the bytes
// go to a hidden temporary file beside it (".<name>.<pid>.<serial>.tmp",
// made exclusively and never through a link, so no two writers share one,
// and no folder listing shows it; a name too long for that keeps its
// beginning and a hash of the whole, so the temporary name fits the file
// system's limit), are flushed to the disk, and the temporary file then
// takes the old one's place in one rename. Readers see either the old
// content or the new, never a mix. The replaced file keeps its permission
// bits (read, write, execute; never a set-id or sticky bit), and a link is
// written through: the file it leads to gets the new bytes, the link
// stays. A process killed while it writes leaves its
// temporary file; the next replace of that file removes it, and so does a
// sweep of the folder (removeStaleTemporaryFiles, which a preset save runs).
//
// Links are followed as the kernel follows them, and no further
// (ZT_WritePlace.h): another user's link in a sticky folder that everybody
// may write into (/tmp) is refused, whatever the machine's own setting;
// /proc/self/fd/N, /dev/stdout and /dev/fd/N lead to what the descriptor
// holds, a pipe too; another user's FIFO or regular file in such a folder
// is refused as the kernel's protected-FIFO and protected-regular rules
// refuse it, whatever the machine sets. The folder the path leads to is
// held open from the look to the rename: a link on the way, or the
// folder's name, that changes meanwhile changes nothing, and the temporary
// file is made, renamed and removed in that folder.
//
// Only a regular file is ever replaced. A path that is, or whose links
// lead to, anything else (a device, a FIFO, a socket, a folder) is what
// its owner put there on purpose: a rename over it would turn /dev/null
// into a regular file. What happens instead is the writer's choice
// (NonRegularFile): a file the program keeps for itself is refused, an
// output the user named is written in place when it is a device or a
// FIFO (a pipe to a player, /dev/null), and one that is the program's own
// standard output (WritePlace::isStandardOutput) is written through that
// descriptor as the shell opened it: `>> log` appends to log, and two
// programs of one `>` redirection both land. The rename replaces only the
// regular file that was looked at when the writer opened (its device and
// inode), or, where nothing was, nothing or another writer's new file:
// anything else found there at the end is refused and stays (an exchange
// of the two names, checked, and undone when what came out is not what
// was looked at).
//
// Thread contract: any thread but the audio thread (file I/O). Two threads
// replacing the same file at once each write their own temporary file; of
// two that made a new file the later rename wins, of two that replace an
// existing one the first, and the other is refused (the file it looked at
// is gone). Callers that care serialise their writers.
#pragma once

#include <boost/filesystem/path.hpp>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace ZT_STD {

class WritePlace;

// The whole file at `path`; false (and `out` empty) when it is missing, no
// regular file, or cannot be read. An empty file reads as true and empty.
bool readWholeFile(const boost::filesystem::path& path, std::string& out);

// What a whole-file write does when its path, or the end of its links,
// exists and is no regular file.
enum class NonRegularFile {
    // A file the program keeps (preferences, saved states, journals,
    // caches, a bank's files): refused, nothing is written or replaced.
    Refuse,
    // An output named on a command line: a character or block device or a
    // FIFO is opened and written in place, as it is (no temporary file, no
    // rename); a folder or a socket is refused. The program's own standard
    // output is written through its descriptor, whatever it holds.
    WriteInPlace,
};

// The mode other programs give their new files, which the umask then
// narrows (0644 under umask 022): the tools' outputs.
constexpr unsigned kOutputFileMode = 0666;

// One file's new content on its way in: opened, written through
// descriptor() (or by name, writtenPath(), for a library that opens files
// itself), then put in place by commit(). Destroyed before commit(), it
// removes its temporary file.
//
// Thread contract: one thread at a time.
class WholeFileWriter {
public:
    WholeFileWriter();
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Opens `path` for its new content: a new temporary file beside the file
    // its links lead to (given the file's permission bits, or `newFileMode`
    // less the umask for a new file), or, under WriteInPlace, the device or
    // FIFO that is there (a FIFO's open waits for its reader), or standard
    // output's descriptor. False when it cannot be: a regular file without
    // write permission (refused to the superuser too: its owner made it
    // read-only), a folder that does not exist or may not be written, a
    // link that is not followed, another user's FIFO or file in a sticky
    // folder everybody may write into, a path refused as no regular file
    // (failure() names each).
    bool open(const boost::filesystem::path& path, NonRegularFile nonRegular,
              unsigned newFileMode = 0644);
    // The descriptor to write to; -1 when not open.
    int descriptor() const { return m_fd; }
    // Where the bytes go: the temporary file, or the path itself in place.
    const std::string& writtenPath() const { return m_written; }
    bool inPlace() const { return m_inPlace; }
    // Whether the path existed when it was opened.
    bool existed() const { return m_existed; }
    // Writes all of `bytes` at the descriptor's position.
    bool write(std::string_view bytes);
    // Puts the content in place: the temporary file is flushed to the disk
    // and renamed over the file; a device or FIFO is closed. Refused (and
    // the temporary file removed) when something else than what open()
    // looked at is at the name now.
    bool commit();
    // Closes without putting anything in place; the temporary file goes.
    void discard();

    // Why the last open, write or commit failed: the system's error number
    // (0 when none failed) and the call that failed ("open", "write",
    // "rename").
    int errorNumber() const { return m_error; }
    const char* failedCall() const { return m_call; }
    // A failure the error number alone would misname, in words, or empty.
    // Like every reason of the writer it names the place that refused and
    // never repeats the path it was given, so that it reads after "cannot
    // write '<path>': ": a path refused as no regular file ("it is a FIFO,
    // not a regular file"; through a link "it leads to '<end>', a FIFO,
    // ..."), another user's link in a sticky folder, a place on the way or
    // past a link that is missing or may not be looked into
    // (WritePlace::problem()), which of the file ("you may not change this
    // file") and its folder ("you may not write into the folder
    // '<folder>'", "the folder '<folder>' lets only the file's owner replace
    // it") refused, a file that changed before its rename, or a temporary
    // file that something else removed or moved before its rename (ENOENT
    // would say the folder is missing).
    const std::string& problem() const { return m_problem; }
    // problem(), or reasonFor(errorNumber()); empty when nothing failed.
    std::string failure() const;
    // Why a call on this writer's file failed with the error number `code`,
    // in failure()'s words (writeErrorReason in its folder): for a library
    // that writes through descriptor() itself.
    std::string reasonFor(int code) const;

private:
    bool fail(const char* call, int code);
    std::string endWhich() const;
    int openInPlace();
    bool replaceable(const struct stat& now) const;
    int renameOver();
    int plainRename();
    int refuseChanged(const struct stat& now);
    int temporaryLost(int code);
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_existed = false;
    std::unique_ptr<WritePlace> m_place;  // the end's folder, held until the rename
    std::string m_temporary;              // the temporary file's name in that folder
    struct stat m_looked {};              // what was at the end when opened
    struct stat m_made {};                // the temporary file
    std::string m_written;                // the temporary file, or the end in place
    std::string m_leads;                  // "it leads to '<end>'" through a link, else empty
    std::string m_shownFolder;            // the end's folder, as messages show it
    int m_error = 0;
    const char* m_call = "";
    std::string m_problem;
};

// True when `path` now holds exactly `bytes` (WholeFileWriter's rules).
// False with the reason in `error` (when given; WholeFileWriter::failure(),
// which does not name `path`) when it may not be written, or the temporary
// file could not be written or renamed; the old file is then untouched and
// no temporary file is left behind. A path refused as no regular file, or a
// temporary file lost before its rename, is always told: to `error`, or,
// when the caller takes no reason, in one log line ("Not written: '<path>':
// <reason>").
bool writeWholeFile(const boost::filesystem::path& path, std::string_view bytes,
                    NonRegularFile nonRegular, unsigned newFileMode = 0644,
                    std::string* error = nullptr);

// A file the program keeps: writeWholeFile(path, bytes, Refuse, 0644,
// error). A read-only file is refused (see WholeFileWriter::open).
bool replaceFile(const boost::filesystem::path& path, std::string_view bytes,
                 std::string* error = nullptr);

// Why `path`, given to a program as a file to read (a `what`: "patch file",
// "GUI script"), cannot be one, or empty when it can: "<path>: no such
// <what>", "<path> is a folder, not a <what>", "<path> is not a regular
// file" (a FIFO or a device could keep a reader waiting, or never end),
// "cannot read <path>: <reason>" with the reason in the writer's words,
// naming the place that refused (ZT_WritePlace.h: "it leads to '<end>',
// which does not exist", "you may not look into the folder '<folder>'",
// "you may not read this file"), or, with `maxBytes` above 0, "<path> is
// larger than a <what> can be (<n> MiB)"; <path> quoted as quotedFileName
// shows it. Checked before the file is read, so that each program names a
// folder a folder.
std::string inputFileProblem(const boost::filesystem::path& path, std::string_view what,
                             uint64_t maxBytes = 0);

// The part of a hidden name made beside a file that stands for the file's
// name `fileName`, when `around` bytes of the hidden name are other parts
// (dots, a pid, a job's word): the name itself when the whole fits in
// `nameMax` bytes; else as much of the name as fits (cut between
// characters, not inside one), "~" and eight hex digits of a hash of the
// whole name, so that two long names that begin alike keep their hidden
// names apart. The temporary files' names are made with it, and the work
// folders' (ZT_Files/ZT_WorkFolder.h).
std::string hiddenNameStem(const std::string& fileName, size_t around, size_t nameMax);
// The longest name the folder `folder` (a descriptor) takes: NAME_MAX where
// its file system does not say.
size_t folderNameMax(int folder);

// The name of replaceFile's temporary file for the file named `fileName`,
// in a folder whose names may be `nameMax` bytes long.
std::string temporaryNameFor(const std::string& fileName, long pid, unsigned serial,
                             size_t nameMax = NAME_MAX);

// What a file of the mode `mode` is, for messages: "a folder", "a FIFO",
// "a character device", "a link", ...
const char* fileKindName(unsigned mode);

namespace detail {
// A test's hook, null otherwise: called by WholeFileWriter::commit() after
// its last look at the file's name and before the rename, and by a work
// folder before it renames a result into place (ZT_Files/ZT_WorkFolder.h),
// so that a test can put something else there, or change a link on the
// way, in that moment.
extern void (*beforeRenameForTesting)();
// A test's hook, null otherwise: called by WholeFileWriter::open() after
// its walk looked at a device or FIFO and before it opens it in place.
extern void (*beforeOpenInPlaceForTesting)();
}  // namespace detail

// Removes the temporary files that replaceFile left in `folder` when its
// process ended before the rename: those whose process no longer runs and
// that nobody holds open for writing. The number removed.
int removeStaleTemporaryFiles(const boost::filesystem::path& folder);

}  // namespace ZT_STD
