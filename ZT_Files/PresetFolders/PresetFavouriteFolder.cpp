/*
 * Shows favourite marks as tree folders: one folder per mark, and a parent for all of them. A mark
 * is a position in the database's first tag group, and markTagID turns it into the tag id used for
 * counting, listing and clearing. Dropped presets and folders get the mark through
 * setFavouriteMarks, while a dropped favourites file is resolved to a path, scanned and imported.
 * Dragging out runs the other way: createDragItem adds a promise and addToDragItem writes the
 * file.
 */
#include "ZT_Files/PresetFolders/PresetFavouriteFolder.h"

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"
#include "ZT_Files/Presets/ZT_FavouritesScan.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

bool isVisiblePreset(const std::string& path) {
    return isVisiblePresetFileName(path);
}

// The tag id of a mark: the mark-th tag of the favourites group (the
// description's first group).
std::optional<int64_t> markTagID(const Database& database, int32_t mark) {
    // With three tags in the first group, marks 0 to 2 have an id, while 3 and -1 have none.
    // Callers take a missing id as no presets or as nothing to clear.
    const auto& groups = database.tagDescription().groups;
    if (groups.empty() || mark < 0 || size_t(mark) >= groups.front()->tags.size())
        return std::nullopt;
    return groups.front()->tags[size_t(mark)].tagID;
}

struct ProductNames {
    std::string manufacturer, main, sub;
};

// Without a host the names come from the value-initialised description. strnlen stops at the
// field's size, so a field filled to its last byte without a terminator is not read past its end.
ProductNames productNames(ModulePresetList& list) {
    ZT_ProcessDescription description{};
    if (ZT_PresetHost* host = list.host()) host->getProcessDescription(description);
    const auto text = [](const char* field, size_t size) {
        return std::string(field, strnlen(field, size));
    };
    return {text(description.manufacturer, sizeof description.manufacturer),
            text(description.main, sizeof description.main),
            text(description.sub, sizeof description.sub)};
}

// Nothing is written unless the database is ready, and the caller is not told. A mark's folder
// passes its own mark, the parent folder passes none.
void writeFavourites(PresetFolder& folder, const std::string& target, std::optional<int32_t> mark) {
    ModulePresetList* list = folder.getPresetList();
    if (!list || !list->database || list->database->state() != ZT_Presets::kReady) return;
    const ProductNames names = productNames(*list);
    list->database->writeFavouritesFile(target, names.manufacturer, names.main, names.sub, mark);
}

void addFavouritesItem(PresetFolder& folder, ZT_Clipboard::Clipboard& clipboard,
                       ZT_Clipboard::Promiser* promiser) {
    ZT_Clipboard::Item item = ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kFavourites, promiser);
    item.setUserData("DropName", folder.getActionName() + ".vorn-fav");
    clipboard.addItem(item);
}

// The favourites-file item a drop looks at: promised, or of exactly one
// path; null otherwise.
ZT_Clipboard::Item* favouritesItem(ZT_DragDrop::SessionCore& session) {
    ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kFavourites);
    if (!item || (!item->promised && item->paths.size() != 1)) return nullptr;
    return item;
}

}  // namespace

// Marks outside -1 to 98 have no icon and give null, as does a missing editor.
ZT_Graphic* favouriteIconName(int32_t mark, ZT_PresetEditor* provider) {
    if (!provider) return nullptr;
    if (mark == -1) return provider->getGraphic("FavIcon-None");
    if (mark == 0) return provider->getGraphic("JunkIcon");
    if (mark >= 1 && mark <= 98)
        return provider->getGraphic(("FavIcon-" + std::to_string(mark)).c_str());
    return nullptr;
}

// Answers an empty string when no file can be had. For a promised item the first success is stored
// under PromisedPath, so hovering and the later drop share one file; a failure is not stored, so
// the next call tries again with a new folder.
std::string resolveFavouritesFilePath(ZT_Clipboard::Item& item) {
    if (!item.promised) return item.paths.empty() ? std::string() : item.paths.back();
    if (std::optional<std::string> written = item.getString("PromisedPath")) return *written;
    // A folder of this user's alone, new for each promise: nobody else can
    // put a file there for the import to read.
    const std::string folder = ZT_Clipboard::makePromiseFolder();
    if (folder.empty()) return {};
    try {
        const std::vector<std::string> paths = item.getStringList(folder);
        if (paths.empty()) return {};
        item.setUserData("PromisedPath", paths.back());
        return paths.back();
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s", fmt::format("ERROR: Can't create temp file {} - {}", folder, e.what()).c_str());
        return {};
    }
}

