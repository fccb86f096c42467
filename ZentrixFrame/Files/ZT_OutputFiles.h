// The files a program's command line names, judged before anything is
// written: what only the command line knows, which files it names. Why an
// output cannot be written is the writer's to say (ZT_WholeFile.h).
//
// An output that is the same file as one of the inputs would lose that
// input (a preset exported over itself became an NKS file, a patch rendered
// over itself a WAV file); one that is the same file as another output
// would keep only one of the two results. An input is the file the kernel
// opens (links followed by the kernel); an output the file the writer
// replaces, reached by the writer's own walk (ZT_WritePlace.h), so that a
// link the writer will not follow, or one the kernel resolves itself
// (/proc/self/fd/1), is judged as the writer will treat it. Files that
// exist are compared by device and inode (a hard link is the same file
// too); an output that does not exist yet by the folder it would be made
// in (device and inode) and its name there, a link to a file that does
// not exist yet standing for that file. An output that is a device or a
// FIFO is written in place, never replaced, and is compared with nothing.
//
// Thread contract: any thread but the audio thread (they ask the file
// system).
#pragma once

#include <sys/types.h>

#include <boost/filesystem/path.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ZT_STD {

// What a name on a command line stands for on the disk.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // Empty for a file that exists (device and inode are its own); else the
    // name it would be made under in the folder of device and inode.
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};

// The file a read of `path` reads; none when nothing is there.
std::optional<FileIdentity> inputIdentity(const boost::filesystem::path& path);
// The file or folder a write to `path` replaces, or the name it would make;
// none for a device, a FIFO or a socket, which are written in place, and
// for a path the writer cannot reach (its open says why).
std::optional<FileIdentity> outputIdentity(const boost::filesystem::path& path);

// A file a command line names, and what its messages call it ("--patch",
// "the preset").
struct NamedFile {
    std::string role;
    std::string path;
};

// Empty when no output is the same file as an input or as another output;
// else one line naming the first two found: "<output role> '<path>' is the
// same file as <input role> '<path>', which it would replace", or "<role>
// '<path>' and <role> '<path>' are the same file". Files that do not exist
// are passed over (their own checks name them).
std::string sameFileProblem(const std::vector<NamedFile>& inputs,
                            const std::vector<NamedFile>& outputs);

// Empty when the output `output` is no file in any of `folders` (folders
// a program reads its files from, the names of `folders` being what its
// messages call them: "the data folder"); else one line naming the first
// found: "<output role> '<path>' is a file of <folder role> '<folder>',
// which <reader> reads". A file is in a folder when the folder is the one
// the writer would replace it in, or any folder above that one (compared
// by device and inode, so a link or a bind mount that leads into the
// folder counts). A name not there yet, or a device or FIFO, which are
// written in place, are no such file.
std::string readFolderProblem(const std::vector<NamedFile>& folders, const NamedFile& output,
                              const std::string& reader);

// Whether a write to `path` goes to this program's own standard output
// (WritePlace::isStandardOutput: -o /dev/stdout, /proc/self/fd/1,
// /dev/fd/1, or the regular file or FIFO standard output was sent to; not
// a device both name, as -o /dev/null > /dev/null): its report lines then
// belong on standard error, so that what reads standard output gets the
// output's bytes alone.
bool isStandardOutput(const boost::filesystem::path& path);
// Where a program's report lines go: `out`, unless one of `outputs` (an
// empty one stands for none) is standard output: then `err`, or, with
// `quiet`, which keeps standard error for failures, `unreported`, which
// nobody reads.
std::ostream& reportStream(const std::vector<std::string>& outputs, bool quiet, std::ostream& out,
                           std::ostream& err, std::ostream& unreported);

}  // namespace ZT_STD
