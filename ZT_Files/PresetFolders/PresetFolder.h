// PresetFolder: the node of the preset browser's folder tree, and the one
// interface through which the preset views and the preset list model reach
// every kind of folder (directories on disk, folders of the preset database,
// authors, banks, favourite marks, tags, searches, plain containers).
//
// Every folder is owned by its parent (the root by its list model). Folders
// that mirror the disk or the database replace their children as a whole
// when they rebuild, so nobody keeps a pointer to a folder across a rebuild:
// the list model and the views keep folders by their database-style path
// ("/" for the root, "/User/Pads" below it) and look them up again.
//
// Design rules:
// - 64 virtual slots (the destructor pair included), in the order below;
//   subclasses override what their kind needs and nothing else.
// - The whole-tree walk (forEachFolder), the searches (visit and what is
//   built on it), countFolders and dumpTree walk with an explicit stack, so
//   a deep tree does not deepen the call stack. updatePath and destruction
//   recurse, one level per folder depth.
// - Children are sorted by the desktop file manager's name order
//   (compareNamesLocalized: case- and width-insensitive, digit runs by
//   value, different names never equal), the order the database sorts preset
//   names in too.
//
// Thread contract: main (GUI) thread only; no folder operation locks
// anything.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/ZT_Clipboard.h"

class ModulePresetList;
class ZT_PresetEditor;
class ZT_Graphic;

// The name order of the preset tree: -1, 0 or 1 as `a` sorts before, equal
// to or after `b` in the desktop file manager's order (ZT_FinderOrder.h).
int compareNamesLocalized(const std::string& a, const std::string& b);

