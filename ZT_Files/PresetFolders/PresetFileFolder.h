// PresetFileFolder: a folder of the preset tree that stands for one directory
// on disk. Abstract: the database folder (PresetDBFolder), which asks the
// preset database for its presets, and the file-system folder, which lists
// its directory itself, supply the directory scan and their child folders.
//
// Everything tied to the directory is settled here for both: which folders
// may be renamed, moved, deleted or given sub-folders; renaming the directory
// on disk and in the database; moving it to the trash; sub-folders; the
// icon; dragging it out as the directory itself or as a ZIP archive written
// on demand.
//
// Disk and database are kept in step or the user is told: a rename whose
// database part fails shows a message and rebuilds the tree from the disk
// (the database follows with a rescan); a folder the trash did not take
// keeps its rows and its tree folder.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <memory>
#include <string>

#include "ZT_Files/PresetFolders/PresetFolder.h"

class PresetFileFolder : public PresetFolder {
public:
    PresetFileFolder(std::string name, std::string fsPath);

    // The directory as a path item (drag types 0 and 1) or a promised ZIP
    // archive named after the folder (drag type 2); nothing for any other.
    void createDragItem(ZT_Clipboard::Clipboard& clipboard, ZT_Clipboard::Promiser* promiser,
                        int32_t dragType) override;
    // Drops of ZIP archives (unpacked), folders and presets of the list's
    // kind (copied, moved or duplicated), from paths or promised
    // (PresetFileFolderDrops.cpp). Never throws: a failure is logged and the
    // drop refused.
    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    // Writes the directory as a ZIP archive at `archivePath` (the item is
    // not used).
    void addToDragItem(ZT_Clipboard::Item& item, const std::string& archivePath) override;
    // 54: copy, move and the drag layer's bits 16 and 32.
    int32_t getDragOperations(int32_t dragType) override;
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    // Not below the root, not "MIDI Programs", directory present.
    bool canRename() override;
    bool canMove() override;             // depth > 1, directory present
    bool canDelete() override;           // depth > 1, directory present
    bool canCreateSubfolder() override;  // depth < 6, directory present
    bool hasContent() override { return true; }
    void rename(ZT_PresetEditor* viewManager, const std::string& newName) override;
    // "Move to Trash": the directory to the trash, its rows out of the
    // database, the folder out of the tree.
    void performFolderAction(const std::string& action,
                             const std::vector<std::string>& arguments) override;
    bool canBeDisplayRoot() override { return true; }

    // A child folder for `name` below the directory (which is not created),
    // attached and sorted in; null when makeChildFolder made none.
    virtual PresetFolder* createSubfolder(const std::string& name);
    // Rebuilds the children from the directory.
    virtual void rescanDirectory() = 0;
    // Creates the directory with its missing parents; a failure throws
    // boost::filesystem::filesystem_error.
    virtual void createDirectory();
    // A new, unattached child folder of this folder's kind.
    virtual std::unique_ptr<PresetFileFolder> makeChildFolder(PresetFolder* parent,
                                                              const std::string& name,
                                                              const std::string& fsPath) = 0;

    // Whether something exists at fsPath (links followed).
    bool directoryExists() const;

    const std::string fsPath;
};
