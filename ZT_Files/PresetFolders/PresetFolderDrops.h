// What the drops on the folders that stand for meta data (tags, authors,
// banks, favourite marks) share: the first file item of a type, the drag
// source that is the preset manager
// view, and the presets of the folder it drags.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <string>
#include <vector>

#include "ZT_Files/ZT_Clipboard.h"

class ModulePresetList;
class PresetFolder;

// The folder tree view of the preset manager as a drag source: the list it
// shows and the folder it is dragging (none between drags).
class PresetManagerDragSource : public ZT_Clipboard::Initiator {
public:
    virtual ModulePresetList* draggingPresetList() = 0;
    virtual PresetFolder* draggedFolder() = 0;

protected:
    ~PresetManagerDragSource() = default;
};

namespace PresetFolderDrops {

// The first file item of `type`, or null (always for kUnknown, the preset
// type of a list kind that takes no presets: ModulePresetList::presetType).
ZT_Clipboard::Item* firstFileItem(ZT_DragDrop::SessionCore& session, ZT_Clipboard::Type type);

// A drop on these folders changes the database's rows (and the presets'
// meta blocks), which only a ready database (state 6) takes: while this
// process or another scans, the drop is not offered ("Not Allowed"), as the
// editor's drop targets and the folder menu's items are not; offered, it
// would end doing nothing without a word.
bool databaseTakesEdits(const ModulePresetList& list);

// 16 when the source offers it, else 0; written into `info` and into the
// session's feedback.
int32_t offerOperation16(ZT_DragDrop::SessionCore& session, ZT_DragDrop::Info& info);

// The preset manager view of `list` that started this drag and is dragging
// a folder: its dragged folder, else null.
PresetFolder* draggedFolderOf(ZT_DragDrop::SessionCore& session, ModulePresetList* list);

// The full paths of the dragged folder's presets, then those of each of its
// direct children; empty without a dragged folder of `list`.
std::vector<std::string> collectDraggedFolderPresetPaths(ZT_DragDrop::SessionCore& session,
                                                         ModulePresetList* list);

}  // namespace PresetFolderDrops
