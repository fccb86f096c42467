// ZT_View_PresetManager ("PresetManager"): the folder tree of the preset
// browser. It draws the folders of one ModulePresetList below its display
// root as indented rows of 16 points with expanders and optional icons,
// and lets the user select, expand and collapse folders, scroll, open the
// folder menu, rename folders and make subfolders in place, drag folders
// out and drop presets or folders onto folders.
//
// Every row, name, icon, count and permission comes from the folder tree
// (PresetFolder) and the list model. The view keeps the visible-folder list
// of its last build; it is built again when any folder tree changed its
// shape (PresetFolder::structureStamp), the display root moved, the list
// told of a change, or the view was retargeted or resized, never on every
// draw and hit test. Folders are remembered between events by their database path
// (pressed, menu target, drop hover), never by pointer: a rebuild of the
// tree in between cannot leave the view with a freed folder.
//
// Others use: setList (the module saver retargets "_PresetFolders"; the
// browser turns on doubleClickSetsDisplayRoot), folderAtPoint, rowAtPoint
// and the row queries for tests and benchmarks.
//
// Thread contract: main (GUI) thread; no locks.
#pragma once

#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/ZT_Layout.h"

#include <array>
#include <chrono>
#include <string>
#include <vector>

class ModulePresetList;
class PresetFolder;

class ZT_View_PresetManager : public ZT_ViewControl,
                              public ZT_Layout::ResizeSetable,
                              public ZT_Clipboard::Initiator,
                              public ZT_DragDrop::Receiver,
                              public ZT_Clipboard::Promiser {
public:
    static constexpr const char* kTypeName = "PresetManager";
    static constexpr float kRowHeight = 16.0f;
    // Text inputs the view opens (message 67's user data).
    static constexpr intptr_t kCreateFolderInput = 2;
    static constexpr intptr_t kRenameInput = 5;
    static constexpr intptr_t kChildItemInput = 1000;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PresetManager(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // --- The list ---
    // Retargets the view; the waiting flag is set when the list's database
    // cannot be drawn yet.
    void setList(const std::string& listName, ModulePresetList* list);
    ModulePresetList* getList() const { return m_list; }
    const std::string& getListName() const { return m_listName; }
    bool isWaitingForDatabase() const { return m_waitingForDatabase; }
    bool doubleClickSetsDisplayRoot = false;

    // --- Rows ---
    struct Row {
        int32_t depth;
        PresetFolder* folder;
    };
    // The folder of the visible row under the point, or null.
    PresetFolder* folderAtPoint(const vec2& point);
    // {depth, folder} of the row under the point, {-1, null} for none.
    Row rowAtPoint(const vec2& point);
    int32_t getRowCount();
    int32_t getFirstRow() const { return m_firstRow; }
    void setFirstRow(int32_t row) { m_firstRow = row; }
    int32_t getRowsPerPage() const { return static_cast<int32_t>(m_bounds.h * 0.0625f); }
    // How often the visible-folder list was built (tests).
    int32_t getRowBuilds() const { return m_rowBuilds; }
    // Forget the visible rows: the next draw or hit test builds them.
    void invalidateRows() { m_rowsValid = false; }
    // The folder outlined as the target of the drag over the view (its
    // database path), empty when none is (tests).
    const std::string& getDropHoverPath() const { return m_dropHoverPath; }

    // --- ZT_ViewControl ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { m_mouseDragging = false; }
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // The folder context menu at the point (folder may be null).
    bool folderMenu(const vec2& point, uint32_t modifiers, PresetFolder* folder);

    // --- Drag source, drop target, promiser ---
    void fillClipboard(ZT_Clipboard::Clipboard& clipboard) override;
    int32_t getDragOperations() override;
    void itemsMoved(const std::vector<std::string>&, bool) override {}
    std::string getModuleShortName() override;
    ZT_Clipboard::DragItemLook getDragItemLook(const std::string& path, int32_t itemKind) override;
    std::vector<std::string> getPromisedPaths(ZT_Clipboard::Item& item,
                                              const std::string& destination) override;
    void prepareDrop(ZT_DragDrop::Session&) override {}
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& session) override;
    void dragExited(ZT_DragDrop::Session& session) override;
    bool drop(ZT_DragDrop::Session& session) override;

    enum Colour : int32_t {
        kBackground = 0,
        kText,
        kHiliteBack,
        kHiliteText,
        kScrollBorder,
        kScrollBar,
        kNumColours
    };

    // Script settings.
    ZT_PresetViews::LabelSettings label;
    float rowIndentPerLevel = 16.0f;
    float textDistanceToIcon = 12.0f;

private:
    const std::vector<Row>& rows();
    PresetFolder* byPath(const std::string& path) const;
    PresetFolder* resolvedSelection() const;
    void makeSelectedFolderVisible();
    bool pressRow(const vec2& point, uint32_t modifiers);
    void endTextInput(intptr_t which, bool cancelled);
    void attach(ModulePresetList* list);
    bool showFolderIcons() const;
    void openFolderInput(intptr_t which, const std::string& text);

    ModulePresetList* m_list = nullptr;
    std::string m_listName;
    bool m_waitingForDatabase = false;
    std::vector<Row> m_rows;
    bool m_rowsValid = false;
    // What the rows were built for.
    uint64_t m_rowsStamp = 0;
    ModulePresetList* m_rowsList = nullptr;
    std::string m_rowsDisplayRoot;
    bool m_rowsShowJunk = false;
    float m_rowsWidth = -1, m_rowsHeight = -1;
    int32_t m_rowBuilds = 0;
    int32_t m_firstRow = 0;
    bool m_thumbDragging = false;
    vec2 m_grabPoint{0, 0};
    ZT_Rect m_track{}, m_thumb{};
    float m_pixelsPerRow = 0;
    std::string m_pendingFolderPath;
    std::string m_pendingAction;
    std::string m_dropHoverPath;
    std::string m_pressedPath;
    std::string m_menuTargetPath;
    bool m_mouseDragging = false;
    std::chrono::steady_clock::time_point m_lastScrollStep{};
    int32_t m_autoScroll = 0;
    std::vector<std::string> m_promisedPaths;
    int32_t m_dragMode = 0;
    // This view's own text-input buffer.
    std::array<char, 64> m_textBuffer{};
};