// Leaves info untouched when the file is refused, so the caller's default answer stands.
void getFavouritesFileDropInfo(ZT_DragDrop::SessionCore& session, ZT_Clipboard::Item& item,
                               ZT_DragDrop::Info& info, std::optional<int32_t> targetMark) {
    const std::string path = resolveFavouritesFilePath(item);
    const ZT_Presets::FavouritesScan scan = ZT_Presets::scanFavouritesFile(path);
    if (scan.error) return;
    const bool oneMark = scan.marks.size() == 1;
    if (targetMark) {
        // A file of several marks cannot be mapped onto one target mark, so a mark's folder
        // refuses it.
        if (!oneMark) return;
        const int32_t m = scan.marks.front();
        // The %1 passes through fmt::format unchanged, since only braces mean something to it, and
        // is left for mMessageArg. A file of mark 3 over the folder of mark 5 names mark 3 in the
        // message and mark 5 in the argument.
        info.mMessage =
            m == *targetMark ? "Import %1" : fmt::format("Import {} to %1", favouriteMarkName(m));
        info.mMessageArg = favouriteMarkName(*targetMark);
    } else {
        // A file that holds mark 0 alone is not offered on the parent; a mark's folder still takes
        // it through the branch above.
        if (oneMark && scan.marks.front() == 0) return;
        info.mMessage = "Import Favourites";
        info.mMessageArg.clear();
    }
    info.mAffectedItems = 1;
    const int32_t operation = (session.mClipboard.operations & ZT_Clipboard::kOperationUnpack)
                                  ? ZT_Clipboard::kOperationUnpack
                                  : 0;
    info.mOperation = operation;
    session.mInfo.mOperation = operation;
}

// Works in the order scan, question, check, clear, apply, notify. No mark is touched if the scan
// fails, the user stops or the database is not ready. targetMark is set for a drop on one mark's
// folder and empty for a drop on the parent.
void importFavouritesFile(ZT_Clipboard::Item& item, std::optional<int32_t> targetMark,
                          ModulePresetList* list, int32_t oldFavourites,
                          const std::optional<std::vector<int32_t>>& existingMarks) {
    const std::string path = resolveFavouritesFilePath(item);
    const ZT_Presets::FavouritesScan scan = ZT_Presets::scanFavouritesFile(path);
    if (scan.error) {
        showAlertOK("Import Favourties", "Can't import Favourites file");
        return;
    }
    std::optional<int32_t> single;
    if (scan.marks.size() == 1) single = scan.marks.front();
    if (targetMark && !single) return;
    // When the file's one mark is also the only one in use, replacing all and replacing that mark
    // come to the same, so the question leaves out "Replace All".
    const bool onlyThisMark =
        single && existingMarks && existingMarks->size() == 1 && existingMarks->front() == *single;
    // This text is also what the answer is compared with below, so the button and the comparison
    // must share the one string.
    const std::string replaceButton =
        single && !targetMark ? "Replace Fav " + std::to_string(*single) : std::string("Replace");
    // Without old favourites there is nothing to replace, so no question is asked and the import
    // merges.
    std::string answer = "Merge";
    if (oldFavourites != 0) {
        std::string message;
        std::vector<std::string> buttons;
        if (targetMark) {
            message = *single == *targetMark
                          ? fmt::format("Import {}", favouriteMarkName(*targetMark))
                          : fmt::format("Import {} to {}", favouriteMarkName(*single),
                                        favouriteMarkName(*targetMark));
            buttons = {"Replace", "Merge", "Stop"};
        } else if (single) {
            message = fmt::format("Import {}", favouriteMarkName(*single));
            buttons = onlyThisMark
                          ? std::vector<std::string>{replaceButton, "Merge", "Stop"}
                          : std::vector<std::string>{"Replace All", replaceButton, "Merge", "Stop"};
        } else {
            message = "Import all Favourites";
            buttons = {"Replace", "Merge", "Stop"};
        }
        // Emptied so that an alert that sets no answer ends in the return below, like "Stop",
        // instead of merging.
        answer.clear();
        runAlert(answer, message, "What to do with old Favourites?", buttons,
                 ZT_Alert::kInformational);
    }
    bool clear = false;
    std::optional<int32_t> target = targetMark;
    // For a file of mark 3 dropped on the parent, "Replace Fav 3" sets target to 3, so just that
    // tag is cleared, while "Replace All" leaves target empty and clearTags runs without a list.
    if (answer == "Replace All") {
        clear = true;
    } else if (answer == replaceButton) {
        clear = true;
        if (!targetMark && single) target = single;
    } else if (answer != "Merge") {
        return;
    }
    if (!list || !list->database || list->database->state() != ZT_Presets::kReady) return;
    Database& database = *list->database;
    const ProductNames names = productNames(*list);
    // Source and target are set together: a file of mark 3 dropped on mark 5 gives source 3 and
    // target 5, while "Merge" on the parent gives neither and no single mark is picked out.
    const std::optional<int32_t> source = target ? single : std::nullopt;
    // The whole file is checked before a mark is cleared: a file of another
    // product, or one that is no favourites file, leaves every mark.
    std::optional<std::string> error =
        database.checkFavouritesFile(path, names.manufacturer, names.main, names.sub, source);
    if (!error) {
        if (clear) {
            if (target) {
                if (const auto tag = markTagID(database, *target))
                    database.clearTags(std::vector<int32_t>{int32_t(*tag)});
            } else {
                database.clearTags();
            }
        }
        error = database.applyFavouritesFile(path, names.manufacturer, names.main, names.sub,
                                             source, target);
    }
    if (error) showAlertOK("Error during importing Favourites file", *error);
    // Sent after an error too: clearing and applying are separate calls, so a failing apply can
    // leave marks already cleared, and the lists have to show that.
    list->toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
    list->toAllListsUnlessNotifying([](DatabaseUpdatesDelegate* d, Database* db) {
        d->handlePresetCountsChanged(db);
        d->handlePresetListChanged(db);
    });
}

