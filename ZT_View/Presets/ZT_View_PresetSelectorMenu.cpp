// The preset selector's preset menu (Control-click), its drag source, its
// drop target and the promised "Presets.zip".
//
// Menu callbacks run after the menu closed, when the list may have been
// refreshed: they hold the targets' full paths and look the rows up again
// when they run, so a row the list dropped meanwhile is skipped rather
// than touched.
#include "ZT_View/Presets/ZT_View_PresetSelector.h"

#include "Platform/ZT_EditorKeys.h"
#include <boost/filesystem.hpp>
#include <fmt/format.h>

#include "ZT_Files/Archive/ZT_ArchiveWriter.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

// The rows of these paths the list still displays, in the paths' order.
std::vector<PresetListItem*> selectorRowsOf(ModulePresetList& list,
                                            const std::vector<std::string>& paths) {
    std::vector<PresetListItem*> rows;
    for (const std::string& path : paths)
        if (PresetListItem* row = list.findPresetByPath(path)) rows.push_back(row);
    return rows;
}

// The list's selected folder, none when it is gone or is a file folder
// whose directory is gone.
PresetFolder* selectorSelectedFolder(ModulePresetList& list) {
    if (list.selectedFolderPath.empty() || !list.rootFolder) return nullptr;
    return list.folderAtPath(list.selectedFolderPath, true);
}

// Favourite or junk mark of the presets at `paths` (state 6 only): the
// database and the rows take it, every list of the database is told.
void selectorSetMark(ModulePresetList* list, const std::vector<std::string>& paths, int32_t mark) {
    if (list == nullptr || !list->database || list->database->state() != ZT_Presets::kReady) return;
    for (PresetListItem* row : selectorRowsOf(*list, paths)) {
        if (!row->record) continue;
        list->database->setFavourite(row->record->presetID, mark);
        row->record->mark = mark;
    }
    list->toAllLists([](ZT_Presets::DatabaseUpdatesDelegate* d, ZT_Presets::Database* db) {
        d->handlePresetTagChanged(db);
    });
}

}  // namespace

