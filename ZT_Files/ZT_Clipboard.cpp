/*
 * Builds dragged items, reads their content back and resets the state that the two sides of a drag
 * share. An item's content tag says which of its fields is valid: the factories set tag and field
 * together, and the getters check the tag before they hand a field out. A promised item has no
 * paths until its promiser is asked to write the files, so code that wants paths has to test for a
 * promise first.
 */
#include "ZT_Files/ZT_Clipboard.h"

#include <fmt/format.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "ZentrixFrame/ZT_Log.h"

namespace ZT_Clipboard {

Type presetKindFromModuleType(std::string_view module) {
    if (module == "main") return kPatch;
    if (module == "Tuning") return kTuning;
    return module.empty() ? kUnknown : kModulePreset;
}

std::string makePromiseFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-promise-XXXXXX";
    // mkdtemp replaces the six X in place, so the pattern must be a writable buffer, and after
    // success it holds the folder's path.
    if (!::mkdtemp(pattern.data())) {
        ZT_STD::printv("%s", fmt::format("ERROR: could not make a folder for promised files at "
                                         "'{}' - {}",
                                         pattern, std::strerror(errno))
                                 .c_str());
        return {};
    }
    return pattern;
}

Item Item::withPaths(Type contentType, Paths paths) {
    Item item;
    item.contentType = contentType;
    item.content = Content::kPaths;
    item.paths = std::move(paths);
    return item;
}

Item Item::withPromiser(Type contentType, Promiser* promiser) {
    Item item;
    item.contentType = contentType;
    item.promised = true;
    item.content = Content::kPromiser;
    item.promiser = promiser;
    return item;
}

const Item::Paths& Item::getPaths() const {
    if (content == Content::kPaths) return paths;
    throw std::logic_error("the clipboard item holds no file paths");
}

std::optional<std::string> Item::getString(const std::string& key) const {
    const boost::any* value = findUserData(key);
    if (!value) return std::nullopt;
    if (const auto* text = boost::any_cast<std::string>(value)) return *text;
    return std::nullopt;
}

Item::Paths Item::getStringList(const std::string& destination) {
    // A promise already recorded for this very destination is answered from the user data, so the
    // promiser does not write twice. Any other destination makes it write again.
    if (const std::optional<std::string> written = getString("PromisedPath");
        written && *written == destination) {
        return {*written};
    }
    Promiser* writer = getPromiser();
    if (!writer) throw std::logic_error("the clipboard item carries no promise");
    return writer->getPromisedPaths(*this, destination);
}

std::optional<bool> Item::pathsOnSameVolume(const std::string& path) const {
    // getPaths throws for a promiser's content, so promised items leave before the loop.
    if (kind != kFileItem || promised) return std::nullopt;
    try {
        struct stat target {};
        if (::lstat(path.c_str(), &target) != 0) return true;
        for (const std::string& p : getPaths()) {
            struct stat item {};
            // lstat looks at a link itself, so a link counts for the volume it lies on and not for
            // its target's.
            if (::lstat(p.c_str(), &item) != 0) continue;
            if (item.st_dev != target.st_dev) return false;
        }
        return true;
    } catch (const std::exception& e) {
        ZT_STD::printv("%s", fmt::format("Error-pathsOnSameVolume: {}", e.what()).c_str());
        return true;
    }
}

}  // namespace ZT_Clipboard

namespace ZT_Clipboard {

int32_t countAffectedItems(const std::vector<Item>& items) {
    int32_t n = 0;
    for (const Item& item : items) {
        // A promised item counts as one, however many files its promiser will write: one such item
        // and one with three paths give 4.
        if (item.promised)
            n += 1;
        else if (item.content == Item::Content::kPaths)
            n += static_cast<int32_t>(item.paths.size());
    }
    return n;
}

}  // namespace ZT_Clipboard

namespace ZT_DragDrop {

void SessionCore::setInfo(const Info& info) {
    // The flag is only raised here and never lowered, so a change stays noted when the same text
    // is set again.
    if (info.mMessage != mInfo.mMessage ||
        (!info.mMessage.empty() && info.mMessageArg != mInfo.mMessageArg))
        mInfoTextUpdated = true;
    mInfo = info;
}

void SessionCore::reset() {
    mClipboard.items.clear();
    mClipboard.initiator = nullptr;
    mClipboard.operations = ZT_Clipboard::kOperationNone;
    mState = 0;
    // This must look at the old message, before it is overwritten below.
    if (!mInfo.mMessage.empty()) mInfoTextUpdated = true;
    mInfo.mAffectedItems = 0;
    mInfo.mOperation = ZT_Clipboard::kOperationNone;
    mInfo.mMessage = "Not Allowed";
    mInfo.mMessageArg.clear();
}

}  // namespace ZT_DragDrop
