// The soundset jobs the archive receiver starts on threads of their own
// when packages or folders are dropped on the editor: unpacking packages
// into plain folders, verifying soundset sources, and packing folders (after
// a verify that passed) into packages. Each job reports through its
// Progress and ends through the context protocol (ZT_ArchiveThreadContext.h):
// on every way out the progress is finished and the context's state set to
// "finished" as the job's last act.
//
// The names of the job bodies drop the double underscore the jobs are known
// by elsewhere: such names are reserved in C++.
//
// Thread contract: the job bodies run on their own job thread; questions
// reach the main thread through the context's poll.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"
#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"

namespace ZT_FileArchive {

// Creates `path` with its missing parents when it does not exist; true when
// it then is a folder. Failures are logged and give false.
bool ensureDestinationDirectory(const boost::filesystem::path& path);

// The unpack job: each package becomes a plain folder beside it (or in
// `destination` when given). The context's `answer` decides about existing
// destinations (4 ask once, 3 replace, 1 skip).
void unpack(const std::vector<boost::filesystem::path>& sources,
            const std::optional<boost::filesystem::path>& destination, Verbose verbose,
            const std::shared_ptr<Progress>& progress,
            const std::shared_ptr<PackThreadContext>& context);

// The pack job: each folder or package becomes a package of `type` (2 to 4)
// beside it (or in `destination` when given).
void pack(Type type, const std::vector<boost::filesystem::path>& sources,
          const std::optional<boost::filesystem::path>& destination, Verbose verbose,
          const std::shared_ptr<Progress>& progress,
          const std::shared_ptr<PackThreadContext>& context);

// The verify job: one record per path in the context; true when no path has
// a problem (true for an empty list). Finishes the progress and the context
// itself only when the context's `standalone` is not 0.
bool verifyArchive(const std::vector<boost::filesystem::path>& sources, Verbose verbose,
                   const std::shared_ptr<Progress>& progress,
                   const std::shared_ptr<VerifyThreadContext>& context);

// The body of the pack thread the receiver starts: verify, then pack beside
// the sources when the verify passed; otherwise only finish.
void verifyAndPackJob(Type type, const std::vector<boost::filesystem::path>& sources,
                      Verbose verbose, const std::shared_ptr<Progress>& progress,
                      const std::shared_ptr<VerifyThreadContext>& context);

}  // namespace ZT_FileArchive
