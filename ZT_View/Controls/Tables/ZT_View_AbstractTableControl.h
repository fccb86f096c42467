// ZT_View_AbstractTableControl: the base of the editor's tables (the MIDI
// assignment table, the modulation table): data rows drawn in typed
// columns (ZT_View_TableElements.h), an optional header line, row numbers,
// a scroll bar, a toolbar of buttons under the rows, paging, and chains of
// tables that show one long list.
//
// What a concrete table supplies: its columns and toolbar buttons (handed
// to this constructor, which owns them), getNumberOfRows, updateRows, the
// type name and a factory; it calls createButtonActions when it offers the
// paging actions "next Page" / "previous Page" to the script's buttons
// (property buttonAction "<table name>->next Page"). Everything else is
// here: slots, script properties, layout, drawing, scrolling, selection,
// the routing of presses, drags and double clicks to the columns'
// interactions, and the context menu ("Attach Pane", "Master Table").
//
// Geometry (view units): rowUnit = FontSize x rowHeightFactor is the height
// of a row, of the header line and of a toolbar button; rows are rowUnit +
// gapYRow apart and start headerOffsetY below the table's top (the body
// top). Column offsets and button positions are relative to the table's
// left edge and the body top. The layout sets the table's width and height.
//
// Rows: data row = masterRows + place + scrollOffset, where masterRows is
// the number of rows the tables before this one in its chain show. The
// add-row (showAddRow) is data row getNumberOfRows(): a pending row the
// concrete table edits before it becomes data.
//
// Chains: a table whose script property masterTable names another table
// of its type continues that table's list. A chain pages as a whole (the
// head's page, maxDisplayedRows of the head per page), keeps one
// selection, and shows the add-row in its first table with room. Only a
// lone table has a scroll bar and takes wheel steps; only a chain's head
// has a toolbar. A master choice that would make a table its own master
// (directly or through others) is refused with a log line; a new master
// takes this table from its former master. Either table of a chain may
// die first: it takes itself out of the chain. A delete-all pane that is
// deleted is forgotten (message 38).
//
// Double clicks: the first click is a press; the second press of a double
// click selects and presses value cells again but never triggers a
// trigger cell or a toolbar button a second time, then the hit cell's
// interaction gets onDoubleClick (a value cell resets to its default).
//
// Thread contract: main (GUI) thread only, like every control: mouse, menu,
// timer and paint entries come from the view manager (debug builds assert
// that no render call is on the stack at each entry).
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/Controls/Tables/ZT_View_TableElements.h"
#include "ZT_View/View_ButtonAction.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ZT_View_AbstractTableControl : public ZT_FontControl,
                                     public View_AbstractButtonActionProvider {
public:
    // Row kinds given to drawRow.
    enum RowKind : int32_t { kRowNormal = 0, kRowSelected = 1, kRowAdd = 2 };
    static constexpr int32_t kOwnColourSlots = 13;
    static constexpr int32_t kOwnGraphicSlots = 2;

    // Takes the columns and buttons over, builds the slots and applies the
    // property defaults.
    ZT_View_AbstractTableControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds,
                                 std::vector<AbstractTableColumn*> columns,
                                 std::vector<TableToolbarButton*> toolbarButtons);
    ~ZT_View_AbstractTableControl() override;

    // --- The table's own operations ---
    // The drag step: the pressed interactions, or the scroll handle.
    virtual bool dragColumns(const vec2& point);
    std::string getButtonActionProviderName() override { return getName(); }
    std::string getButtonActionProviderTypeName() override;
    // Adds the actions "next Page" and "previous Page".
    virtual void createButtonActions();
    virtual ZT_ViewControl* getDeleteAllPane() { return m_deleteAllPane; }
    virtual void setSlaveTable(ZT_View_AbstractTableControl* table) { m_slaveTable = table; }
    virtual void setFollowerTable(ZT_View_AbstractTableControl* table) { m_slaveTable = table; }
    virtual void setShowAddRow(bool show);
    // place -1: no selection. clearMasters / clearSlaves clear the other
    // tables of the chain.
    virtual void selectRow(int32_t place, bool clearMasters, bool clearSlaves);
    virtual void setPage(int32_t page);
    virtual int32_t getPage();
    virtual bool isShowAddRow() { return m_showAddRow; }
    virtual void drawRows(ZT_Context* context);
    virtual void drawRow(ZT_Context* context, float rowTop, int32_t dataRow, int32_t rowKind);
    virtual int32_t getNumberOfRows() = 0;
    virtual int32_t displayRowToDataRow(int32_t place);
    virtual int32_t getNumberOfDisplayedRows();
    virtual void updateRows() = 0;
    virtual void refreshForward();
    virtual void refreshBackward();

    // Positions of columns and buttons, the table's size.
    void layoutColumns();
    // The scroll handle's top from the current state (view coordinates).
    float getCurrentScrolHandleOffsetY();
    // The data row after the places of `table` and of every table before it.
    static int32_t getMasterRowCount(ZT_View_AbstractTableControl* table);
    // Every other table of this type, in tree order, into `subMenu`.
    void addMasterTableMenuItems(int32_t subMenu);
    // Links this table after `master` (null: unlinks). False (logged) when
    // the link would close a cycle; the former master forgets this table.
    bool linkToMaster(ZT_View_AbstractTableControl* master);

    // --- ZT_ViewControl ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void handleTextCommand(const char* name) override {}
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State, for elements, subclasses and tests ---
    float getRowUnit() const { return m_fontSize * rowHeightFactor; }
    float getBodyHeight() const { return bodyHeight; }
    float getRowPitch() const { return rowPitch; }
    ZT_View_AbstractTableControl* getMasterTable() const { return m_masterTable; }
    ZT_View_AbstractTableControl* getSlaveTable() const { return m_slaveTable; }
    int32_t getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(int32_t offset) { scrollOffset = offset; }
    int32_t getSelectedDisplayRow() const { return selectedDisplayRow; }
    int32_t getSelectedDataRow() const { return selectedDataRow; }
    void clearSelectionField() { selectedDisplayRow = selectedDataRow = -1; }
    bool isDeleteAllPaneShown() const { return deleteAllPaneShown; }
    void setDeleteAllPaneShown(bool shown) { deleteAllPaneShown = shown; }
    const std::vector<AbstractTableColumn*>& getColumns() const { return m_columns; }
    const std::vector<TableToolbarButton*>& getToolbarButtons() const { return m_toolbarButtons; }
    // The colours drawing resolved (black, white, ... for empty slots).
    ZT_Colour* borderColour() const { return m_borderColour; }
    ZT_Colour* borderInactiveColour() const { return m_borderInactiveColour; }
    ZT_Colour* backgroundColour() const { return m_backgroundColour; }
    ZT_Colour* backgroundInactiveColour() const { return m_backgroundInactiveColour; }
    ZT_Colour* textColour() const { return m_textColour; }
    ZT_Colour* textInactiveColour() const { return m_textInactiveColour; }
    ZT_Colour* textHighlightColour() const { return m_textHighlightColour; }
    ZT_Colour* headerTextColour() const { return m_headerTextColour; }
    // Resolves the colour fields now (drawing does it on its first call).
    void resolveColours();

    // Script properties (public so the elements and the concrete tables
    // read them, as the descriptors write them).
    float headerOffsetY = 10.0f;
    float headerFontSize = 10.0f;
    float offsetYToolbar = 20.0f;
    float offsetXRowIndex = 10.0f;
    float widthScrollbar = 10.0f;
    float offsetXScrollbar = 0.0f;
    int32_t maxDisplayedRows = 15;
    float gapXColumn = 10.0f;
    float gapYRow = 10.0f;
    float rowHeightFactor = 1.2f;

