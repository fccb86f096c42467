/*
 * Shared steps around the real work of a job: making a destination folder, settling what happens
 * to an existing item, and bringing a finished result to its name. A caller tests its walked place
 * with somethingAt, lets replaceExisting decide when something is there, builds the result in the
 * folder from workFolderBeside and passes that folder on to moveResultInPlace. Failures come back
 * as text that the caller can show. The context's answer is shared by the items of a job, so it
 * carries over from one item to the next.
 */
#include "ZT_Files/Archive/ZT_SoundsetJobSupport.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

bool ensureDestinationDirectory(const fs::path& path) {
    try {
        // A failing create_directories throws and ends in the catch below. The test after it turns
        // down a path that exists but is a plain file.
        if (!fs::exists(path)) fs::create_directories(path);
        return fs::is_directory(path);
    } catch (const std::exception& e) {
        detail::logf("Error: exception for desintation dir {} - {}", path.string(), e.what());
        return false;
    }
}

namespace detail {

void askOverwrite(PackThreadContext& context, const fs::path& existing) {
    PackThreadContext* answerTo = &context;
    const std::string shown = existing.string();
    context.ask([answerTo, shown] {
        std::string clicked;
        runAlert(clicked, fmt::format("'{}' already exist in the location.", shown), "What to do?",
                 {"Replace", "Skip"}, ZT_Alert::kInformational);
        answerTo->answer = clicked == "Replace" ? kPackReplace : kPackSkip;
    });
}

bool replaceExisting(PackThreadContext& context, const fs::path& existing) {
    // The reply is stored in the context, so once it is Replace or Skip, later items of the job go
    // by it without a second question.
    if (context.answer == kPackAsk) askOverwrite(context, existing);
    return context.answer != kPackSkip;
}

bool somethingAt(const ZT_STD::WritePlace& place) {
    return place.exists() || place.followedLastLink();
}

fs::path withoutTrailingSeparator(const fs::path& path) {
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

std::unique_ptr<ZT_WorkFolder> workFolderBeside(const ZT_STD::WritePlace& place,
                                                const fs::path& shownFolder, const std::string& job,
                                                std::string& error) {
    // A negative descriptor means the walk holds no folder, so there is nothing to make a work
    // folder in.
    if (place.folder() < 0) {
        error = fmt::format("'{}' is no place a result can be put in",
                            place.shownEnd().empty() ? shownFolder.string() : place.shownEnd());
        return nullptr;
    }
    auto work =
        std::make_unique<ZT_WorkFolder>(place.folder(), shownFolder.string(), place.name(), job);
    if (!work->path().empty()) return work;
    error = fmt::format("could not make a folder in '{}': {}", work->parent().string(),
                        std::strerror(work->errorNumber()));
    return nullptr;
}

std::string moveResultInPlace(const ZT_WorkFolder& work, const std::string& item,
                              const ZT_STD::WritePlace& place, const fs::path& destination,
                              bool replace) {
    struct stat st {};
    // Looks at the name itself, not through a link, so a link that leads nowhere goes to the trash
    // too. If the old item has vanished meanwhile, the trash step is skipped. It has to come
    // before the move, which refuses a name that is taken.
    if (replace && ::fstatat(place.folder(), place.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !moveItemToTrash(destination))
        return fmt::format("'{}' could not be moved to the trash, it is kept",
                           destination.string());
    if (const int error = work.moveItemTo(item, place.folder(), place.name()))
        return fmt::format("could not move the result to '{}': {}", destination.string(),
                           std::strerror(error));
    return {};
}

}  // namespace detail
}  // namespace ZT_FileArchive
