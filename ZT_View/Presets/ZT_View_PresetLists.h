// What the editor core asks of the preset list models (ModulePresetList)
// and of the preset folder tree (PresetDBFolder): the view interface keeps
// its lists and the state undo step reads and selects the current preset
// through these few calls.
//
// create asks the process's preset manager (ZT_PresetManager) for a list
// made for the view manager's ZT_PresetEditor; the list reaches the engine
// through that editor's ZT_PresetHost, the door. Null arguments and lists
// are ignored.
//
// Thread contract: main (GUI) thread, except setPendingSelection (any
// thread, the audio thread included: the list's fixed-size hand-over slot,
// no lock, no allocation).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ModulePresetList;
class PresetDBFolder;
class ZT_View_PresetListModel;
class ZT_ViewMan;

namespace ZT_PresetLists {

// The preset manager's new list model for an editor, or null.
ModulePresetList* create(ZT_ViewMan* viewMan, const char* name, const char* folder, int32_t kind,
                         uint32_t option);
void release(ModulePresetList* list);
// The list's name ("Presets", "Tuning", a module's name) and kind (2: the
// states of one module; 4: tunings).
std::string name(const ModulePresetList* list);
int32_t kind(const ModulePresetList* list);
// The current preset's name and extension (starting with "."), and the
// current suffix; empty for null.
std::string currentPresetName(const ModulePresetList* list);
std::string currentPresetExtension(const ModulePresetList* list);
std::string currentSuffix(const ModulePresetList* list);
// Makes a preset the list's current one without loading it.
void selectPreset(ModulePresetList* list, const char* name, const char* extension, int64_t id,
                  bool useId);
// The host's preset hand-over, applied by the list at its next tick.
void setPendingSelection(ModulePresetList* list, const char* name, const char* extension);
// Binds a tuning list to the engine's tuning parameter: the list keeps the
// parameter's id and hands every loaded table to exactly that parameter
// (an unbound list loads nothing).
void bindParameter(ModulePresetList* list, int32_t parameterId);
// Nothing of the list is still on its way to the views: no list, a list
// without a database, one whose database is ready and has told its lists
// so, with no refresh waiting and no count pending of a folder a tree view
// shows, or one whose database waits for nothing this process does (not
// set up, another process scanning). Pictures of the editor (the
// screenshot tool, the window tests) wait for it, so that the preset
// views show the same thing in both.
bool settled(const ModulePresetList* list);
// The list as the info display and the init routine see it, or null for
// null; the caller keeps it no longer than the list.
std::shared_ptr<ZT_View_PresetListModel> model(ModulePresetList* list);
// A database-backed root folder of a preset domain, or null.
PresetDBFolder* createDatabaseFolder(const char* displayName, const std::string& path);
// Compares the list's database with what other processes changed (the
// editor becoming active).
void checkExternalChanges(ModulePresetList* list);
// Saves the current state as a preset of the list under `name` (the
// preset save box); false when nothing was saved.
bool savePreset(ModulePresetList* list, const char* name);
// Why the save box does not take a typed name (empty, a placeholder, a
// leading dot, a character file names may not hold), or empty when it
// does.
std::string newPresetNameProblem(const std::string& name);
// The editor actions on a list: the next (+1) or previous (-1) preset
// selected; "ShowJunk" flipped (stored, saved, told, the selected folder
// refreshed); empty folders shown; the tag inspector toggled.
void selectNeighbour(ModulePresetList* list, int32_t direction);
void toggleShowJunk(ModulePresetList* list);
void showEmptyFolders(ModulePresetList* list);
void toggleTagInspector(ModulePresetList* list);

}  // namespace ZT_PresetLists
