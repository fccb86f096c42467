// ZT_View_Grid ("Grid"): edits a routing grid of engine modules, at most
// 4 columns by 16 rows; each cell holds one module by short name, active
// or not, with the column it takes its input from ("same": its own
// column, kept when it moves) and optionally a side-chain column. Modules
// are placed from the available ones (add menu on an empty cell), dragged
// (one column: moved, the rows between shift; more: swapped), toggled
// (double click, Command-click, a click on a fixed cell), rewired through
// the cell menu (Control-click) and removed again. The whole grid is the
// complex parameter on port "Grid Structure"; every edit sends the whole
// record. Active cells inside the counts in use mark their modules in use
// in the view interface and show the units of the same names in the
// client rack ("clientRack"); the selected cell is announced by name
// (message 78).
//
// The record (780 bytes, little-endian): tag "GRID" (0x47524944), int32
// columns in use, int32 rows in use, then 16 rows of 4 cells of 12 bytes
// (8-byte name, uint32 flags). A record is taken only when its tag is
// right and its counts lie within 1 to 4 columns and 1 to 16 rows; at
// most the parameter's block size (and never more than the record) is
// copied. Anything else is refused with a log line and the previous record
// stays.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"

#include <cstdint>

class ZT_View_Rack;

class ZT_View_Grid : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "Grid";
    static constexpr uint32_t kTag = 0x47524944;
    static constexpr int32_t kMaxColumns = 4;
    static constexpr int32_t kMaxRows = 16;
    enum CellFlag : uint32_t {
        kActive = 0x1,
        kAvailable = 0x2,
        kDropTrailingOne = 0x10,
        kInputMask = 0xF00,
        kSame = 0x1000,
        kHasSideChain = 0x2000,
        kSideChainMask = 0x3C000,
        kFixed = 0x80000,
    };
    struct Cell {
        char name[8];
        uint32_t flags;
    };
    struct Record {
        uint32_t tag;
        int32_t columns;
        int32_t rows;
        Cell cells[kMaxRows][kMaxColumns];
    };
    static_assert(sizeof(Record) == 780);

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Grid(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // Announces the name (null: clears the selection) with message 78.
    virtual void selectCellName(const char* name);
    virtual void drawCellLabel(ZT_Context* context, ZT_Rect* rect, int32_t column, int32_t row);
    virtual void drawCell(ZT_Context* context, ZT_Rect* rect, int32_t column, int32_t row,
                          bool dragged);

    const char* getTypeName() const override { return kTypeName; }
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    const Record& getRecord() const { return m_record; }
    ZT_ViewControl* getClientRack() const { return m_clientRack; }
    const char* getSelectedName() const { return m_selectedName; }

private:
    void cellAt(const vec2& point, int32_t* column, int32_t* row) const;
    void toggleCell(int32_t column, int32_t row);
    void sendRecord();
    void setRackUnit(const char* name, int32_t action);
    Cell& cell(int32_t column, int32_t row) { return m_record.cells[row][column]; }
    bool isEmptyCell(const Cell& c) const { return c.name[0] == '\0' || (c.flags & kAvailable); }
    void showAddMenu(const vec2& point, int32_t column, int32_t row);
    void showCellMenu(const vec2& point, int32_t column, int32_t row);
    // The nearest active cell of `column` going up from `fromRow`, or -1.
    int32_t sourceRow(int32_t column, int32_t fromRow) const;
    void drawSignalCurve(ZT_Context* context, vec2 from, vec2 to, float cellHeight);

    Record m_record = {};
    int32_t m_columns = kMaxColumns;
    int32_t m_rows = kMaxRows;
    ZT_ViewControl* m_clientRack = nullptr;
    ZT_ViewControl* m_clientPane = nullptr;
    char m_selectedName[8] = {};
    vec2 m_mousePoint = {0, 0};
    vec2 m_grabOffset = {0, 0};
    int32_t m_originColumn = -1, m_originRow = -1;
    int32_t m_targetColumn = -1, m_targetRow = -1;
    int32_t m_menuColumn = -1, m_menuRow = -1;
    int32_t m_attachMenus[2] = {-1, -1};
};
