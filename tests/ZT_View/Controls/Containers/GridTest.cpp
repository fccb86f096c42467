// The grid: a record marks its active modules in use and shows their rack
// units (cells outside the counts in use count as inactive); records with
// a wrong tag or counts outside 1..4 x 1..16 are refused and at most the
// parameter's block is read; modules are added from the add menu, moved
// (one column), swapped (more columns), and a "same" cell follows its new
// column; every edit sends the whole record.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Containers/ZT_View_Grid.h"
#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;
using GridRecord = ZT_View_Grid::Record;

namespace {

struct GridCellSpec {
    int32_t column, row;
    const char* name;
    uint32_t flags;
};

GridRecord gridRecord(int32_t columns, int32_t rows, std::vector<GridCellSpec> cells) {
    GridRecord r = {};
    r.tag = ZT_View_Grid::kTag;
    r.columns = columns;
    r.rows = rows;
    for (const GridCellSpec& c : cells) {
        std::strncpy(r.cells[c.row][c.column].name, c.name, 7);
        r.cells[c.row][c.column].flags = c.flags;
    }
    return r;
}

std::string gridName(const GridRecord& r, int32_t column, int32_t row) {
    return std::string(r.cells[row][column].name, strnlen(r.cells[row][column].name, 8));
}

// A grid (0, 0, 200 x 160) on the 780-byte "Rout:Grid" with the modules
// OSC1, FLT1, DLY1 and LFO1, and a rack (210, 0) with units of those names.
struct GridEditor {
    ControlsEditor e;
    ZT_View_Grid* grid = nullptr;
    ZT_View_Rack* rack = nullptr;
    int32_t parameter = 0;
    explicit GridEditor(float blockSize = sizeof(GridRecord)) {
        for (const char* m : {"OSC1", "FLT1", "DLY1", "LFO1"}) e.door().addModule(m);
        parameter = e.door().addParameter("Rout", "Grid", k_complex, 0, blockSize, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect r = {210, 0, 30, 100};
            rack = dynamic_cast<ZT_View_Rack*>(v.createControl("Rack", &r));
            root->addControl(rack, ZT_ViewControl::kAllLayers, false);
            const char* units[] = {"OSC1", "FLT1", "DLY1", "LFO1"};
            for (int32_t n = 0; n < 4; ++n) rack->setProperty("layer", n, units[n]);
            grid = ControlsEditor::make<ZT_View_Grid>(v, root, "Grid", {0, 0, 200, 160});
            grid->connectParameterPort(0, e.parameter(parameter));
            grid->setProperty("clientRack", 1, rack->getName());
        });
    }
    void send(GridRecord r) { e.door().view_setParameter(parameter, &r); }
    GridRecord sent() {
        GridRecord r = {};
        std::memcpy(&r, e.door().getParameterValue(parameter), sizeof r);
        return r;
    }
    bool unitShown(const char* name) {
        return (rack->getShownUnits() & (1u << rack->findUnit(name))) != 0;
    }
    bool inUse(const char* name) { return e.door().isModuleInUse(name); }
};

using Z = ZT_View_Grid;

}  // namespace

TEST(Grid, ARecordMarksActiveModulesInsideTheCountsInUse) {
    GridEditor g;
    g.send(gridRecord(2, 2,
                      {{0, 0, "OSC1", Z::kActive | 0x100},
                       {1, 0, "FLT1", 0x100},
                       {0, 1, "LFO1", Z::kActive},
                       {2, 0, "DLY1", Z::kActive}}));  // column 2 lies outside 2 columns
    const struct {
        const char* name;
        bool on;
    } rows[] = {{"OSC1", true}, {"FLT1", false}, {"LFO1", true}, {"DLY1", false}};
    for (const auto& row : rows) {
        EXPECT_EQ(g.unitShown(row.name), row.on) << row.name;
        EXPECT_EQ(g.inUse(row.name), row.on) << row.name;
    }
}

TEST(Grid, BadRecordsAreRefusedAndTheLastOneStays) {
    struct Row {
        uint32_t tag;
        int32_t columns, rows;
        const char* why;
    };
    const Row rows[] = {{0x12345678, 2, 2, "wrong tag"},    {Z::kTag, 0, 2, "no column"},
                        {Z::kTag, 5, 2, "five columns"},    {Z::kTag, 2, 0, "no row"},
                        {Z::kTag, 2, 17, "seventeen rows"}, {Z::kTag, -1, 3, "negative"}};
    for (const Row& row : rows) {
        GridEditor g;
        g.send(gridRecord(2, 2, {{0, 0, "OSC1", Z::kActive}, {1, 0, "FLT1", 0}}));
        GridRecord bad = gridRecord(row.columns, row.rows, {{0, 0, "FLT1", Z::kActive}});
        bad.tag = row.tag;
        g.send(bad);
        EXPECT_EQ(gridName(g.grid->getRecord(), 0, 0), "OSC1") << row.why;
        EXPECT_FALSE(g.inUse("FLT1")) << row.why;
    }
}

