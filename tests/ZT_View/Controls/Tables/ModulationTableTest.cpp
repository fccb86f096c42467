// The modulation table over a fake engine with three modules of
// modulation inputs: which inputs it lists for the watched source and how
// the list follows the engine, the source names and the "Mod Source" menu,
// the script line, the target menu, assigning and removing inputs as undo
// steps (the second click of a double click on Delete removes nothing
// more), the depth drag at 0.25 % per point, the page fix-up, the skin's
// words (source and input names, depths, the title naming the watched
// source) with their script lines, and a GUI editor's clone keeping the font.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Tables/ZT_View_ModulationTable.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/FrameTicks.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// Modules "Osc" (Oscillator: selectors Src1 and Src2, max 5, with depths
// Dep1 and Dep2), "Flt" (Filter: FSrc, max 8, no depth; the widest) and
// "Amp" (Amplifier: ASrc, max 8, the same span, after FSrc), and the
// table at (10, 10) under a header "Title". Flt also has a float "FDep"
// that its selector's record does not name.
struct ModTableEditor {
    ControlsEditor e;
    ZT_View_ModulationTable* table = nullptr;
    ZT_View_Header* title = nullptr;
    int32_t src1 = 0, dep1 = 0, src2 = 0, dep2 = 0, fsrc = 0, fdep = 0, asrc = 0;

    explicit ModTableEditor(int32_t rowsPerPage = 6) {
        auto selector = [&](const char* module, const char* name, float max, const char* depth) {
            const int32_t i =
                e.door().addParameter(module, name, k_integer, 0, max, 0, ZT_ParamFlag_ModSource);
            std::snprintf(e.parameter(i)->pairedName, sizeof e.parameter(i)->pairedName, "%s",
                          depth);
            return i;
        };
        src1 = selector("Osc", "Src1", 5, "Dep1");
        dep1 = e.door().addParameter("Osc", "Dep1", k_float, -1, 1, 0);
        src2 = selector("Osc", "Src2", 5, "Dep2");
        dep2 = e.door().addParameter("Osc", "Dep2", k_float, -1, 1, 0.5f);
        fsrc = selector("Flt", "FSrc", 8, "");
        fdep = e.door().addParameter("Flt", "FDep", k_float, 0, 100, 25);
        asrc = selector("Amp", "ASrc", 8, "");
        e.door().setValueNames(
            fsrc, {"none", "LFO 1", "LFO 2", "Env 1", "Env 2", "Velocity", "Wheel", "Note"});
        e.door().setValueNames(asrc, {"-", "a", "b", "c", "d", "e", "f", "g"});
        const char* longNames[][2] = {
            {"Osc", "Oscillator"}, {"Flt", "Filter"}, {"Amp", "Amplifier"}};
        for (auto& [shortName, longName] : longNames)
            std::snprintf(e.door().findModule(shortName)->longName,
                          sizeof(ZT_parameterModuleInfo::longName), "%s", longName);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            title = ControlsEditor::make<ZT_View_Header>(v, root, "Header", {10, 200, 300, 18});
            title->setName("Title");
            table = ControlsEditor::make<ZT_View_ModulationTable>(v, root, "ModulationTable",
                                                                  {10, 10, 430, 12});
            table->setProperty("maxDisplayedRows", 0, std::to_string(rowsPerPage).c_str());
        });
    }
    void set(int32_t i, float v) { e.door().setValue(i, v); }
    float value(int32_t i) { return e.door().value(i); }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        for (const auto& r : table->getRows()) out.push_back(table->inputText(r));
        return out;
    }
    // The table's timer in a tick a frame (or `pace`) after the last.
    void timerTick(std::chrono::nanoseconds pace = ZT_Test::kFrameTick) {
        e.vm->heldTickTime() += pace;
        table->timer();
    }
    // 16 visible ticks a frame apart: one refresh.
    void refresh() {
        for (int32_t i = 0; i < 16; ++i) timerTick();
    }
    vec2 cell(int32_t column, int32_t place) {
        AbstractTableColumn* c = table->getColumns()[static_cast<size_t>(column)];
        const ZT_Rect b = table->getBounds();
        return {
            b.x + c->getOffsetX() + c->getWidth() / 2,
            b.y + table->headerOffsetY + place * table->getRowPitch() + table->getRowUnit() / 2};
    }
    vec2 addButton() {
        TableToolbarButton* t = table->getToolbarButtons()[0];
        const ZT_Rect b = table->getBounds();
        return {b.x + t->getX() + 4, b.y + table->headerOffsetY + t->getY() + 4};
    }
};

}  // namespace

