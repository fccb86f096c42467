// What the preset views (folder tree, preset selector, preset saver and the
// views built on them) share: finding their list through the view
// interface, the database gate, the module name a port binding makes, the
// selection message and the content type of a list's presets.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ZT_Files/ZT_Clipboard.h"

class ModulePresetList;
class ZT_Context;
class ZT_ViewMan;
struct ZT_parameter;

namespace ZT_PresetViews {

// The list of that name the view interface keeps, or null.
ModulePresetList* findList(ZT_ViewMan* viewMan, const std::string& listName);
// Binding a preset-name parameter: the list named by its long name is
// made unless it exists (module = the short name without its trailing
// instance number), and answered.
ModulePresetList* attachModuleList(ZT_ViewMan* viewMan, const ZT_parameter& parameter,
                                   std::string& listName);
// The short name without trailing ASCII digits and blanks; a character
// above 127 stops the trimming, and it never trims to nothing.
std::string trimInstanceNumber(const std::string& shortName);
// The list may be drawn and counted: no database, or a database that is
// scanning (2), has written its folder cache during a scan (3) or is
// ready (6).
bool databaseDrawable(const ModulePresetList& list);
// Drags, drops, renames and loads from a view: no database or state 6.
bool databaseReady(const ModulePresetList& list);
// Menu actions: as databaseReady, and the database scans nothing (scan
// state 0 or 3).
bool databaseIdle(const ModulePresetList& list);
// Message 126 (the list's selection changed) to every view.
void broadcastSelectionChanged(ZT_ViewMan* viewMan, ModulePresetList* list);
// The first item of files of `type` (for patches, host-format presets
// when no patch item exists); null when there is none.
const ZT_Clipboard::Item* findPresetItem(const ZT_Clipboard::Clipboard& clipboard,
                                         ZT_Clipboard::Type type);
// The label settings the folder tree and the preset selector keep and
// write after their CONTROL line: the text (not drawn) and the row text's
// alignment, size and offset. The tree's keys are "labelTextSize" and so
// on, the selector's "mLabelTextSize" (`prefix` "m").
struct LabelSettings {
    std::string text;
    int32_t alignment = 0;   // 0 left, 1 centre, 2 right
    int32_t vAlignment = 1;  // 0 top, 1 centre, 2 bottom
    float size = 11.0f;
    float vOffset = -2.0f;

    // True when `name` was one of the five keys.
    bool read(const std::string& prefix, const char* name, const char* value);
    void write(FILE* file, const std::string& prefix, const char* control) const;
    // What a clone takes over: all but the text.
    void copyLookTo(LabelSettings& other) const;
};

// The text as drawn into a row `width` points wide: itself when it fits,
// else its start and end around "..." (measured in the context's font).
std::string fitRowText(ZT_Context* context, const std::string& text, float width);

// Message 67's user data as the number it was opened with.
inline intptr_t userDataNumber(void* data) {
    return reinterpret_cast<intptr_t>(data);
}
inline void* userDataOf(intptr_t number) {
    return reinterpret_cast<void*>(number);
}

}  // namespace ZT_PresetViews
