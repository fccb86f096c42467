// The table framework on a fixture table (TableFixture.h): its picture at
// scales 1 and 2 against goldens (ZT_UPDATE_GOLDENS=1 rewrites them),
// scrolling and paging by a table of cases, chains of tables, float and
// int drags, and the double click on a trigger cell.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/ZT_View/Controls/Tables/TableFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <cstring>
#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_TableTest::FixtureRow;
using ZT_TableTest::FixtureTable;
using ZT_Test::TestViewMan;

namespace {

// A compact table: rows 7 high, 8 apart, 15 places (a body 119 high).
void tableCompact(FixtureTable& t) {
    t.setProperty("FontSize", 0, "7");
    t.setProperty("rowHeightFactor", 0, "1");
    t.setProperty("gapYRow", 0, "1");
    t.setProperty("headerOffsetY", 0, "10");
    t.setProperty("maxDisplayedRows", 0, "15");
}

FixtureTable* tableAdd(TestViewMan& v, ZT_ViewControl* root, const ZT_Rect& bounds) {
    auto* t = new FixtureTable(&v, bounds);
    root->addControl(t, ZT_ViewControl::kAllLayers, false);
    t->setVisible(true, ZT_ViewControl::kAllLayers, false);
    return t;
}

int32_t tableSlotNamed(ZT_ViewControl& c, const char* name) {
    for (int32_t i = 0; i < c.getNumColours(); ++i)
        if (std::strcmp(c.getColourName(i), name) == 0) return i;
    return -1;
}

// The body point of (column, place) of a table.
vec2 tableCell(FixtureTable& t, int32_t column, int32_t place) {
    AbstractTableColumn* c = t.getColumns()[static_cast<size_t>(column)];
    return {t.getBounds().x + c->getOffsetX() + c->getWidth() / 2,
            t.getBounds().y + t.headerOffsetY + place * t.getRowPitch() + t.getRowUnit() / 2};
}

}  // namespace

// Header, row numbers, the selected row, the add-row, the value bars (one
// bipolar bar on each side of the middle), the trigger graphic, the scroll
// bar part way down and the toolbar with its greyed Add button.
TEST(TableControl, PictureAtScalesOneAndTwo) {
    struct Row {
        float gscale;
        const char* golden;
    };
    const Row rows[] = {{0.0f, "ZT_View/Controls/goldens/table-scale1.png"},
                        {10.0f, "ZT_View/Controls/goldens/table-scale2.png"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        ControlsEditor e(row.gscale);
        e.withFont();
        FixtureTable* t = nullptr;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            auto* back = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 240, 160});
            back->setProperty("colours", 0, "grey20");
            t = tableAdd(v, root, {2, 2, 10, 10});
            t->setProperty("font", 0, ControlsEditor::kFontName);
            for (const auto& [k, value] :
                 std::initializer_list<std::pair<const char*, const char*>>{
                     {"FontSize", "9"},
                     {"rowHeightFactor", "1.4"},
                     {"gapYRow", "3"},
                     {"gapXColumn", "4"},
                     {"headerOffsetY", "14"},
                     {"offsetXRowIndex", "40"},
                     {"maxDisplayedRows", "6"},
                     {"offsetYToolbar", "6"},
                     {"widthMode", "40"},
                     {"widthAmount", "56"},
                     {"widthValue", "50"},
                     {"widthAdd", "40"},
                     {"widthClear", "40"},
                     {"offsetXClear", "8"}})
                t->setProperty(k, 0, value);
            const char* colours[][2] = {{"Background", "grey40"},
                                        {"Border", "greyA0"},
                                        {"Text", "white"},
                                        {"BackgroundInactive", "grey20"},
                                        {"TextInactive", "grey80"},
                                        {"ScrollbarBG", "black"},
                                        {"ScrollbarHandle", "orange"},
                                        {"HeaderTextColour", "grey80"},
                                        {"currentRowBG", "blue"},
                                        {"ValueMeter", "orange"},
                                        {"SliderHandle", "red"},
                                        {"SliderHandleNeutral", "white"}};
            for (auto& c : colours) t->setProperty("colours", tableSlotNamed(*t, c[0]), c[1]);
        });
        for (int32_t i = 0; i < 9; ++i) t->ownRows.push_back({i % 3, (i % 5 - 2) * 0.4f, 0});
        t->setShowAddRow(true);
        t->setScrollOffset(2);
        t->selectRow(1, true, true);
        const int scale = row.gscale == 0.0f ? 1 : 2;
        ASSERT_EQ(e.vm->getGraphicsContext()->getPixelWidth(), 240 * scale);
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, ZT_ControlsTest::editorPicture(*e.vm)));
    }
}