bool ZT_View_PresetSelector::optionsMenu(const vec2& point, uint32_t modifiers,
                                         int32_t clickedIndex) {
    if (m_list == nullptr || m_viewMan == nullptr) return false;
    ModulePresetList* list = m_list;
    m_viewMan->paint(&m_bounds);  // up to date under the menu
    const PresetListItem* clicked = rowAtIndex(clickedIndex);
    const std::string clickedPath = clicked != nullptr ? clicked->getFullPath() : std::string();
    const int32_t clickedMark = clicked != nullptr && clicked->record ? clicked->record->mark : -1;
    std::vector<std::string> targets;
    if (clicked != nullptr) {
        if (isSelected(*clicked))
            targets = list->selectedPaths;
        else
            targets.push_back(clickedPath);
    }
    const bool canEdit = clicked != nullptr && ZT_PresetViews::databaseIdle(*list);
    const uint32_t editFlags = canEdit ? 0u : static_cast<uint32_t>(ZT_MenuItem::kDisabled);

    ZT_Menu::Menu menu;
    if (list->database) {
        const auto& groups = list->database->tagDescription().groups;
        const int32_t marks =
            groups.empty() ? 0 : static_cast<int32_t>(groups.front()->tags.size());
        for (int32_t j = 1; j < marks; ++j) {
            const bool unmark = clickedMark == j;
            const std::string title = fmt::format(
                fmt::runtime(unmark ? "Unmark as Favourite {index}" : "Mark as Favourite {index}"),
                fmt::arg("index", j));
            ZT_Menu::Action* a = menu.addAction(
                title,
                [list, targets, mark = unmark ? -1 : j] { selectorSetMark(list, targets, mark); },
                j <= 8 ? getGraphic(j + 1) : nullptr);
            a->flags = editFlags;
        }
        menu.addSeparator();
        const bool junk = clicked != nullptr && clickedMark == 0;
        std::vector<std::string> one;
        if (clicked != nullptr) one.push_back(clickedPath);
        menu.addAction(
                junk ? "Unmark as Junk" : "Mark as Junk",
                [list, one, junk] { selectorSetMark(list, one, junk ? -1 : 0); }, getGraphic(1))
            ->flags = editFlags;
        menu.addSeparator();
        ZT_Menu::Action* showJunk =
            menu.addAction("Show Junk", [list] { ZT_PresetLists::toggleShowJunk(list); });
        showJunk->flags = ZT_MenuItem::kCheckable | (list->showJunk() ? ZT_MenuItem::kChecked : 0u);
        menu.addSeparator();
        if (PresetFolder* folder = selectorSelectedFolder(*list)) {
            std::vector<PresetListItem*> rows = selectorRowsOf(*list, targets);
            const std::string removal = folder->getRemoveFromPresetsText(rows);
            if (!removal.empty()) {
                menu.addAction(removal,
                               [list, targets] {
                                   if (PresetFolder* f = selectorSelectedFolder(*list))
                                       f->removeFromPresets(selectorRowsOf(*list, targets));
                               })
                    ->flags = editFlags;
                menu.addSeparator();
            }
        }
    }
    ZT_Menu::Action* all = menu.addAction("Select All", [this, list] {
        list->selectAll();
        redraw();
    });
    if (list->selectedPaths.size() == list->displayedPresets.size())
        all->flags = ZT_MenuItem::kDisabled;
    ZT_Menu::Action* none = menu.addAction("Deselect", [this, list] {
        list->selectedPaths.clear();
        ZT_PresetViews::broadcastSelectionChanged(m_viewMan, list);
        redraw();
    });
    if (list->selectedPaths.empty()) none->flags = ZT_MenuItem::kDisabled;
    menu.addSeparator();
    menu.addAction("Rename...",
                   [this, clickedPath] {
                       const PresetListItem* row = rowAtIndex(indexOfPath(clickedPath));
                       if (row == nullptr || !row->record || m_viewMan == nullptr) return;
                       m_textBuffer.fill('\0');
                       row->record->name.copy(m_textBuffer.data(), 62);
                       m_renamePath = clickedPath;
                       m_viewMan->openTextInput(this, 64, m_textBuffer.data(),
                                                ZT_PresetViews::userDataOf(kRenameInput), false);
                   })
        ->flags = editFlags;
    {
        std::vector<PresetListItem*> rows = selectorRowsOf(*list, targets);
        const bool inUser = !rows.empty() && list->areAllInUserFolder(rows);
        menu.addAction(inUser ? "Duplicate" : "Copy to User Folder",
                       [list, targets] {
                           const std::vector<PresetListItem*> now = selectorRowsOf(*list, targets);
                           if (!now.empty()) list->duplicatePresets(now);
                       })
            ->flags = editFlags;
    }
    ZT_Menu::Action* finder = menu.addAction("Show in Finder", [clickedPath] {
        if (!clickedPath.empty()) revealInFinder(clickedPath, true);
    });
    ZT_Menu::Action* browser = finder->setAlternate("Show in Browser", [this, list] {
        if (list->currentPresetName.empty()) return;
        const ModulePresetList::SelectedPreset current = list->findSelectedPreset();
        if (current.row == nullptr || !current.row->record || !list->rootFolder) return;
        PresetFolder* folder =
            list->rootFolder->findDBPathInPresets(current.row->record->databaseFolder, true);
        if (folder == nullptr) return;
        list->setSelectedFolder(folder, true);
        refreshRowsPerPage();
        makeCurrentPresetVisible();
        redraw();
        if (ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr)
            root->sendMessage(0, kMessagePresetSaved, 0, this);
    });
    {
        PresetFolder* folder = selectorSelectedFolder(*list);
        const bool fileFolder = dynamic_cast<PresetFileFolder*>(folder) != nullptr;
        if (fileFolder || list->selectedPaths.size() != 1) browser->flags |= ZT_MenuItem::kDisabled;
    }
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    ZT_parameter* format = door != nullptr ? door->findParameter("PCore", "PForm") : nullptr;
    if (m_listName == "Presets" && format != nullptr) {
        float value = static_cast<float>(door->getPresetFormat());
        char text[64] = {};
        door->getParameterValue(format->ParamID, &value, text, sizeof text);
        const std::string formatText = text;
        bool enabled = canEdit;
        if (formatText == "native")
            enabled = clicked != nullptr && clicked->record && clicked->record->extension == ".vpt";
        menu.addAction(fmt::format("Convert to {}", formatText),
                       [list, targets] {
                           const std::vector<PresetListItem*> now = selectorRowsOf(*list, targets);
                           if (!now.empty()) list->convertPresetsToNKS(now);
                       })
            ->flags = enabled ? 0u : static_cast<uint32_t>(ZT_MenuItem::kDisabled);
    }
    menu.addSeparator();
    menu.addAction("Move to Trash",
                   [list, targets] {
                       const std::vector<PresetListItem*> now = selectorRowsOf(*list, targets);
                       if (!now.empty()) list->movePresetsToTrash(now);
                   })
        ->flags = editFlags;
    return m_viewMan->popupMenu(&point, static_cast<int32_t>(modifiers & 0), menu) != 0;
}