protected:
    // The debug check at every entry: the editor's thread, no render.
    void assertEditorThread() const;
    // The press and its row routing, shared by mouseDown and the double
    // click (which presses no trigger again).
    bool press(const vec2& point, uint32_t modifiers, bool doubleClickPress);
    // The column hit at body x `bx`: the last one whose span holds it.
    AbstractTableColumn* hitColumn(float bx);
    AbstractTableColumn* firstColumnWithId(int32_t id);
    int32_t masterRows();
    // The chain's capacity, last table and the last page it can show.
    int32_t chainMaxPage();
    void drawScrollbar(ZT_Context* context);
    void applyPropertyDefaults();
    void drawHeader(ZT_Context* context);

    bool m_showAddRow = false;
    ZT_Colour *m_borderColour = nullptr, *m_borderInactiveColour = nullptr,
              *m_backgroundColour = nullptr, *m_backgroundInactiveColour = nullptr,
              *m_textColour = nullptr, *m_textInactiveColour = nullptr,
              *m_textHighlightColour = nullptr, *m_headerTextColour = nullptr,
              *m_currentRowBackgroundColour = nullptr, *m_currentRowTextColour = nullptr,
              *m_toolbarInactiveBackgroundColour = nullptr;
    int32_t scrollOffset = 0;
    float downZoneTop = 0.0f;
    float scrollHandleOffsetY = 0.0f;
    float upZoneBottom = 0.0f;
    float trackHeight = 0.0f;
    float handleHeight = 0.0f;
    float bodyHeight = 0.0f;
    float handleGrabOffset = 10.0f;
    float calculatedOffsetXScrollbar = 0.0f;
    float rowPitch = 0.0f;
    float handleStep = 0.0f;
    bool draggingHandle = false;
    vec2 lastPoint = {0, 0};
    bool coloursResolved = false;
    ZT_ViewControl* m_deleteAllPane = nullptr;
    bool deleteAllPaneShown = false;
    std::vector<ZT_ViewControl_Element*> m_elements;
    std::vector<AbstractTableColumn*> m_columns;
    std::vector<TableToolbarButton*> m_toolbarButtons;
    std::vector<std::array<char, 32>> m_colourSlotNames;
    std::vector<std::array<char, 32>> m_graphicSlotNames;
    ZT_View_AbstractTableControl* m_masterTable = nullptr;
    ZT_View_AbstractTableControl* m_slaveTable = nullptr;
    int32_t currentPage = 0;
    int32_t selectedDisplayRow = -1;
    int32_t selectedDataRow = -1;
};
