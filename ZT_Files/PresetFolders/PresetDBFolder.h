// PresetDBFolder: the folder of a database preset root ("Local", "User") and
// of every directory below it. Its children mirror the directories on disk;
// its presets and their count come from the preset database by SQL, only
// those filed exactly in this folder (a sub-folder's presets are the
// sub-folder's).
//
// The tree is built from the disk (rescanDirectory) or, without touching
// the disk, from the database's folder cache (buildFromFolderCache), which
// the list model uses whenever the database reports changed folders.
//
// The folder's own path reaches SQL only as a bound value. Counting and
// listing run from the editor's frame timer and paint: a database or
// directory that fails there is logged and answers nothing, never an
// exception into the host.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_Files/PresetFolders/PresetFileFolder.h"

class PresetDBFolder final : public PresetFileFolder {
public:
    PresetDBFolder(std::string name, std::string fsPath);

    // The presets filed in this folder; 0 when the list has no database in
    // state 2, 3 or 6.
    int32_t getPresetCount() override;
    // Those presets in the tree's name order (as the database sorts them);
    // empty when the database is not queryable or the directory is gone.
    std::vector<PresetListItem> getPresets() override;
    void handleDatabaseReady() override {}
    // Stores the path and the condition that selects this folder's presets.
    void setPath(const std::string& path) override;
    // Replaces the children by the directories found on disk, recursively
    // (links followed, a link back to a folder above not again).
    void rescanDirectory() override;
    std::unique_ptr<PresetFileFolder> makeChildFolder(PresetFolder* parent, const std::string& name,
                                                      const std::string& fsPath) override;

    // Replaces the children by folders made from the node's child nodes,
    // recursively; none for a null node.
    void buildFromFolderCache(const ZT_Presets::FolderNode* node);

    // The SQL condition over alias p: "p.path = ?1", the folder's path bound
    // as parameter 1.
    const std::string& condition() const { return m_condition; }

private:
    ZT_Presets::Database* queryableDatabase();

    std::string m_condition;
};