// ---------------------------------------------------------------- one mark

PresetFavouriteFolder::PresetFavouriteFolder(int32_t mark)
    : PresetFolderWithCountInName(favouriteMarkName(mark)), mark(mark) {}

ZT_Graphic* PresetFavouriteFolder::getIconName(ZT_PresetEditor* provider, bool) {
    return favouriteIconName(mark, provider);
}

// The text is stored because performFolderAction recognises the action by it, so this has to be
// called before that action can match.
std::string PresetFavouriteFolder::getRemoveText() {
    removeText = fmt::format("Remove All {} Marks", favouriteMarkName(mark));
    return removeText;
}

// No queryable list or no tag gives 0. Tag, flag and root are the same as in getPresets, so the
// number and the rows describe one selection.
int32_t PresetFavouriteFolder::getPresetCount() {
    ModulePresetList* list = queryableListOf(*this);
    const std::optional<int64_t> tag = list ? markTagID(*list->database, mark) : std::nullopt;
    return tag ? countPresets(ZT_Presets::sqlCountPresetsWithTag(*tag, true, displayRootOf(*list)))
               : 0;
}

std::vector<PresetListItem> PresetFavouriteFolder::getPresets() {
    ModulePresetList* list = queryableListOf(*this);
    const std::optional<int64_t> tag = list ? markTagID(*list->database, mark) : std::nullopt;
    if (!tag) return {};
    return listPresets(ZT_Presets::sqlPresetsWithTag(*tag, true, displayRootOf(*list)));
}

// Type 1 carries a favourites file, 0 and 2 are left to the base, and another type adds nothing.
void PresetFavouriteFolder::createDragItem(ZT_Clipboard::Clipboard& clipboard,
                                           ZT_Clipboard::Promiser* promiser, int32_t dragType) {
    if (dragType == 1) {
        addFavouritesItem(*this, clipboard, promiser);
    } else if (dragType == 0 || dragType == 2) {
        PresetFolderWithCountInName::createDragItem(clipboard, promiser, dragType);
    }
}

void PresetFavouriteFolder::addToDragItem(ZT_Clipboard::Item& item, const std::string& target) {
    if (item.contentType == ZT_Clipboard::kFavourites) {
        writeFavourites(*this, target, mark);
    } else if (item.contentType == ZT_Clipboard::kDirectory) {
        PresetFolderWithCountInName::addToDragItem(item, target);
    }
}

// Looks for presets first, then directories, then a favourites file. The first kind found decides,
// even when it ends without an offer.
ZT_DragDrop::Info PresetFavouriteFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetFolderDrops::databaseTakesEdits(*list)) return info;
    const ZT_Clipboard::Type presetType = list->presetType();
    const auto offerMark = [&](int32_t affected) {
        info.mAffectedItems += affected;
        PresetFolderDrops::offerOperation16(session, info);
        info.mMessage = "Mark As %1";
        info.mMessageArg = favouriteMarkName(mark);
    };
    if (ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, presetType)) {
        // A promised preset item gets no offer, and performDrop takes no paths from one either.
        if (item->promised) return info;
        const int32_t n = countDroppablePaths(*list, item->getPaths(), isVisiblePreset);
        if (n > 0) offerMark(n);
        return info;
    }
    if (ZT_Clipboard::Item* item =
            PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory)) {
        if (item->promised) {
            PresetFolder* dragged = PresetFolderDrops::draggedFolderOf(session, list);
            if (!dragged) return info;
            info.mAffectedItems = 1;
            if (auto* other = dynamic_cast<PresetFavouriteFolder*>(dragged)) {
                // A mark's folder dropped on itself has nothing to merge, so neither operation nor
                // message is set.
                if (other == this) return info;
                PresetFolderDrops::offerOperation16(session, info);
                // The merge is performDrop's ordinary marking: the dragged folder's presets are
                // given this folder's mark.
                info.mMessage = fmt::format("Merge {} With {}", favouriteMarkName(other->mark),
                                            favouriteMarkName(mark));
                return info;
            }
            // Takes back the 1 set above, because offerMark adds its own; the result is 1, not 2.
            info.mAffectedItems = 0;
            offerMark(1);
            return info;
        }
        const int32_t n = countDroppablePaths(*list, item->getPaths(), isVisiblePreset);
        if (n > 0) offerMark(n);
        return info;
    }
    if (ZT_Clipboard::Item* item = favouritesItem(session))
        getFavouritesFileDropInfo(session, *item, info, mark);
    return info;
}

