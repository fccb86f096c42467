#include "ZT_Files/Archive/ZT_SoundsetJobSupport.h"

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

bool ensureDestinationDirectory(const fs::path& path) {
    try {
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
    if (context.answer == kPackAsk) askOverwrite(context, existing);
    return context.answer != kPackSkip;
}

bool somethingAtPath(const fs::path& path) {
    boost::system::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    return type != fs::file_not_found && type != fs::status_error;
}

fs::path withoutTrailingSeparator(const fs::path& path) {
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

std::unique_ptr<ZT_WorkFolder> workFolderBeside(const fs::path& destination, const std::string& job,
                                                std::string& error) {
    auto work = std::make_unique<ZT_WorkFolder>(destination.parent_path(),
                                                "." + destination.filename().string() + "." + job);
    if (!work->path().empty()) return work;
    error = fmt::format("could not make a folder in '{}': {}", work->parent().string(),
                        std::strerror(work->errorNumber()));
    return nullptr;
}

std::string moveResultInPlace(const fs::path& result, const fs::path& destination, bool replace) {
    if (replace && somethingAtPath(destination) && !moveItemToTrash(destination))
        return fmt::format("'{}' could not be moved to the trash, it is kept",
                           destination.string());
    if (const int error = ZT_Platform::renameNoReplace(result.c_str(), destination.c_str()))
        return fmt::format("could not move the result to '{}': {}", destination.string(),
                           std::strerror(error));
    return {};
}

}  // namespace detail
}  // namespace ZT_FileArchive