// The largest scroll offset is rows + add-row - places (at least 0):
// arrows, wheel notches (+-1, as the window delivers them) and handle
// drags all stop there; fractions of a wheel step do nothing.
TEST(TableControl, ScrollingStopsAtTheLastRowByEveryMeans) {
    struct Case {
        int32_t rows;
        bool addRow;
        int32_t maxOffset;
    };
    const Case cases[] = {{0, false, 0}, {0, true, 0},   {15, false, 0},
                          {15, true, 1}, {20, false, 5}, {20, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, add-row " << c.addRow);
        ControlsEditor e;
        FixtureTable* t = nullptr;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            t = tableAdd(v, root, {0, 0, 10, 10});
        });
        tableCompact(*t);
        t->ownRows.resize(static_cast<size_t>(c.rows));
        if (c.addRow) t->setShowAddRow(true);
        t->setScrollOffset(0);
        e.vm->redrawAll();
        const ZT_Rect b = t->getBounds();
        const float sx = b.x + b.w - 5 - t->widthScrollbar / 2;
        const vec2 down = {sx, b.y + t->headerOffsetY + t->getBodyHeight() - 2};
        const vec2 up = {sx, b.y + t->headerOffsetY + 2};
        for (int i = 0; i < 30; ++i) t->mouseDown(down, 0);
        EXPECT_EQ(t->getScrollOffset(), c.maxOffset) << "down arrow";
        for (float delta : {-0.5f, 0.0f, 0.5f}) {
            t->mouseWheel(delta, 0);
            EXPECT_EQ(t->getScrollOffset(), c.maxOffset) << "wheel " << delta;
        }
        for (int i = 0; i < 30; ++i) t->mouseDown(up, 0);
        EXPECT_EQ(t->getScrollOffset(), 0) << "up arrow";
        for (int i = 0; i < 30; ++i) t->mouseWheel(-1, 0);
        EXPECT_EQ(t->getScrollOffset(), c.maxOffset) << "wheel down";
        if (c.maxOffset > 0) {
            t->mouseWheel(1, 0);
            EXPECT_EQ(t->getScrollOffset(), c.maxOffset - 1) << "one notch up is one row";
        }
        for (int i = 0; i < 30; ++i) t->mouseWheel(2, 0);
        EXPECT_EQ(t->getScrollOffset(), 0) << "wheel up";
        // The handle: grabbed at its top and dragged a point at a time to
        // the end of the track and back; each accepted step moves by rows.
        e.vm->redrawAll();
        const float top = t->getCurrentScrolHandleOffsetY();
        const bool grabbed = t->mouseDown({sx, top + 1}, 0);
        EXPECT_TRUE(grabbed);
        int32_t previous = 0;
        for (float y = top + 1; y < b.y + b.h; y += 1) {
            t->mouseDrag({sx, y}, 0);
            EXPECT_LE(t->getScrollOffset(), c.maxOffset);
            EXPECT_GE(t->getScrollOffset(), previous);
            previous = t->getScrollOffset();
        }
        EXPECT_EQ(t->getScrollOffset(), c.maxOffset) << "handle down";
        for (float y = b.y + b.h; y > b.y; y -= 1) t->mouseDrag({sx, y}, 0);
        EXPECT_EQ(t->getScrollOffset(), 0) << "handle up";
        t->mouseUp({sx, b.y}, 0);
    }
}