// --- Drag source ---

std::string ZT_View_PresetSelector::getModuleShortName() {
    return m_list != nullptr ? m_list->folderModuleShortName : std::string();
}

void ZT_View_PresetSelector::fillClipboard(ZT_Clipboard::Clipboard& clipboard) {
    if (m_list == nullptr) return;
    // The drag carries the selection of its start: a later change of the
    // selection (a click elsewhere before the drop asks for the archive)
    // must not change what was dragged.
    m_draggedPaths = m_list->selectedPaths;
    const uint32_t both = ZT_Modifier::Shift | ZT_Modifier::Command;
    if ((m_pressModifiers & both) == both) {
        ZT_Clipboard::Item item = ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kZipArchive, this);
        item.promised = true;
        item.setUserData("DropName", std::string("Presets.zip"));
        clipboard.addItem(item);
        return;
    }
    const ZT_Clipboard::Type type = m_list->presetType();
    if (type == ZT_Clipboard::kUnknown) return;  // a list of no preset files drags nothing
    ZT_Clipboard::Item item = ZT_Clipboard::Item::withPaths(type, m_draggedPaths);
    item.setUserData("DropSource", int32_t{2});
    const ZT_ProcessDescription& d = m_viewMan->getProcessDescription();
    item.setUserData("Product", std::string(d.sub, strnlen(d.sub, sizeof d.sub)));
    item.setUserData("ShortModuleType", m_list->moduleShortName);
    std::vector<vec2> positions;
    const vec2 offset = m_viewMan->getViewOffset();
    for (const std::string& path : m_draggedPaths) {
        vec2 p{0, 0};
        if (m_orientation == kHorizontal) {
            const int32_t k = indexOfPath(path);
            const int32_t rows = std::max(m_rowsPerPage, 1);
            const float cw = m_bounds.w / static_cast<float>(std::max(m_columns, 1));
            p = {static_cast<float>(static_cast<int32_t>(-cw * m_scrollPosition)) +
                     (k / rows) * cw + m_bounds.x + 8.0f,
                 (k % rows) * kRowHeight + m_bounds.y + 8.0f};
        }
        positions.push_back({p.x + offset.x, p.y + offset.y});
    }
    item.setUserData("PathItemPositions", positions);
    clipboard.addItem(item);
}