class PresetFolder {
public:
    explicit PresetFolder(std::string name);
    // Destroys the children from the last to the first.
    virtual ~PresetFolder();
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    // ---- drag and drop (the drag slots: PresetFolderDrag.cpp)
    // Drop feedback for the current drag; the base allows nothing.
    virtual ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session);
    // Performs the drop the last getDropActions chose; the base does nothing.
    virtual bool performDrop(ZT_DragDrop::SessionCore& session);
    // Appends the folder's drag item: a promised folder (any drag type but
    // 2) or a promised ZIP archive (drag type 2).
    virtual void createDragItem(ZT_Clipboard::Clipboard& clipboard,
                                ZT_Clipboard::Promiser* promiser, int32_t dragType);
    // Fulfils the item's promise at `destination`; the paths written.
    virtual std::vector<std::string> writePromisedFiles(ZT_Clipboard::Item& item,
                                                        const std::string& destination);
    // Writes the folder's presets (and its sub-folders') below `target`.
    virtual void addToDragItem(ZT_Clipboard::Item& item, const std::string& target);
    // 52: copy and the drag layer's bits 16 and 32.
    virtual int32_t getDragOperations(int32_t dragType);
    virtual std::string getRemoveFromPresetsText(const std::vector<PresetListItem*>& presets);
    virtual void removeFromPresets(const std::vector<PresetListItem*>& presets);

    // ---- the tree
    virtual void dumpTree();
    virtual void dump();
    virtual void setExpanded(bool expanded);
    // True when every ancestor below the root is expanded (the folder's own
    // flag and the root's do not count).
    virtual bool isVisible();
    virtual const std::string& getName();
    virtual bool isRoot();
    virtual std::string getDisplayName();
    // The folder's icon from `provider` (the editor) when `showIcons`; none
    // in the base.
    virtual ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons);
    virtual bool canRename();
    virtual bool canMove();
    virtual bool canDelete();
    virtual bool canAcceptPresets();
    virtual bool canCreateSubfolder();
    virtual std::string getRemoveText();
    virtual const std::string& getPath();
    virtual std::vector<PresetFolder*> getChildren();
    // Stores the parent; when the chain of parents from this folder reaches
    // a root, updatePath runs. The flag is not read.
    virtual void setParent(PresetFolder* parent, bool flag = true);
    virtual PresetFolder* getNextFolder(bool includeCollapsed);
    virtual PresetFolder* getPreviousFolder(bool includeCollapsed);
    virtual PresetFolder* getFirstChild();
    virtual PresetFolder* getLastChild();
    virtual PresetFolder* getAncestorAtDepth(int32_t depth);
    // The first folder of that name below this one (visit order); with
    // `fileFoldersOnly` only PresetFileFolder instances match.
    virtual PresetFolder* find(const std::string& name, bool fileFoldersOnly);
    virtual PresetFolder* findDBPathInPresets(const std::string& path, bool fileFoldersOnly);
    virtual PresetFolder* findFSPathInPresets(const std::string& path);
    virtual int32_t countFolders(bool includeCollapsed);
    virtual int32_t getPresetCount();
    virtual std::vector<PresetListItem> getPresets();
    virtual std::vector<std::string> getPresetPaths();
    virtual bool hasPresets();
    // path from computePath (stored through setPath), depth from the
    // parent, then every child.
    virtual void updatePath();

    // ---- notifications of the list model (each folder of the tree)
    virtual void handleDatabaseReady();
    virtual void handlePresetTagChanged(int32_t argument);
    virtual void handlePresetMetaDataChanged(ZT_PresetMetaDataType type);
    virtual void handleDisplayRootChanged();
    virtual void handlePresetListChanged();
    virtual void handlePresetNamesChanged();
    virtual void handleSearchListChanged();
    virtual void handleSearchItemChanged();

    // ---- menus and actions
    // The list model whose tree this is (the root holds it); none for a
    // folder whose chain of parents ends without a root.
    virtual ModulePresetList* getPresetList();
    virtual bool hasContent();
    virtual void rename(ZT_PresetEditor* viewManager, const std::string& newName);
    virtual const std::vector<std::string>& getExtraMenuItems();
    virtual void performFolderAction(const std::string& action,
                                     const std::vector<std::string>& arguments);
    virtual bool canBeDisplayRoot();
    virtual const std::string& getActionName();
    virtual std::optional<int64_t> getTagID();
    // Recounts (counted folders); the base only clears countStale.
    virtual void updateCount();
    virtual bool isSelectable(uint32_t modifiers = 0);
    struct CreateChildItem {
        std::string text;
        bool enabled = false;
    };
    virtual CreateChildItem getCreateChildItem();
    virtual std::vector<std::string> getDroppedPaths();
    virtual std::string computePath();
    virtual const std::string& getDescription();
    virtual void setPath(const std::string& path);

    // ---- non-virtual
    // Appends `child` (which has its parent set already) to the children.
    PresetFolder* appendChild(std::unique_ptr<PresetFolder> child);
    // Destroys the child (and its subtree); false when it is no child.
    bool removeChild(PresetFolder* child);
    void clearChildren();
    // Sorts the children by compareNamesLocalized of their names.
    void sortChildren();
    PresetFolder* getParent() const { return parent; }
    int32_t getDepth() const { return depth; }
    bool isExpanded() const { return expanded; }

    // The first folder below `folder` for which `match` holds: the children
    // of a folder are tested before any folder deeper down, one child's
    // subtree completed before the next child's. The folder itself is never
    // tested.
    static PresetFolder* visit(PresetFolder* folder,
                               const std::function<bool(PresetFolder*)>& match);
    // Calls `call` for the folder and every folder below it, each before its
    // children, siblings from the last to the first. Children are read after
    // the call, so a call that rebuilds them is followed by a walk of the new
    // ones.
    static void forEachFolder(PresetFolder* folder, const std::function<void(PresetFolder*)>& call);

    // A number that changes whenever a folder of any tree is made, destroyed,
    // attached, sorted, expanded or collapsed: a view that keeps folder
    // pointers (the folder tree's visible rows) builds them again when it
    // changed, so it never reads a folder a rebuild has freed. Main thread.
    static uint64_t structureStamp();

    std::string name;
    int32_t depth = 0;
    bool expanded = false;
    PresetFolder* parent = nullptr;
    std::vector<std::unique_ptr<PresetFolder>> children;
    std::string path;
    bool shown = false;      // painted by the folder tree view at its last paint
    bool countStale = true;  // the folder's count must be computed again
    bool selectable = true;

protected:
    // Menu texts and the like shared by the folders of this subsystem.
    static const std::vector<std::string>& noMenuItems();
};