TEST(Grid, AtMostTheParametersBlockIsRead) {
    // A 24-byte block: the header and the first cell. Under the address
    // sanitizer a read past it fails the test.
    GridEditor g(24);
    GridRecord full = gridRecord(1, 2, {{0, 0, "OSC1", Z::kActive}, {0, 1, "LFO1", Z::kActive}});
    std::vector<uint8_t> block(24);
    std::memcpy(block.data(), &full, block.size());
    g.grid->setParameterValue(0, block.data());
    EXPECT_EQ(gridName(g.grid->getRecord(), 0, 0), "OSC1");
    EXPECT_EQ(gridName(g.grid->getRecord(), 0, 1), "") << "beyond the block: empty";
    EXPECT_TRUE(g.inUse("OSC1"));
}

TEST(Grid, AddMoveSwapAndSame) {
    {
        GridEditor g;  // one column: row 0 dragged to row 2, the others move up
        g.send(gridRecord(
            1, 3,
            {{0, 0, "OSC1", Z::kActive}, {0, 1, "FLT1", Z::kActive}, {0, 2, "LFO1", Z::kActive}}));
        EXPECT_TRUE(g.e.press({100, 26}));
        g.e.drag({100, 130});
        g.e.release({100, 130});
        const GridRecord r = g.sent();
        EXPECT_EQ(gridName(r, 0, 0), "FLT1");
        EXPECT_EQ(gridName(r, 0, 1), "LFO1");
        EXPECT_EQ(gridName(r, 0, 2), "OSC1");
    }
    {
        GridEditor g;  // two columns: the cells swap; "same" takes its new column
        g.send(gridRecord(2, 2,
                          {{0, 0, "OSC1", Z::kActive | Z::kSame | 0x100},
                           {1, 0, "FLT1", Z::kActive | 0x100},
                           {0, 1, "LFO1", Z::kActive | 0x100}}));
        EXPECT_TRUE(g.e.press({50, 40}));
        g.e.drag({150, 40});
        g.e.release({150, 40});
        const GridRecord r = g.sent();
        EXPECT_EQ(gridName(r, 0, 0), "FLT1");
        EXPECT_EQ(gridName(r, 1, 0), "OSC1");
        EXPECT_EQ(r.cells[0][1].flags & Z::kInputMask, 0x200u) << "same: input from column 2";
        EXPECT_EQ(r.cells[0][0].flags & Z::kInputMask, 0x100u) << "no same: input kept";
        EXPECT_STREQ(g.grid->getSelectedName(), "OSC1") << "the pressed active cell is selected";
    }
    {
        GridEditor g;  // the add menu places an available module on the pressed cell
        g.send(gridRecord(2, 2,
                          {{0, 0, "OSC1", Z::kActive | 0x100},
                           {1, 0, "DLY1", Z::kAvailable | 0x100},
                           {0, 1, "LFO1", Z::kAvailable},
                           {1, 1, "XYZ1", Z::kAvailable}}));  // unknown to the engine
        g.e.vm->answerMenuWith("DLY1");
        g.e.press({150, 120});  // column 1, row 1 is empty
        const auto& menus = g.e.vm->getShownMenus();
        ASSERT_FALSE(menus.empty());
        EXPECT_EQ(menus.back(), (std::vector<std::string>{"DLY1", "LFO1"}))
            << "known modules in module order";
        const GridRecord r = g.sent();
        EXPECT_EQ(gridName(r, 1, 1), "DLY1");
        EXPECT_EQ(r.cells[1][1].flags & (Z::kActive | Z::kAvailable | Z::kInputMask),
                  Z::kActive | 0x200u);
        EXPECT_TRUE(g.unitShown("DLY1"));
        EXPECT_TRUE(g.inUse("DLY1"));
    }
}

TEST(Grid, TogglesAndRemovalUpdateUnitsAndModulesInUse) {
    GridEditor g;
    g.send(gridRecord(2, 2, {{0, 0, "OSC1", Z::kActive}, {1, 0, "FLT1", Z::kFixed}}));
    g.e.doubleClick({50, 40});
    EXPECT_FALSE(g.unitShown("OSC1"));
    EXPECT_FALSE(g.inUse("OSC1"));
    g.e.click({150, 40});  // a fixed cell clicked in place toggles
    EXPECT_TRUE(g.unitShown("FLT1"));
    EXPECT_TRUE(g.inUse("FLT1"));
    g.e.vm->answerMenuWith("remove");
    g.e.press({150, 40}, 2);  // the cell menu of a fixed cell has no "remove"
    EXPECT_TRUE(g.inUse("FLT1"));
    g.e.vm->answerMenuWith("remove");
    g.e.press({20, 40}, 2);
    EXPECT_NE(g.sent().cells[0][0].flags & Z::kAvailable, 0u) << "back in the add menu";
}
