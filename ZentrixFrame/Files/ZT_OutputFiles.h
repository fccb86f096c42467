// The files a program's command line names, judged before anything is
// written, and the reasons it gives when an output cannot be written.
//
// An output that is the same file as one of the inputs would lose that
// input (a preset exported over itself became an NKS file, a patch rendered
// over itself a WAV file); one that is the same file as another output
// would keep only one of the two results. Files that exist are compared as
// the kernel reaches them, by device and inode, through links (a hard link
// is the same file too); an output that does not exist yet by the folder it
// would be made in (device and inode) and its name there, a link to a file
// that does not exist yet standing for that file. An output that is a
// device or a FIFO is written in place, never replaced, and is compared
// with nothing.
//
// The reasons name what refused: the folder that does not exist (also the
// one a link leads into), the file that may not be changed or the folder
// that may not be written into or looked into, rather than the system's
// "Permission denied" or a folder the link does not lead to.
//
// Thread contract: any thread but the audio thread (they ask the file
// system).
#pragma once

#include <sys/types.h>

#include <boost/filesystem/path.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ZT_STD {

class WholeFileWriter;

// What a name on a command line stands for on the disk.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // Empty for a file that exists (device and inode are its own); else the
    // name it would be made under in the folder of device and inode, or,
    // when that folder does not exist either, the whole path, lexically.
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};

// Where a write to `path` goes: `path`, or the end of its links, followed
// one by one as the kernel follows them on a create (a link that leads to
// nothing yet leads to the name it holds). At most 40 links.
boost::filesystem::path linkedPath(const boost::filesystem::path& path);

// The file a read of `path` reads; none when nothing is there.
std::optional<FileIdentity> inputIdentity(const boost::filesystem::path& path);
// The file or folder a write to `path` replaces, or the name it would make;
// none for a device, a FIFO or a socket, which are written in place.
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

// Why `folder` can hold no new file, or empty when it can: "the folder
// '<folder>' does not exist", "'<part>' is a file, not a folder", "you may
// not look into the folder '<part>'" (the first part of the path that
// refuses), "its path leads through too many links".
std::string folderProblem(const boost::filesystem::path& folder);

// Why a write to the output `path` failed with the system's error number
// `code`, in the words of someone who makes music rather than of the
// system: "the folder '<folder>' does not exist" (through a link: "it links
// to '<end>', and the folder '<folder>' does not exist"), "you may not
// change this file", "you may not write into the folder '<folder>'", "the
// disk is full", ...
std::string outputWriteReason(int code, const boost::filesystem::path& path);

// Why `writer`, opened on the output `path`, failed: its own problem when
// it has one (a path that is no regular file, a temporary file removed
// under it), else outputWriteReason of its error number.
std::string outputFailure(const WholeFileWriter& writer, const boost::filesystem::path& path);

}  // namespace ZT_STD