std::vector<std::string> ZT_View_PresetSelector::getPromisedPaths(ZT_Clipboard::Item&,
                                                                  const std::string& destination) {
    const std::optional<fs::path> zipPath = ZT_STD::uniquePath(
        destination, "Presets.zip",
        [](int n) { return fmt::format("{} {}{}", "Presets", n, ".zip"); }, 1);
    if (!zipPath) return {};
    ZT_FileArchive::ZIP::Writer writer(".zip");
    if (!writer.create(*zipPath)) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: could not create zip archive at '{}'.", zipPath->string()).c_str());
        return {};
    }
    for (const std::string& path : m_draggedPaths) {
        std::string bytes;
        const bool added =
            ZT_STD::readWholeFile(path, bytes) &&
            writer.addFile(fs::path(path).filename().string(),
                           reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
        if (!added)
            ZT_STD::printv("%s", fmt::format("ERROR: Could not add file '{}' to archive '{}'.",
                                             path, zipPath->string())
                                     .c_str());
        writer.flush();
    }
    writer.close();
    return {zipPath->string()};
}

// --- Drop target ---

ZT_DragDrop::Info ZT_View_PresetSelector::getDropInfo(ZT_DragDrop::Session& session) {
    ZT_DragDrop::Info refused;
    if (m_viewMan == nullptr || m_viewMan->isArchiveDropBlocked() || m_list == nullptr)
        return refused;
    ZT_Clipboard::Initiator* from = session.mClipboard.initiator;
    if (from != nullptr && from->getModuleShortName() != getModuleShortName()) return refused;
    const ZT_Clipboard::Type type = m_list->presetType();
    if (ZT_PresetViews::findPresetItem(session.mClipboard, type) == nullptr) return refused;
    if (!ZT_PresetViews::databaseReady(*m_list)) return refused;
    auto* folder = dynamic_cast<PresetFileFolder*>(selectorSelectedFolder(*m_list));
    if (folder == nullptr) return refused;
    return folder->getDropActions(session);
}

bool ZT_View_PresetSelector::drop(ZT_DragDrop::Session& session) {
    if (m_viewMan == nullptr || m_viewMan->isArchiveDropBlocked() || m_list == nullptr)
        return false;
    auto* folder = dynamic_cast<PresetFileFolder*>(selectorSelectedFolder(*m_list));
    if (folder == nullptr) return false;
    const bool result = folder->performDrop(session);
    const ZT_Clipboard::Item* item =
        ZT_PresetViews::findPresetItem(session.mClipboard, m_list->presetType());
    // A promised item names no files: nothing to scroll to.
    if (item == nullptr || item->content != ZT_Clipboard::Item::Content::kPaths ||
        item->paths.empty()) {
        redraw();
        return result;
    }
    const auto [first, last] = std::pair<int32_t, int32_t>{
        m_orientation == kHorizontal ? m_rowsPerPage * m_scrollPosition : m_scrollPosition,
        m_orientation == kHorizontal ? m_rowsPerPage * (m_scrollPosition + m_columns)
                                     : m_scrollPosition + m_rowsPerPage};
    for (const std::string& path : item->paths) {
        const int32_t k = m_list->findPresetIndex(path).index;
        if (k < 0) continue;
        const int32_t perColumn = std::max(layout().rowCount, 1);
        const int32_t at = m_orientation == kHorizontal ? k : k % perColumn;
        if (at >= first && at < last) {
            redraw();
            return result;
        }
    }
    const int32_t k = m_list->findPresetIndex(item->paths.front()).index;
    if (k >= 0 && m_rowsPerPage > 0) {
        if (m_orientation == kHorizontal) {
            m_scrollPosition = k / m_rowsPerPage;
        } else {
            const int32_t r = k % std::max(layout().rowCount, 1);
            if (r >= m_scrollPosition + m_rowsPerPage) m_scrollPosition = r - m_rowsPerPage + 1;
            if (r < m_scrollPosition) m_scrollPosition = r;
        }
    } else if (k < 0) {
        ZT_STD::printv("makeCurrentPresetVisible failed. name: %s%s (%s:%d)",
                       m_list->currentPresetName.c_str(), m_list->currentPresetExtension.c_str(),
                       "ZT_View_PresetSelector::drop", 0);
    }
    redraw();
    return result;
}
