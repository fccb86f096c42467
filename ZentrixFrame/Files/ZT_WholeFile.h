// Reading and replacing a file's whole content.
//
// Reading copies the bytes (no mapping: a file that another program cuts
// while it is read gives a short read, never a fault).
//
// Replacing never leaves a file cut by a crash or a full disk: the bytes
// go to a temporary file beside it ("<name>.<pid>.<serial>.tmp", so no two
// writers share one), are flushed to
// the disk, and the temporary file then takes the old one's place in one
// rename. Readers see either the old content or the new, never a mix.
//
// Thread contract: any thread but the audio thread (file I/O). Two threads
// replacing the same file at once each write their own temporary file; the
// later rename wins. Callers that care serialise their writers.
#pragma once

#include <boost/filesystem/path.hpp>
#include <string>
#include <string_view>

namespace ZT_STD {

// The whole file at `path`; false (and `out` empty) when it is missing, no
// regular file, or cannot be read. An empty file reads as true and empty.
bool readWholeFile(const boost::filesystem::path& path, std::string& out);

// True when `path` now holds exactly `bytes`. False with the system's
// reason in `error` (when given) when the temporary file could not be
// written or renamed; the old file is then untouched and no temporary file
// is left behind.
bool replaceFile(const boost::filesystem::path& path, std::string_view bytes,
                 std::string* error = nullptr);

}  // namespace ZT_STD
