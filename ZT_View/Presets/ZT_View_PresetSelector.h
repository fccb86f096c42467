// ZT_View_PresetSelector ("PresetSelector"): the preset list of the preset
// browser. It shows the displayed presets of one ModulePresetList (the rows
// of the list's selected folder) in one or more columns of 16-point rows,
// with favourite and junk colours and icons, a scroll bar and the user's
// selection; a click loads a preset, Shift and Command build a selection,
// the arrow keys step, Control opens the preset menu, and selected presets
// drag out as files or as one promised "Presets.zip".
//
// The view owns no preset data: rows, selection, loading and renaming are
// the list model's. It keeps its scroll position and one cached layout
// (rows per page, column width, scroll bar), rebuilt only when the number
// of rows, the size, the columns or the scroll position changed; drawing
// and hit tests read the same layout, so a press always lands in the
// column drawn under it. Drawing walks only the rows that are visible.
//
// Presses, menus and text inputs remember presets by full path, never by
// row: a refresh of the list between a press and a rename's end, or while
// a menu is open, cannot leave them pointing at a dropped row.
//
// Others use: setList (the preset saver retargets "_ModulePresets"; the
// browser container sets columns and orientation), makeCurrentPresetVisible,
// and the layout queries for tests and benchmarks (rowAt, rowRect).
//
// Thread contract: main (GUI) thread, like every control; no locks.
#pragma once

#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/ZT_Layout.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;
class PresetListItem;
class ZT_View_PresetSaver;

class ZT_View_PresetSelector : public ZT_ViewControl,
                               public ZT_Layout::ResizeSetable,
                               public ZT_Clipboard::Initiator,
                               public ZT_DragDrop::Receiver,
                               public ZT_Clipboard::Promiser {
public:
    static constexpr const char* kTypeName = "PresetSelector";
    static constexpr float kRowHeight = 16.0f;
    // Text inputs the view opens (message 67's user data).
    static constexpr intptr_t kRenameInput = 1;
    enum Orientation : int32_t { kVertical = 0, kHorizontal = 1 };
    enum ScrollType : int32_t { kScrollVertical = 0, kScrollHorizontal = 1, kScrollAuto = 2 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_PresetSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // --- The list ---
    // Retargets the view (the module saver's browser pane): the list name,
    // the saver told of presets loaded here (may be null) and the list.
    void setList(const std::string& listName, ZT_View_PresetSaver* owner, ModulePresetList* list);
    ModulePresetList* getList() const { return m_list; }
    const std::string& getListName() const { return m_listName; }
    ZT_View_PresetSaver* getOwnerSaver() const { return m_ownerSaver; }
    // Scrolls so that the list's current preset is visible, and redraws.
    void makeCurrentPresetVisible();

    // --- Layout (what the last layout computed) ---
    void setColumns(int32_t columns);
    int32_t getColumns() const { return m_columns; }
    void setScrollType(int32_t type);
    int32_t getScrollType() const { return m_scrollType; }
    int32_t getOrientation() const { return m_orientation; }
    void setOrientation(int32_t orientation);
    int32_t getScrollPosition() const { return m_scrollPosition; }
    void setScrollPosition(int32_t position) { m_scrollPosition = position; }
    int32_t getRowsPerPage() { return layout().rowsPerPage; }
    // The displayed row index under a point, or -1.
    int32_t rowAt(const vec2& point);
    // The rectangle row `index` is drawn in (scrolled out of view or not).
    ZT_Rect rowRect(int32_t index);
    ZT_Rect getTrackRect() { return layout().track; }
    ZT_Rect getThumbRect() { return layout().thumb; }
    // How often the layout was computed (tests: a draw of an unchanged
    // view computes nothing).
    int32_t getLayoutBuilds() const { return m_layoutBuilds; }

    // --- ZT_ViewControl ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { redraw(); }
    void mouseDragDropFinished() override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool keyDown(int32_t character, uint32_t modifiers) override;
    bool acceptsKeyControl() override { return true; }
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) override;

    // --- The preset menu (ZT_View_PresetSelectorMenu.cpp) ---
    // Builds the menu for the clicked row (-1: none) and shows it.
    bool optionsMenu(const vec2& point, uint32_t modifiers, int32_t clickedIndex);

    // --- Drag source, drop target, promiser (ZT_View_PresetSelectorMenu.cpp) ---
    // A path item of the selected presets, or (Shift+Command at the press)
    // one promised "Presets.zip" of the presets selected at the press.
    void fillClipboard(ZT_Clipboard::Clipboard& clipboard) override;
    // 55: unpack, move, copy and the folders' own bits 16 and 32.
    int32_t getDragOperations() override { return 55; }
    void itemsMoved(const std::vector<std::string>&, bool) override {}
    std::string getModuleShortName() override;
    ZT_Clipboard::DragItemLook getDragItemLook(const std::string&, int32_t) override { return {}; }
    void prepareDrop(ZT_DragDrop::Session&) override {}
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& session) override;
    void dragExited(ZT_DragDrop::Session&) override { redraw(); }
    bool drop(ZT_DragDrop::Session& session) override;
    // Writes "Presets.zip" (or the first free "Presets n.zip") into the
    // destination with the presets the drag carries.
    std::vector<std::string> getPromisedPaths(ZT_Clipboard::Item& item,
                                              const std::string& destination) override;
    // The paths the promised archive will hold (taken at drag start).
    const std::vector<std::string>& getDraggedPaths() const { return m_draggedPaths; }

    // Colour slots.
    enum Colour : int32_t {
        kBackground = 0,
        kText,
        kHiliteBack,
        kHiliteText,
        kScrollBorder,
        kScrollBar,
        kFavText,
        kFavHiliteText,
        kFavBack,
        kFavHiliteBack,
        kJunkText,
        kJunkHiliteText,
        kJunkBack,
        kJunkHiliteBack,
        kNumColours
    };

    // Script-visible text settings.
    ZT_PresetViews::LabelSettings label;