TEST(ModulationTable, TheWatchedSourceListsItsInputsAndTheListFollowsTheEngine) {
    ModTableEditor m;
    ASSERT_NE(m.table, nullptr);
    EXPECT_EQ(std::string(m.table->getName()).rfind("Control ", 0), 0u)
        << "the base's automatic name";
    // The names come from FSrc (span 8, before ASrc's equal span).
    EXPECT_EQ(m.table->getFirstSource(), 0);
    EXPECT_EQ(m.table->getEndSource(), 8);
    EXPECT_STREQ(m.table->sourceName(3), "Env 1");
    EXPECT_STREQ(m.table->sourceName(8), "") << "beyond the names";
    EXPECT_STREQ(m.table->sourceName(-1), "");
    EXPECT_TRUE(m.table->getRows().empty()) << "nothing watched, nothing listed";
    EXPECT_TRUE(m.table->getCandidates().empty()) << "made when a source is watched";

    m.set(m.src2, 5);
    m.set(m.fsrc, 5);
    m.table->setProperty("watchedModSource", 1, "  Velocity");
    ASSERT_EQ(m.table->getWatchedSource(), 5);
    EXPECT_EQ(m.table->getCandidates().size(), 2u) << "selectors of maximum 5 cannot take source 5";
    EXPECT_EQ(m.rowTexts(), std::vector<std::string>{"Filter:Flt FSrc"});

    // Watching source 0 lists the free inputs.
    m.table->setProperty("watchedModSource", 1, "none");
    EXPECT_EQ(m.rowTexts(),
              (std::vector<std::string>{"Oscillator:Osc Src1", "Amplifier:Amp ASrc"}));

    // The engine moves inputs: the rows follow at the 16th visible tick of
    // the frame rate, 0.53 s.
    m.table->setProperty("watchedModSource", 1, "LFO 1");
    ZT_Test::LogCapture log;
    m.set(m.src1, 1);
    m.set(m.asrc, 1);
    for (int32_t i = 0; i < 15; ++i) m.timerTick();
    EXPECT_TRUE(m.table->getRows().empty()) << "15 ticks: not yet";
    m.timerTick();
    EXPECT_EQ(m.rowTexts(),
              (std::vector<std::string>{"Oscillator:Osc Src1", "Amplifier:Amp ASrc"}));
    m.set(m.src1, 2);
    m.refresh();
    EXPECT_EQ(m.rowTexts(), std::vector<std::string>{"Amplifier:Amp ASrc"});
    const std::string text = log.text();
    EXPECT_NE(text.find("updating / adding Oscillator Osc Src1"), std::string::npos);
    EXPECT_NE(text.find("removing Oscillator Osc Src1"), std::string::npos);

    // A hidden table does not count ticks.
    m.table->setVisible(false, ZT_ViewControl::kAllLayers, false);
    m.set(m.asrc, 0);
    m.refresh();
    EXPECT_EQ(m.table->getRows().size(), 1u);

    // An unknown name, or one over 31 characters, changes nothing.
    m.table->setProperty("watchedModSource", 1, "Pitch");
    m.table->setProperty("watchedModSource", 1, std::string(40, 'a').c_str());
    EXPECT_EQ(m.table->getWatchedSource(), 1);
    EXPECT_NE(log.text().find("ERROR: mod source 'Pitch' not found.. that's suboptimal.."),
              std::string::npos);
}

