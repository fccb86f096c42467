// What the folder tree's drops need of the list model: registering files
// that were copied, moved or unpacked into a folder, and counting the
// dropped paths a tree can take.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;

namespace ZT_Presets {
class Database;
}

namespace PresetFileFolder_detail {

// After files were written at `destinations` (one optional source path per
// destination, the dragged file's own when the drag carried it): a file the
// database knows is read again under its id (its marks kept); a new visible
// preset file is inserted and takes its source's mark. Then every list of
// the database (this one alone while it notifies) hears that its presets
// changed.
void updateDatabaseAfterTransfer(ModulePresetList& list, const std::vector<std::string>& destinations,
                                 const std::vector<std::optional<std::string>>& sources);

// Inserts a regular, visible preset file; nobody is told.
void registerPresetFile(const std::string& path, ZT_Presets::Database* database);

}  // namespace PresetFileFolder_detail

// The dropped paths the list's tree can take: a directory that is a folder
// of the tree, any other path that `accepts` and whose directory is a folder
// of the tree. An empty `accepts` throws std::bad_function_call.
int32_t countDroppablePaths(ModulePresetList& list, const std::vector<std::string>& paths,
                            const std::function<bool(const std::string&)>& accepts);
