// The rule every lock file of the program keeps (the preset database's
// owner and set-up locks, the preference file's lock): a lock is waited
// for only while another process holds it (ZT_Platform::lockFileWaiting);
// anything else that keeps it (no regular file at its name, none that can
// be made, no locks on that file system) holds for every process alike, so
// nobody will ever hold it and waiting would never end. The taker then
// says why, in the words of lockFileProblem, and either ends its work or,
// where nothing can be lost without the lock, goes on without it.
//
// Thread contract: any thread but the audio thread (they ask the file
// system).
#pragma once

#include <string>

#include "Platform/ZT_LockFile.h"

namespace ZT_STD {

// Why no process can take the lock file at `path`, as a user reads it:
// "'<path>' is a folder, not a regular file" (a FIFO, a link, ...),
// "'<path>' cannot be made or opened: Permission denied" or "'<path>'
// cannot be locked: No locks available"; empty when `result` took the lock
// or another holder has it.
std::string lockFileProblem(const std::string& path, const ZT_Platform::LockFileResult& result);

}  // namespace ZT_STD