// The rows follow the engine every 0.53 s whether the frame timer comes
// 30 times a second or rests at 10 (counted in ticks, the resting timer
// made it 1.6 s).
TEST(ModulationTable, TheRowsFollowTheEngineEveryHalfSecondAtEveryPaceOfTheTimer) {
    for (const std::chrono::nanoseconds pace : {ZT_Test::kFrameTick, ZT_Test::kRestingTick}) {
        SCOPED_TRACE(testing::Message() << "a tick every " << pace.count() << " ns");
        ModTableEditor m;
        m.table->setProperty("watchedModSource", 1, "LFO 1");
        std::chrono::steady_clock::time_point& now = m.e.vm->heldTickTime();
        const auto start = now;
        int refreshes = 0;
        while (now - start < std::chrono::seconds(16)) {
            // Each refresh finds Src1 moved to or from the watched source.
            const bool listed = !m.table->getRows().empty();
            m.set(m.src1, listed ? 2.0f : 1.0f);
            while (m.table->getRows().empty() == !listed && now - start < std::chrono::seconds(17))
                m.timerTick(pace);
            if (m.table->getRows().empty() == listed) ++refreshes;
        }
        EXPECT_NEAR(refreshes, 30, 1) << "refreshes in 16 s";
    }
}

TEST(ModulationTable, TheScriptLineAndTheModSourceMenuChooseTheSource) {
    ModTableEditor m;
    auto written = [&] {
        char* text = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&text, &size);
        m.table->outputProperties(f);
        std::fclose(f);
        std::string s(text, size);
        std::free(text);
        return s;
    };
    m.table->setProperty("watchedModSource", 1, "none");
    EXPECT_EQ(written().find("watchedModSource"), std::string::npos) << "source 0 writes no line";
    m.table->setProperty("watchedModSource", 1, "Velocity");
    const std::string line = std::string("\nPROPERTY control='") + m.table->getName() +
                             "' name='watchedModSource' id='1' value='Velocity'";
    const std::string s = written();
    EXPECT_NE(s.find(line), std::string::npos) << s;
    EXPECT_EQ(s.rfind("\nPROPERTY"), s.find(line)) << "after the framework's lines";

    // The "Mod Source" submenu: names of the values 0..7, the watched one
    // checked; choosing one watches it.
    m.e.vm->answerMenuWith("Env 2");
    m.table->createMenu({20, 20}, true);
    const std::vector<std::string>& shown = m.e.vm->getShownMenus().back();
    const auto first = std::find(shown.begin(), shown.end(), "none");
    ASSERT_NE(first, shown.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 8),
              (std::vector<std::string>{"none", "LFO 1", "LFO 2", "Env 1", "Env 2", "Velocity",
                                        "Wheel", "Note"}));
    const size_t velocity = static_cast<size_t>(first - shown.begin()) + 5;
    EXPECT_TRUE(m.e.vm->shownFlags.back()[velocity] & ZT_MenuItem::kChecked);
    EXPECT_EQ(m.table->getWatchedSource(), 4);
}

