/*
 * Reads a drag session for the drop code: its clipboard for file items and offered operations, its
 * initiator for a folder dragged within one preset list. draggedFolderOf decides whether the drag
 * belongs to that list, and collectDraggedFolderPresetPaths builds on its answer.
 */
#include "ZT_Files/PresetFolders/PresetFolderDrops.h"

#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"

namespace PresetFolderDrops {

ZT_Clipboard::Item* firstFileItem(ZT_DragDrop::SessionCore& session, ZT_Clipboard::Type type) {
    if (type == ZT_Clipboard::kUnknown) return nullptr;
    for (ZT_Clipboard::Item& item : session.mClipboard.items) {
        // The pointer aims into the session's own items, so don't keep it once that container
        // changes.
        if (item.kind == ZT_Clipboard::kFileItem && item.contentType == type) return &item;
    }
    return nullptr;
}

bool databaseTakesEdits(const ModulePresetList& list) {
    return list.database && list.database->state() == ZT_Presets::kReady;
}

int32_t offerOperation16(ZT_DragDrop::SessionCore& session, ZT_DragDrop::Info& info) {
    const int32_t operation = (session.mClipboard.operations & ZT_Clipboard::kOperationOwn1)
                                  ? ZT_Clipboard::kOperationOwn1
                                  : ZT_Clipboard::kOperationNone;
    info.mOperation = operation;
    session.mInfo.mOperation = operation;
    return operation;
}

PresetFolder* draggedFolderOf(ZT_DragDrop::SessionCore& session, ModulePresetList* list) {
    // A missing initiator, or one of another class, casts to null; lists are compared by identity.
    auto* source = dynamic_cast<PresetManagerDragSource*>(session.mClipboard.initiator);
    if (!source || !list || source->draggingPresetList() != list) return nullptr;
    return source->draggedFolder();
}

std::vector<std::string> collectDraggedFolderPresetPaths(ZT_DragDrop::SessionCore& session,
                                                         ModulePresetList* list) {
    std::vector<std::string> paths;
    PresetFolder* folder = draggedFolderOf(session, list);
    if (!folder) return paths;
    for (const PresetListItem& row : folder->getPresets()) paths.push_back(row.getFullPath());
    // Goes one level down only: presets of grandchildren are left out, and a path listed by both
    // folder and child appears twice.
    for (PresetFolder* child : folder->getChildren()) {
        for (const PresetListItem& row : child->getPresets()) paths.push_back(row.getFullPath());
    }
    return paths;
}

}  // namespace PresetFolderDrops
