/*
 * Fills one node of the preset tree from two sources: its presets come from the database, selected
 * by the bound folder path, while its children come from directories on disk or from a tree of
 * cached folder nodes. Counting and listing both go through queryableDatabase, which answers only
 * when list, database and condition are in place, so setPath has to run first. Both ways of
 * building children clear the old ones, attach the new ones to their parent and sort them.
 */
#include "ZT_Files/PresetFolders/PresetDBFolder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/ZT_Log.h"

namespace fs = boost::filesystem;

namespace {

// One bound parameter in place of the path pasted into the condition: a
// folder named with quotes, GLOB or LIKE characters selects itself only.
constexpr const char* kCondition = "p.path = ?1";

// The directory's canonical form, empty when it cannot be had.
std::string canonicalOf(const std::string& path) {
    boost::system::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    return ec ? std::string() : canonical.string();
}

}  // namespace

PresetDBFolder::PresetDBFolder(std::string name, std::string fsPath)
    : PresetFileFolder(std::move(name), std::move(fsPath)) {}

// Until this has run the condition is empty and queryableDatabase answers null, so the folder
// counts 0 and lists nothing. The condition text is the same for every folder; what differs is the
// path bound at query time.
void PresetDBFolder::setPath(const std::string& value) {
    PresetFolder::setPath(value);
    m_condition = kCondition;
}

// A non-null answer also proves that getPresetList() is not null, which getPresetCount and
// getPresets rely on when they read showJunk() without another test.
ZT_Presets::Database* PresetDBFolder::queryableDatabase() {
    ModulePresetList* list = getPresetList();
    if (!list || !list->database || !list->databaseQueryable() || m_condition.empty())
        return nullptr;
    return list->database.get();
}

int32_t PresetDBFolder::getPresetCount() {
    ZT_Presets::Database* database = queryableDatabase();
    if (!database) return 0;
    try {
        return database->countWithBindings(
            ZT_Presets::sqlCountPresets(m_condition, getPresetList()->showJunk(), std::nullopt),
            {path});
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: could not count the presets of '{}' - {}", path, e.what()).c_str());
        return 0;
    }
}

std::vector<PresetListItem> PresetDBFolder::getPresets() {
    ZT_Presets::Database* database = queryableDatabase();
    if (!database) return {};
    ModulePresetList* list = getPresetList();
    // fsPath is the directory on disk, path the value bound in the query; once the directory is
    // gone the database is not asked for rows.
    if (!list->checkFileExists(fsPath)) return {};
    try {
        std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> records =
            database->queryPresetsWithBindings(
                ZT_Presets::sqlPresets(m_condition, list->showJunk(), std::nullopt), {path});
        return makePresetListItemsInNameOrder(records, this);
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: could not list the presets of '{}' - {}", path, e.what()).c_str());
        return {};
    }
}

void PresetDBFolder::rescanDirectory() {
    // The canonical folders from the top of the scan down to the folder
    // being listed: a link to one of them would make the mirror endless.
    struct Frame {
        PresetDBFolder* folder;
        std::vector<std::string> above;
    };
    // An explicit stack keeps deep directory trees off the call stack. Its raw folder pointers
    // stay valid because a folder's children are cleared only when its own frame is handled,
    // before frames for new children exist.
    std::vector<Frame> stack{{this, {}}};
    if (const std::string own = canonicalOf(fsPath); !own.empty())
        stack.back().above.push_back(own);
    while (!stack.empty()) {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        PresetDBFolder* folder = frame.folder;
        folder->clearChildren();
        try {
            for (fs::directory_iterator it(folder->fsPath), end; it != end; ++it) {
                boost::system::error_code ec;
                if (!fs::is_directory(it->path(), ec)) continue;
                const std::string canonical = canonicalOf(it->path().string());
                // Only folders above are compared, so two links to one place side by side are both
                // listed. With above = {/a, /a/b}, a link to /a is skipped; an entry without a
                // canonical form cannot be compared and is kept.
                if (!canonical.empty() && std::find(frame.above.begin(), frame.above.end(),
                                                    canonical) != frame.above.end()) {
                    ZT_STD::printv("%s", fmt::format("NOTE: '{}' leads back to a folder above it; "
                                                     "not listed again.",
                                                     it->path().string())
                                             .c_str());
                    continue;
                }
                auto child = std::make_unique<PresetDBFolder>(it->path().filename().string(),
                                                              it->path().string());
                child->setParent(folder, true);
                folder->appendChild(std::move(child));
            }
        } catch (const std::exception& e) {
            // Children found before the failure stay, and the scan goes on with the remaining
            // frames.
            ZT_STD::printv("Warning: Can't access directory: %s error: %s\n",
                           folder->fsPath.c_str(), e.what());
        }
        folder->sortChildren();
        // The first child is listed next, as the recursion would.
        for (auto it = folder->children.rbegin(); it != folder->children.rend(); ++it) {
            // The cast holds because the loop above made each child as a PresetDBFolder.
            auto* child = static_cast<PresetDBFolder*>(it->get());
            // Each child gets its own copy of the chain, so a folder never blocks its siblings.
            Frame next{child, frame.above};
            if (const std::string own = canonicalOf(child->fsPath); !own.empty())
                next.above.push_back(own);
            stack.push_back(std::move(next));
        }
    }
}

std::unique_ptr<PresetFileFolder> PresetDBFolder::makeChildFolder(PresetFolder*,
                                                                  const std::string& childName,
                                                                  const std::string& childPath) {
    return std::make_unique<PresetDBFolder>(childName, childPath);
}

void PresetDBFolder::buildFromFolderCache(const ZT_Presets::FolderNode* node) {
    clearChildren();
    if (!node) return;
    for (const ZT_Presets::FolderNode& c : node->children) {
        auto child =
            std::make_unique<PresetDBFolder>(fs::path(c.fsPath).filename().string(), c.fsPath);
        // The subtree is built before the child is attached. Nothing keeps a pointer to the node,
        // so it only has to outlast this call.
        child->buildFromFolderCache(&c);
        child->setParent(this, true);
        appendChild(std::move(child));
    }
    sortChildren();
}