TEST(ModulationTable, AssigningAndRemovingAreUndoStepsAndTheTargetMenuShowsTakenInputs) {
    ModTableEditor m;
    m.table->setProperty("watchedModSource", 1, "LFO 2");
    m.set(m.src2, 3);
    m.e.door().setModuleInUse("Flt", false);
    const int32_t groups = m.e.vm->countUndoGroups();

    // Add, then the add-row's cell: the in-use modules' inputs, the taken
    // one disabled with its source's name.
    m.e.click(m.addButton());
    ASSERT_TRUE(m.table->isShowAddRow());
    m.e.vm->answerMenuWith("Osc Src1");
    m.e.click(m.cell(0, 0));
    const std::vector<std::string>& shown = m.e.vm->getShownMenus().back();
    EXPECT_EQ(shown, (std::vector<std::string>{"Oscillator", "Osc Src1", "Osc Src2 (Env 1)",
                                               "Amplifier", "Amp ASrc"}));
    EXPECT_TRUE(m.e.vm->shownFlags.back()[2] & ZT_MenuItem::kDisabled);
    EXPECT_FLOAT_EQ(m.value(m.src1), 2);
    EXPECT_FALSE(m.table->isShowAddRow());
    EXPECT_EQ(m.rowTexts(), std::vector<std::string>{"Oscillator:Osc Src1"});
    EXPECT_EQ(m.e.vm->countUndoGroups(), groups + 1);

    // Delete, double-clicked: one row goes, the second press removes no
    // other row.
    m.set(m.asrc, 2);
    m.refresh();
    ASSERT_EQ(m.table->getRows().size(), 2u);
    m.e.press(m.cell(3, 0));
    m.e.release(m.cell(3, 0));
    m.e.doubleClick(m.cell(3, 0));
    m.e.release(m.cell(3, 0));
    EXPECT_FLOAT_EQ(m.value(m.src1), 0);
    EXPECT_FLOAT_EQ(m.value(m.asrc), 2) << "the row that moved up under the pointer stays";
    EXPECT_EQ(m.rowTexts(), std::vector<std::string>{"Amplifier:Amp ASrc"});
    EXPECT_EQ(m.e.vm->countUndoGroups(), groups + 2);

    m.e.vm->undo();
    EXPECT_FLOAT_EQ(m.value(m.src1), 2) << "the removal undone";
    m.e.vm->undo();
    EXPECT_FLOAT_EQ(m.value(m.src1), 0) << "the assignment undone";

    // A selector value outside the names shows an empty name.
    m.set(m.src2, 99);
    m.e.click(m.addButton());
    m.e.vm->answerMenuWithNothing();
    m.e.click(m.cell(0, static_cast<int32_t>(m.table->getRows().size())));
    const std::vector<std::string>& again = m.e.vm->getShownMenus().back();
    EXPECT_NE(std::find(again.begin(), again.end(), "Osc Src2 ()"), again.end());
}

TEST(ModulationTable, DepthDragsAtAQuarterPercentPerPointAndTenThousandthsWithShift) {
    ModTableEditor m;
    m.set(m.src1, 1);
    m.set(m.fsrc, 1);
    m.table->setProperty("watchedModSource", 1, "LFO 1");
    ASSERT_EQ(m.rowTexts(), (std::vector<std::string>{"Oscillator:Osc Src1", "Filter:Flt FSrc"}));
    const int32_t groups = m.e.vm->countUndoGroups();
    struct Case {
        int32_t column;
        vec2 move;
        uint32_t modifiers;
        float expected;  // from 0 over the range 2
        const char* why;
    };
    const Case cases[] = {
        {1, {40, 0}, 0, 0.2f, "bar: 40 points right = 10 % of the range"},
        {2, {0, -40}, 0, 0.2f, "number: 40 points up"},
        {1, {40, 0}, 1, 0.002f, "Shift: a hundred times slower"},
        {1, {-4000, 0}, 0, -1.0f, "clamped at the minimum"},
    };
    for (const Case& c : cases) {
        m.set(m.dep1, 0);
        const vec2 from = m.cell(c.column, 0);
        ASSERT_TRUE(m.e.press(from, c.modifiers)) << c.why;
        // Two steps: the first movement counts from the press.
        const vec2 half = {from.x + c.move.x / 2, from.y + c.move.y / 2};
        const vec2 to = {from.x + c.move.x, from.y + c.move.y};
        m.e.drag(half, c.modifiers);
        m.e.drag(to, c.modifiers);
        m.e.release(to, c.modifiers);
        EXPECT_NEAR(m.value(m.dep1), c.expected, 1e-4f) << c.why;
    }
    EXPECT_EQ(m.e.vm->countUndoGroups(), groups + 4) << "one undo step per drag";
    // A double click resets the depth to its default.
    m.set(m.dep1, 0.7f);
    m.e.click(m.cell(2, 0));
    m.e.doubleClick(m.cell(2, 0));
    m.e.release(m.cell(2, 0));
    EXPECT_FLOAT_EQ(m.value(m.dep1), 0);
    // A row without a depth is inactive and takes no drag.
    auto* slider = m.table->getColumns()[1]->getInteraction();
    EXPECT_TRUE(slider->isRowInactive(1));
    EXPECT_FALSE(m.e.press(m.cell(1, 1)));
    m.e.release(m.cell(1, 1));
}