// For a favourites file the answer is true even if the user stops the import; for presets and
// folders it is true only if setFavouriteMarks returns more than 0.
bool PresetFavouriteFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    if (ZT_Clipboard::Item* file =
            PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kFavourites)) {
        if (!file->promised && file->paths.size() != 1) return true;
        // count decides whether the user is asked: at 0 the import merges at once. The list of
        // existing marks matters only for a drop without a target, so none is passed.
        importFavouritesFile(*file, mark, getPresetList(), count, std::nullopt);
        return true;
    }
    ModulePresetList* list = getPresetList();
    if (!list) return false;
    std::vector<std::string> paths;
    if (ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, list->presetType())) {
        if (!item->promised) paths = item->getPaths();
    } else if (ZT_Clipboard::Item* folder =
                   PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory)) {
        paths = folder->promised ? PresetFolderDrops::collectDraggedFolderPresetPaths(session, list)
                                 : folder->getPaths();
    }
    if (paths.empty()) return false;
    return list->setFavouriteMarks(paths, mark) > 0;
}

void PresetFavouriteFolder::performFolderAction(const std::string& action,
                                                const std::vector<std::string>&) {
    // removeText can still be empty if getRemoveText has not run; the first test keeps an empty
    // action from matching it.
    if (action.empty() || action != removeText) return;
    if (ModulePresetList* list = getPresetList()) list->setFavouriteMarks(getPresetPaths(), -1);
}

// ---------------------------------------------------------------- "Favourites"

PresetFavouriteParentFolder::PresetFavouriteParentFolder() : PresetFolder("Favourites") {
    selectable = false;
}

ZT_Graphic* PresetFavouriteParentFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    return showIcons && provider ? provider->getGraphic("BrowserIcon-FavFolder") : nullptr;
}

// Type 0, which a mark's folder hands to its base, adds nothing here.
void PresetFavouriteParentFolder::createDragItem(ZT_Clipboard::Clipboard& clipboard,
                                                 ZT_Clipboard::Promiser* promiser,
                                                 int32_t dragType) {
    if (dragType == 1) {
        addFavouritesItem(*this, clipboard, promiser);
    } else if (dragType == 2) {
        PresetFolder::createDragItem(clipboard, promiser, dragType);
    }
}

// No mark is passed, so the file is not limited to one. A directory item, which a mark's folder
// leaves to its base, gets nothing written here.
void PresetFavouriteParentFolder::addToDragItem(ZT_Clipboard::Item& item,
                                                const std::string& target) {
    if (item.contentType == ZT_Clipboard::kFavourites) writeFavourites(*this, target, std::nullopt);
}

// Presets and directories get no offer, since this folder has no mark of its own to give them.
ZT_DragDrop::Info PresetFavouriteParentFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetFolderDrops::databaseTakesEdits(*list)) return info;
    if (ZT_Clipboard::Item* item = favouritesItem(session))
        getFavouritesFileDropInfo(session, *item, info, std::nullopt);
    return info;
}

bool PresetFavouriteParentFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    ZT_Clipboard::Item* item = favouritesItem(session);
    if (!item) return false;
    int32_t oldFavourites = 0;
    std::vector<int32_t> existing;
    // Sums the old marks and notes which are in use. Counts of 4, 0 and 2 for marks 1, 2 and 3
    // give oldFavourites 6 and existing {1, 3}; a file of mark 1 then brings up "Replace All",
    // "Replace Fav 1", "Merge" and "Stop".
    for (const auto& child : children) {
        const auto* favourite = dynamic_cast<const PresetFavouriteFolder*>(child.get());
        if (!favourite) continue;
        oldFavourites += favourite->presetCount();
        if (favourite->presetCount() != 0) existing.push_back(favourite->mark);
    }
    importFavouritesFile(*item, std::nullopt, getPresetList(), oldFavourites, existing);
    return false;
}
