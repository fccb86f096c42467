// Unpacking one package into a new folder, all or nothing.
//
// The package is judged whole first (ZT_ArchiveLimits.h). Its members are
// then written into a hidden staging folder made beside the target (same
// file system, so the last step is a rename), each member's place built by
// confinedTarget under the staging folder and every file created with
// O_EXCL. When all are written the staging folder is renamed to the target,
// which must not exist yet; a failure or a stop removes the staging folder,
// so the target's parent is left as it was.
//
// Thread contract: runs on the job thread that owns the reader; `stopped`
// is polled between members from that thread.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"

namespace ZT_FileArchive {

// Empty on success, else the reason (nothing was written).
std::string unpackArchive(Reader& reader, const boost::filesystem::path& target,
                          const PackageLimits& limits = {}, const FreeSpaceQuery& freeSpace = {},
                          const std::function<bool()>& stopped = {});

}  // namespace ZT_FileArchive