TEST(ModulationTable, RemovingTheOnlyRowOfTheLastPageShowsTheNewLastPage) {
    ModTableEditor m(1);
    m.set(m.fsrc, 1);
    m.set(m.asrc, 1);
    m.table->setProperty("watchedModSource", 1, "LFO 1");
    ASSERT_EQ(m.table->getRows().size(), 2u);
    m.table->setPage(1);
    ASSERT_EQ(m.table->getPage(), 1);
    m.e.click(m.cell(3, 0));
    EXPECT_FLOAT_EQ(m.value(m.asrc), 0);
    EXPECT_EQ(m.table->getPage(), 0);
}

// A clone made in the GUI editor takes the table's font and its settings,
// as every text control's clone does.
TEST(ModulationTable, AGuiEditorCloneKeepsTheFontAndItsSettings) {
    ControlsEditor e;
    e.withFont();
    ZT_View_ModulationTable* table = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        table = ControlsEditor::make<ZT_View_ModulationTable>(v, root, "ModulationTable",
                                                              {10, 10, 430, 12});
    });
    ASSERT_NE(table, nullptr);
    table->setProperty("font", 0, ControlsEditor::kFontName);
    ASSERT_NE(table->getFont(), nullptr);
    table->setFontSize(13);
    table->setFontAlignment(0);
    table->setFontVAlignment(2);
    table->setFontVOffset(3);
    auto* copy = dynamic_cast<ZT_View_ModulationTable*>(table->clone(false, nullptr, 0, 20));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFont(), table->getFont());
    EXPECT_EQ(copy->getFontSize(), 13);
    EXPECT_EQ(copy->getFontAlignment(), 0);
    EXPECT_EQ(copy->getFontVAlignment(), 2);
    EXPECT_EQ(copy->getFontVOffset(), 3);
}