// Two tables of 10 places over 35 rows: pages 0 to 2, the selection
// moving with its rows, the add-row in the first table with room, and the
// links that would break the chain refused.
TEST(TableControl, AChainPagesAsOneList) {
    ControlsEditor e;
    FixtureTable *head = nullptr, *tail = nullptr, *third = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        head = tableAdd(v, root, {0, 0, 10, 10});
        tail = tableAdd(v, root, {120, 0, 10, 10});
        third = tableAdd(v, root, {240, 0, 10, 10});
    });
    for (FixtureTable* t : {head, tail, third}) {
        tableCompact(*t);
        t->setProperty("maxDisplayedRows", 0, "10");
        t->rows = &head->ownRows;
    }
    tail->setProperty("masterTable", 0, head->getName());
    ASSERT_EQ(tail->getMasterTable(), head);
    ASSERT_EQ(head->getSlaveTable(), tail);
    head->ownRows.resize(35);

    struct PageCase {
        int32_t asked, page, headFirst, tailFirst, tailShown;
    };
    for (const PageCase& p :
         {PageCase{0, 0, 0, 10, 10}, PageCase{1, 1, 10, 20, 10}, PageCase{2, 2, 20, 30, 5},
          PageCase{9, 2, 20, 30, 5}, PageCase{-3, 0, 0, 10, 10}}) {
        tail->setPage(p.asked);  // any table of the chain pages the head
        EXPECT_EQ(head->getPage(), p.page) << p.asked;
        EXPECT_EQ(head->displayRowToDataRow(0), p.headFirst) << p.asked;
        EXPECT_EQ(tail->displayRowToDataRow(0), p.tailFirst) << p.asked;
        EXPECT_EQ(tail->getNumberOfDisplayedRows(), p.tailShown) << p.asked;
    }
    // "next Page" / "previous Page" through the actions a button binds.
    std::vector<View_ButtonAction*> actions;
    head->getButtonActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getId(), std::string(head->getName()) + ":next Page");
    actions[1]->perform();
    EXPECT_EQ(head->getPage(), 0);
    actions[0]->perform();
    actions[0]->perform();
    actions[0]->perform();
    EXPECT_EQ(head->getPage(), 2);
    head->setPage(0);

    // A selection in the second table moves into the head with its row; one
    // in the head has nowhere to go and is dropped.
    tail->selectRow(3, true, true);
    EXPECT_EQ(tail->getSelectedDataRow(), 13);
    head->setPage(1);
    EXPECT_EQ(head->getSelectedDisplayRow(), 3);
    EXPECT_EQ(head->getSelectedDataRow(), 13);
    EXPECT_EQ(tail->getSelectedDisplayRow(), -1);
    head->setPage(2);
    EXPECT_EQ(head->getSelectedDisplayRow(), -1);
    EXPECT_EQ(tail->getSelectedDisplayRow(), -1);
    head->setPage(0);
    // Selecting in one table clears the other.
    head->selectRow(2, true, true);
    tail->selectRow(4, true, true);
    EXPECT_EQ(head->getSelectedDisplayRow(), -1);

    // A full head passes the add-row on; with 35 rows the chain pages to
    // the end so that the add-row shows.
    head->setShowAddRow(true);
    EXPECT_FALSE(head->isShowAddRow());
    EXPECT_TRUE(tail->isShowAddRow());
    EXPECT_EQ(head->getPage(), 2);
    EXPECT_EQ(tail->getNumberOfDisplayedRows(), 6);

    // A link that would close a cycle is refused; a new master takes the
    // table from the former one.
    {
        ZT_Test::LogCapture log;
        head->setProperty("masterTable", 0, tail->getName());
        EXPECT_EQ(head->getMasterTable(), nullptr);
        EXPECT_NE(log.text().find("refused"), std::string::npos);
    }
    third->setProperty("masterTable", 0, tail->getName());
    EXPECT_EQ(tail->getSlaveTable(), third);
    third->setProperty("masterTable", 0, head->getName());
    EXPECT_EQ(third->getMasterTable(), head);
    EXPECT_EQ(head->getSlaveTable(), third);
    EXPECT_EQ(tail->getSlaveTable(), nullptr);
    EXPECT_EQ(tail->getMasterTable(), nullptr);
}

// A float drag moves nothing below 0.2 points, adds small movements up,
// moves a hundredth as far with fine, and stays in range; a double click
// resets to the default. An int drag steps once per 1 / sensitivity.
TEST(TableControl, DragsFollowTheirThresholdsAndRanges) {
    ControlsEditor e;
    FixtureTable* t = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) { t = tableAdd(v, root, {0, 0, 10, 10}); });
    tableCompact(*t);
    t->ownRows.resize(3);
    e.vm->redrawAll();
    const vec2 p = tableCell(*t, 1, 0);
    ASSERT_TRUE(t->mouseDown(p, 0));
    t->mouseDrag({p.x, p.y - 0.1f}, 0);
    EXPECT_EQ(t->row(0).value, 0.0f);
    t->mouseDrag({p.x, p.y - 0.25f}, 0);  // 0.25 since the last change
    EXPECT_NEAR(t->row(0).value, 0.25f * 2 / 100, 1e-6);
    t->mouseDrag({p.x, p.y + 500}, 0);
    EXPECT_EQ(t->row(0).value, -1.0f);
    t->mouseUp(p, 0);
    ASSERT_TRUE(t->mouseDown(p, 1));  // Shift: fine
    t->mouseDrag({p.x, p.y - 10}, 1);
    EXPECT_NEAR(t->row(0).value, -1.0f + 10 * 0.02f * 0.01f, 1e-6);
    t->mouseUp(p, 0);
    t->mouseDoubleClick(p, 0);
    EXPECT_EQ(t->row(0).value, 0.0f);
    // The add-row keeps its value on a double click.
    t->setShowAddRow(true);
    t->pending.value = 0.5f;
    e.vm->redrawAll();
    t->mouseDoubleClick(tableCell(*t, 1, 3), 0);
    EXPECT_EQ(t->pending.value, 0.5f);
    // Int drag, sensitivity 0.25: 3 points nothing, 4 points one step up.
    const vec2 m = tableCell(*t, 0, 1);
    ASSERT_TRUE(t->mouseDown(m, 0));
    t->mouseDrag({m.x, m.y - 3}, 0);
    EXPECT_EQ(t->row(1).mode, 0);
    t->mouseDrag({m.x, m.y - 4}, 0);
    EXPECT_EQ(t->row(1).mode, 1);
    t->mouseDrag({m.x, m.y - 400}, 0);
    EXPECT_EQ(t->row(1).mode, 2);
    t->mouseUp(m, 0);
}

