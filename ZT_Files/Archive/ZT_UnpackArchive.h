// Unpacking one package into a new folder, all or nothing.
//
// The target is reached as every writer reaches its output (the one path
// walk, ZentrixFrame/Files/ZT_WritePlace.h): links followed as the kernel
// follows them ("l/../x" through a link is beside the folder the link
// leads to), another user's link in a sticky folder not at all, and
// something at its name (a link that leads nowhere too) never replaced.
// The package is judged whole first (ZT_ArchiveLimits.h). Its members are
// then written into a hidden work folder made in the target's folder (same
// file system, so the last step is a rename; ZT_Files/ZT_WorkFolder.h),
// each member's folders made and its file created one name at a time in
// folders held open (O_EXCL, never through a link). When all are written
// the work folder is renamed to the target, in the folder the walk held,
// never replacing; a failure or a stop removes the work folder, so the
// target's folder is left as it was.
//
// Thread contract: runs on the job thread that owns the reader; `stopped`
// is polled between members from that thread.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"

namespace ZT_FileArchive {

// Empty on success, else the reason (nothing was written).
std::string unpackArchive(Reader& reader, const boost::filesystem::path& target,
                          const PackageLimits& limits = {}, const FreeSpaceQuery& freeSpace = {},
                          const std::function<bool()>& stopped = {});
// The same into the new folder `name` in the folder `folder` (a
// descriptor; O_PATH will do), which messages show as `shownTarget`.
std::string unpackArchiveAt(Reader& reader, int folder, const std::string& name,
                            const boost::filesystem::path& shownTarget,
                            const PackageLimits& limits = {}, const FreeSpaceQuery& freeSpace = {},
                            const std::function<bool()>& stopped = {});

// Why the output `target` of a job that writes only what is new (unpack,
// pack) cannot be written, walked as in unpackArchive: the walk's reason
// after "cannot write '<target>': ", or "'<target>' already exists." when
// something (a link that leads nowhere too) is at its name. Empty when it
// can; `place` then holds its folder and name.
std::string newOutputProblem(const ZT_STD::WritePlace& place,
                             const boost::filesystem::path& target);

}  // namespace ZT_FileArchive