// The skin's words: sources and inputs as its pages name them, a depth for
// an input whose record names none, and a title that follows the watched
// source. Written after the table's other lines and read back the same; a
// line without its "->" is refused with a log line.
TEST(ModulationTable, TheSkinsWordsNameSourcesInputsDepthsAndTheTitle) {
    ModTableEditor m;
    const char* lines[][2] = {{"sourceName", "Env 1->Envelope One"},
                              {"sourceName", "Velocity->Key Velocity"},
                              {"inputName", "Osc:Src1->Oscillator Pane: Pitch Src"},
                              {"inputName", "Flt:FSrc->Filter Pane: Cutoff Src"},
                              {"inputName", "Amp:ASrc->Level Src"},
                              {"inputDepth", "Flt:FSrc->FDep"},
                              {"titleControl", "Title"},
                              {"titleFormat", "Modulated by %s"}};
    for (const auto& [key, value] : lines) m.table->setProperty(key, 1, value);
    m.set(m.src1, 3);
    m.set(m.src2, 3);
    m.set(m.fsrc, 3);
    m.set(m.fdep, 40);
    m.table->setProperty("watchedModSource", 1, "Env 1");
    EXPECT_EQ(m.title->getTitle(), "Modulated by Envelope One");
    EXPECT_EQ(m.rowTexts(),
              (std::vector<std::string>{"Oscillator Pane: Pitch Src", "Oscillator:Osc Src2",
                                        "Filter Pane: Cutoff Src"}))
        << "an input without words keeps the engine's";
    ASSERT_EQ(m.table->getRows().size(), 3u);
    EXPECT_EQ(m.table->getRows()[2].depth, m.e.parameter(m.fdep)) << "the skin names the depth";
    EXPECT_EQ(m.table->getRows()[0].depth, m.e.parameter(m.dep1))
        << "the record's depth stays first";
    auto* number = m.table->getColumns()[2]->getInteraction();
    EXPECT_FALSE(number->isRowInactive(2));

    // The "Mod Source" menu in the skin's words; choosing one retitles.
    m.e.vm->answerMenuWith("Key Velocity");
    m.table->createMenu({20, 20}, true);
    const std::vector<std::string>& sources = m.e.vm->getShownMenus().back();
    EXPECT_NE(std::find(sources.begin(), sources.end(), "Envelope One"), sources.end());
    EXPECT_EQ(std::find(sources.begin(), sources.end(), "Env 1"), sources.end());
    EXPECT_EQ(m.table->getWatchedSource(), 5);
    EXPECT_EQ(m.title->getTitle(), "Modulated by Key Velocity");

    // The target menu groups by the words' "Group: ", else by module; a
    // taken input names its source in the skin's words.
    m.table->setProperty("watchedModSource", 1, "LFO 1");
    m.set(m.src1, 3);
    m.set(m.src2, 0);
    m.set(m.fsrc, 0);
    m.e.click(m.addButton());
    m.e.vm->answerMenuWithNothing();
    m.e.click(m.cell(0, static_cast<int32_t>(m.table->getRows().size())));
    EXPECT_EQ(m.e.vm->getShownMenus().back(),
              (std::vector<std::string>{"Oscillator Pane", "Pitch Src (Envelope One)", "Oscillator",
                                        "Osc Src2", "Filter Pane", "Cutoff Src", "Amplifier",
                                        "Level Src"}));

    // The lines as written, after the watched source's, read back alike; a
    // GUI editor's clone writes the same words (it watches no source: the
    // list is the clone's own to choose).
    auto wordsWritten = [&](ZT_View_ModulationTable* table, bool watching) {
        char* text = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&text, &size);
        table->outputProperties(f);
        std::fclose(f);
        const std::string written(text, size);
        std::free(text);
        size_t at = written.find("name='watchedModSource'");
        if (watching) ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(at != std::string::npos, watching);
        if (!watching) at = 0;
        for (const auto& [key, value] : lines) {
            const std::string line = std::string("\nPROPERTY control='") + table->getName() +
                                     "' name='" + key + "' id='1' value='" + value + "'";
            const size_t found = written.find(line);
            EXPECT_NE(found, std::string::npos) << line << "\n" << written;
            EXPECT_GT(found, at) << key;
            at = found;
        }
    };
    wordsWritten(m.table, true);
    auto* copy = dynamic_cast<ZT_View_ModulationTable*>(m.table->clone(false, nullptr, 0, 20));
    ASSERT_NE(copy, nullptr);
    wordsWritten(copy, false);
    ModTableEditor again;
    for (const auto& [key, value] : lines) again.table->setProperty(key, 1, value);
    again.set(again.fsrc, 3);
    again.table->setProperty("watchedModSource", 1, "Env 1");
    EXPECT_EQ(again.rowTexts(), std::vector<std::string>{"Filter Pane: Cutoff Src"});
    EXPECT_EQ(again.title->getTitle(), "Modulated by Envelope One");

    ZT_Test::LogCapture log;
    m.table->setProperty("inputName", 1, "Osc:Src2 Pitch");
    EXPECT_NE(log.text().find("no delimiter '->' found, will ignore: Osc:Src2 Pitch"),
              std::string::npos);
}