// A range around 0 draws its bar from the value to the middle: -0.5 fills
// the second quarter of the bar area and nothing right of the middle.
TEST(TableControl, ABipolarValueBarRunsFromTheValueToTheMiddle) {
    ControlsEditor e;
    FixtureTable* t = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        t = tableAdd(v, root, {0, 0, 10, 10});
        t->setProperty("colours", tableSlotNamed(*t, "ValueMeter"), "red");
    });
    tableCompact(*t);
    t->setProperty("widthAmount", 0, "101");
    t->setProperty("rowHeightFactor", 0, "3");
    t->setProperty("maxDisplayedRows", 0, "2");
    t->ownRows.push_back({0, -0.5f, 0});
    ZT_Context* c = e.vm->getGraphicsContext();
    c->clear();
    e.vm->redrawAll();
    AbstractTableColumn* amount = t->getColumns()[1];
    const float left = t->getBounds().x + amount->getOffsetX() + 0.5f;
    const float width = amount->getWidth() - 1;
    const int y = static_cast<int>(t->getBounds().y + t->headerOffsetY + t->getRowUnit() / 2);
    auto red = [&](float fraction) {
        const int x = static_cast<int>(left + fraction * width);
        const uint8_t* px = c->getPixels() + (static_cast<size_t>(y) * c->getPixelStride() + x) * 4;
        return px[0] > 200 && px[1] < 50 && px[2] < 50;
    };
    EXPECT_FALSE(red(0.2f));
    EXPECT_TRUE(red(0.3f));
    EXPECT_TRUE(red(0.45f));
    EXPECT_FALSE(red(0.55f));
    EXPECT_FALSE(red(0.8f));
}

// The second click of a double click on a trigger cell or a toolbar
// button triggers nothing again: one click, one action.
TEST(TableControl, ADoubleClickTriggersATriggerOnce) {
    ControlsEditor e;
    FixtureTable* t = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) { t = tableAdd(v, root, {0, 0, 10, 10}); });
    tableCompact(*t);
    t->ownRows.resize(4);
    e.vm->redrawAll();
    const vec2 hit = tableCell(*t, 3, 2);
    e.press(hit);
    e.release(hit);
    e.doubleClick(hit);
    e.release(hit);
    EXPECT_EQ(t->row(2).clicks, 1);
    EXPECT_EQ(t->getSelectedDataRow(), 2);
    TableToolbarButton* clear = t->getToolbarButtons()[1];
    const vec2 button = {t->getBounds().x + clear->getX() + 2,
                         t->getBounds().y + t->headerOffsetY + clear->getY() + 2};
    e.press(button);
    e.release(button);
    e.doubleClick(button);
    e.release(button);
    EXPECT_EQ(t->deleteAll->presses, 1);
}

// The table keeps slot names of at most 30 characters and finds slots by
// them: an element refuses a longer name with a log line (cut, it could
// name another slot), and the cell that would get its slot number stays -1.
TEST(TableControl, SlotNamesOverThirtyCharactersAreRefused) {
    ZT_Test::LogCapture log;
    const std::string thirty(30, 'k'), thirtyOne(31, 'r');
    GenericTableColumn_Trigger kept("Kept", 0, 1, nullptr, thirty.c_str());
    GenericTableColumn_Trigger refused("Refused", 0, 2, nullptr, thirtyOne.c_str());
    ASSERT_EQ(kept.getNumberOfGraphics(), 1);
    EXPECT_EQ(kept.getGraphicInfo(0)->name, thirty);
    EXPECT_EQ(refused.getNumberOfGraphics(), 0);
    EXPECT_NE(log.text().find("table slot name longer than 30 characters refused: " + thirtyOne),
              std::string::npos)
        << log.text();
}
