// The body of the pack thread the archive receiver starts for a pack drop:
// verify the sources, and pack them beside themselves only when the verify
// passed.
//
// The verify runs with `standalone` 0, so that it leaves finishing the
// progress and the context to this body: a verify that finished them
// itself would let the receiver join the thread while the pack still ran.
//
// Thread contract: the job's own thread (ZT_SoundsetJobs.h).
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"

namespace ZT_FileArchive {

void verifyAndPackJob(Type type, const std::vector<boost::filesystem::path>& sources,
                      Verbose verbose, const std::shared_ptr<Progress>& progress,
                      const std::shared_ptr<VerifyThreadContext>& context) {
    bool passed = false;
    try {
        context->standalone = 0;
        passed = verifyArchive(sources, verbose, progress, context);
    } catch (const std::exception& e) {
        detail::logf("ERROR: verify before packing failed - {}", e.what());
    }
    if (passed) return pack(type, sources, std::nullopt, verbose, progress, context);
    progress->finish();
    context->setFinished();
}

}  // namespace ZT_FileArchive