private:
    // The geometry of one state of the view: rows, columns and scroll bar.
    struct Layout {
        // What it was computed for.
        int32_t n = -1, columns = 0, orientation = 0, scrollType = 0, scrollPosition = 0;
        float x = 0, y = 0, width = -1, height = -1, vOffset = 0;
        // What it gives.
        int32_t rowsPerPage = 0;  // rows of one column on screen
        int32_t rowCount = 0;     // rows of one column of the layout
        int32_t columnCount = 0;  // horizontal: columns of the whole list
        float columnWidth = 0;    // the one width drawing and hit tests share
        bool scrollBar = false;
        ZT_Rect track{}, thumb{};
        float pixelsPerStep = 0;
    };
    // The layout of the current state, computed when that changed; it also
    // brings the scroll position back into range.
    const Layout& layout();
    void computeLayout(Layout& l, int32_t n);
    // The rows [first, last) that lie (partly) on screen.
    std::pair<int32_t, int32_t> visibleRange(const Layout& l) const;
    void drawRow(ZT_Context* context, const ZT_Rect& rect, const PresetListItem& row,
                 bool selected);
    bool isSelected(const PresetListItem& row) const;
    int32_t displayedCount() const;
    const PresetListItem* rowAtIndex(int32_t index) const;
    int32_t indexOfPath(const std::string& path) const;
    // The rows per page the keys and "Show in Browser" use before the next
    // draw (the height's rows, less the horizontal scroll bar's row).
    void refreshRowsPerPage();
    void keepScrollInRange();
    void pressRow(int32_t index, uint32_t modifiers);
    void shiftSelect(int32_t index);
    void tellOwnerSaver(const std::string& name);
    void endRename(bool cancelled);
    void attachByName();

    ModulePresetList* m_list = nullptr;
    std::string m_listName = "Presets";
    ZT_View_PresetSaver* m_ownerSaver = nullptr;
    int32_t m_columns = 1;
    int32_t m_scrollType = kScrollVertical;
    int32_t m_orientation = kVertical;
    int32_t m_scrollPosition = 0;
    int32_t m_rowsPerPage = 0;
    int32_t m_thumbDragging = -1;
    vec2 m_grabPoint{0, 0};
    uint32_t m_pressModifiers = 0;
    // The preset of the last press, by full path.
    std::string m_pressedPath;
    // The presets a drag started with (the promised archive's content).
    std::vector<std::string> m_draggedPaths;
    // The rename input's buffer: this view's own.
    std::array<char, 64> m_textBuffer{};
    std::string m_renamePath;
    Layout m_layout;
    int32_t m_layoutBuilds = 0;
    // A left or right step loads a preset and scrolls by itself.
    bool m_loadingHere = false;
};
