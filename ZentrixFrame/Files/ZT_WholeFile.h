// Reading and replacing a file's whole content.
//
// Reading copies the bytes (no mapping: a file that another program cuts
// while it is read gives a short read, never a fault).
//
// Replacing never leaves a file cut by a crash or a full disk: the bytes
// go to a hidden temporary file beside it (".<name>.<pid>.<serial>.tmp",
// so no two writers share one, and no folder listing shows it), are
// flushed to the disk, and the temporary file then takes the old one's
// place in one rename. Readers see either the old content or the new,
// never a mix. The replaced file keeps its permission bits, and a link is
// written through: the file it leads to gets the new bytes, the link stays.
// A process killed while it writes leaves its temporary file; the next
// replace of that file removes it, and so does a sweep of the folder
// (removeStaleTemporaryFiles, which a preset save runs).
//
// Thread contract: any thread but the audio thread (file I/O). Two threads
// replacing the same file at once each write their own temporary file; the
// later rename wins. Callers that care serialise their writers.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZT_STD {

// The whole file at `path`; false (and `out` empty) when it is missing, no
// regular file, or cannot be read. An empty file reads as true and empty.
bool readWholeFile(const boost::filesystem::path& path, std::string& out);

// True when `path` now holds exactly `bytes`. False with the system's
// reason in `error` (when given) when the file may not be written (a
// read-only file is refused, to the superuser too), or the temporary file
// could not be written or renamed; the old file is then untouched and no
// temporary file is left behind.
bool replaceFile(const boost::filesystem::path& path, std::string_view bytes,
                 std::string* error = nullptr);

// Why `path`, given to a program as a file to read (a `what`: "patch file",
// "GUI script"), cannot be one, or empty when it can: "<path>: no such
// <what>", "<path> is a folder, not a <what>", "<path> is not a regular
// file" (a FIFO or a device could keep a reader waiting, or never end),
// "cannot read <path>: <reason>", or, with `maxBytes` above 0, "<path> is
// larger than a <what> can be (<n> MiB)". Checked before the file is read,
// so that each program names a folder a folder.
std::string inputFileProblem(const boost::filesystem::path& path, std::string_view what,
                             uint64_t maxBytes = 0);

// The name of replaceFile's temporary file for the file named `fileName`.
std::string temporaryNameFor(const std::string& fileName, long pid, unsigned serial);

// Removes the temporary files that replaceFile left in `folder` when its
// process ended before the rename: those whose process no longer runs and
// that nobody holds open for writing. The number removed.
int removeStaleTemporaryFiles(const boost::filesystem::path& folder);

}  // namespace ZT_STD
