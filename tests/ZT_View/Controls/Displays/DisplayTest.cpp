// The display: drag or menu by span, the value drag with and without
// normed travel, iterate and its copy sweep, the value menu's hidden and
// refused entries, the named-list wheel, invisibleDefault, the value
// graphic; its value names read only inside their table; and as a
// modulation-target selector its "none" and "not assigned", the reset of
// at most seven slot settings, and the assignment beam, whose shared
// target an editor closed during the drag leaves empty.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// The product's "ModulationMenu": list order differs from id order.
const ZT_NamedValueEntry kDisplayTestSources[] = {{0, "Off"},   {5, "LFO 1"},   {-1, "-"},
                                                  {2, "Env 1"}, {7, "#hidden"}, {3, "Env 2"}};
const ZT_NamedValueList kDisplayTestList("ModulationMenu", "TestProduct", kDisplayTestSources, 6);

class DisplayTestCalls final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void fillRect(ZT_Rect*) override { ++calls; }
    void strokeRect(ZT_Rect*, float) override { ++calls; }
    void drawTextNative(const char* text, ZT_Rect*, int, int) override { texts.push_back(text); }
    int calls = 0;
    std::vector<std::string> texts;
};

// A script's list of a long selector: headings (id -2) group it.
const ZT_NamedValueEntry kDisplayTestGrouped[] = {
    {0, "none"},    {-2, "Oscillators"}, {3, "Osc A"}, {4, "Osc B"}, {-2, "Filters"},
    {1, "Lowpass"}, {2, "Highpass"},     {-1, "-"},    {5, "Noise"}, {-1, ""}};
const ZT_NamedValueList kDisplayTestGroupedList("GroupedSources", "TestProduct",
                                                kDisplayTestGrouped, 10);

// A display at (10, 10, 64, 12) on "Osc:Mode" (integer minimum..maximum at
// `value`), under a 240 x 400 editor.
struct DisplayEditor {
    ControlsEditor e;
    ZT_View_Display* display = nullptr;
    int32_t mode = 0;
    DisplayEditor(float minimum, float maximum, float value, uint32_t flags = 0,
                  std::vector<std::string> names = {}) {
        mode = e.door().addParameter("Osc", "Mode", k_integer, minimum, maximum, 0, flags);
        if (!names.empty()) e.door().setValueNames(mode, names);
        e.door().setValue(mode, value);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 240, 400});
            display = ControlsEditor::make<ZT_View_Display>(v, root, "Display", {10, 10, 64, 12});
            display->connectParameterPort(0, e.parameter(mode));
        });
    }
    float value() { return e.door().value(mode); }
    std::vector<std::string> menuOnPress(uint32_t modifiers) {
        e.vm->answerMenuWithNothing();
        const size_t before = e.vm->getShownMenus().size();
        e.press({20, 15}, modifiers);
        e.release({20, 15}, modifiers);
        return e.vm->getShownMenus().size() > before ? e.vm->getShownMenus().back()
                                                     : std::vector<std::string>{};
    }
};

}  // namespace

TEST(Display, FiftyStepsDragFortyNineOpenTheMenuAndControlListsBelowForty) {
    {
        DisplayEditor d(0, 50, 0);
        EXPECT_TRUE(d.e.press({20, 15}));
        EXPECT_TRUE(d.display->isDragging());
        d.e.release({20, 15});
    }
    {
        DisplayEditor d(0, 49, 0);
        EXPECT_FALSE(d.menuOnPress(0).empty()) << "the value menu";
        EXPECT_FALSE(d.display->isDragging());
        // A Control-click lists the values only below a span of 40.
        const std::vector<std::string> menu = d.menuOnPress(ZT_Modifier::Control);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), "7"), 0);
    }
    {
        DisplayEditor d(0, 39, 0);
        const std::vector<std::string> menu = d.menuOnPress(ZT_Modifier::Control);
        EXPECT_EQ(std::count(menu.begin(), menu.end(), "7"), 1);
    }
    DisplayEditor flat(3, 3, 3);
    EXPECT_FALSE(flat.e.press({20, 15})) << "minimum equals maximum: ignored";
}

TEST(Display, DragsMoveOneStepAPixelOrTheWholeRangeOverTheNormedTravel) {
    {
        DisplayEditor d(0, 127, 50);
        d.e.press({20, 15});
        d.e.drag({20, 5});
        d.e.release({20, 5});
        EXPECT_FLOAT_EQ(d.value(), 60);
    }
    DisplayEditor d(0, 127, 0);
    d.display->setProperty("normedMouseTravel", 0, "50");
    d.e.press({20, 15});
    d.e.drag({20, -185});  // 200 of 400 points up: the whole range
    d.e.release({20, -185});
    EXPECT_FLOAT_EQ(d.value(), 127);
}

TEST(Display, IterateWrapsAndASweepCopiesToLikeSiblings) {
    ControlsEditor e;
    const int32_t a = e.door().addParameter("Seq", "G1", k_integer, 0, 3, 0);
    const int32_t b = e.door().addParameter("Seq", "G2", k_integer, 0, 3, 0);
    const int32_t c = e.door().addParameter("Seq", "G3", k_integer, 0, 3, 0);
    const int32_t other = e.door().addParameter("Seq", "Len", k_integer, 0, 3, 0);
    e.door().setValue(a, 3);
    ZT_View_Display* first = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        auto* row = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 240, 40});
        const float widths[] = {20, 20, 30, 20};
        const int32_t ids[] = {a, b, c, other};
        float x = 10;
        for (int32_t i = 0; i < 4; ++i) {
            auto* d =
                ControlsEditor::make<ZT_View_Display>(v, row, "Display", {x, 10, widths[i], 12});
            d->connectParameterPort(0, e.parameter(ids[i]));
            d->setProperty("iterate", 1, "yes");
            if (i == 0) first = d;
            x += widths[i] + 5;
        }
    });
    ASSERT_NE(first, nullptr);
    e.press({15, 15});
    EXPECT_FLOAT_EQ(e.door().value(a), 0) << "3 wraps to 0";
    e.release({15, 15});
    e.press({15, 15});
    for (float x : {40.0f, 70.0f, 100.0f}) e.drag({x, 15});
    e.release({100, 15});
    EXPECT_FLOAT_EQ(e.door().value(a), 1);
    EXPECT_FLOAT_EQ(e.door().value(b), 1) << "same size, range and first letter";
    EXPECT_FLOAT_EQ(e.door().value(c), 0) << "another width";
    EXPECT_FLOAT_EQ(e.door().value(other), 0) << "another first letter";
}

TEST(Display, TheValueMenuLeavesOutHiddenAndRefusedValues) {
    DisplayEditor d(0, 3, 0, 0, {"Sine", "#hidden", "Saw", "Square"});
    ZT_parameter* p = d.e.parameter(d.mode);
    p->allowedSourcesSet = 1;
    p->allowedSources[0] = 0b0111;  // 3 refused
    EXPECT_EQ(d.menuOnPress(0), (std::vector<std::string>{"Sine", "Saw"}));
    d.e.vm->answerMenuWith("Saw");
    d.e.press({20, 15});
    EXPECT_FLOAT_EQ(d.value(), 2);
    EXPECT_EQ(d.display->currentText(), "Saw");
    // A value beyond the names (the engine's, or a stray menu argument)
    // names nothing.
    float stray = 40;
    d.display->setParameterValue(0, &stray);
    EXPECT_EQ(d.display->currentText(), "");
    DisplayTestCalls c;
    d.display->draw(&c);
    EXPECT_TRUE(c.texts.empty());
}

// A press whose menu changes the value leaves one undo step; one whose menu
// changes nothing leaves none and says nothing about it (a right click is
// no failed edit). Either way the press ends with its menu.
TEST(Display, MenuPressesKeepTheirChangeForUndoAndLogNothingWithoutOne) {
    DisplayEditor d(0, 4, 1, 0, {"Off", "LP", "BP", "HP", "Notch"});
    ZT_Test::LogCapture log;
    d.e.vm->answerMenuWithNothing();
    EXPECT_FALSE(d.e.press({20, 15}, ZT_Modifier::Control));
    d.e.release({20, 15}, ZT_Modifier::Control);
    EXPECT_EQ(d.e.vm->countUndoGroups(), 0);

    d.e.vm->answerMenuWith("HP");
    EXPECT_FALSE(d.e.press({20, 15}));
    EXPECT_FLOAT_EQ(d.value(), 3);
    d.e.vm->answerMenuWith("BP");
    EXPECT_FALSE(d.e.press({20, 15}, ZT_Modifier::Control));
    EXPECT_FLOAT_EQ(d.value(), 2);
    EXPECT_EQ(d.e.vm->countUndoGroups(), 2);
    d.e.vm->undo();
    EXPECT_FLOAT_EQ(d.value(), 3);
    d.e.vm->undo();
    EXPECT_FLOAT_EQ(d.value(), 1);
    EXPECT_EQ(log.text().find("reports invalid"), std::string::npos) << log.text();
}

TEST(Display, TheNamedListWheelWalksTheListOrder) {
    DisplayEditor d(0, 12, 5, ZT_ParamFlag_ModSource);
    ASSERT_NE(d.display->getNamedList(), nullptr);
    EXPECT_EQ(d.display->getDragMode(), ZT_View_Display::kForceMenu);
    EXPECT_EQ(d.menuOnPress(0), (std::vector<std::string>{"Off", "LFO 1", "-", "Env 1", "Env 2"}))
        << "a separator for \"-\", no \"#hidden\"";
    // From LFO 1 (5) up: past the separator to Env 1, the hidden entry (the
    // wheel walks every entry with an id), Env 2, then the end.
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        d.e.wheel({20, 15}, 1);
        seen.push_back(d.value());
    }
    EXPECT_EQ(seen, (std::vector<float>{2, 7, 3, 3}));
    d.e.wheel({20, 15}, -1);
    EXPECT_FLOAT_EQ(d.value(), 7);
}

// "valueList" shows the values through the script's list: its labels as
// texts, its headings as submenus of the entries that follow them (the
// current value's heading checked and under the pointer), its order for
// the wheel; the key is written back.
TEST(Display, AScriptListGroupsALongSelectorIntoSubmenus) {
    DisplayEditor d(0, 60, 1, 0);
    d.display->setProperty("Drag Mode", 0, "force menu");
    d.display->setProperty("valueList", 0, "GroupedSources");
    ASSERT_EQ(d.display->getNamedList(), &kDisplayTestGroupedList);
    EXPECT_EQ(d.display->currentText(), "Lowpass");
    EXPECT_EQ(d.menuOnPress(0),
              (std::vector<std::string>{"none", "Oscillators", "Osc A", "Osc B", "Filters",
                                        "Lowpass", "Highpass", "-", "Noise"}));
    const std::vector<uint32_t>& flags = d.e.vm->shownFlags.back();
    EXPECT_NE(flags[1] & ZT_MenuItem::kSubMenu, 0u);
    EXPECT_EQ(flags[2] & 0xFF, flags[3] & 0xFF) << "the oscillators share a submenu";
    EXPECT_NE(flags[2] & 0xFF, 0u);
    EXPECT_NE(flags[5] & 0xFF, flags[2] & 0xFF) << "the filters have their own";
    EXPECT_EQ(flags[8] & 0xFF, 0u) << "after a separator: the main menu";
    EXPECT_NE(flags[4] & ZT_MenuItem::kChecked, 0u) << "the current value's group";
    EXPECT_NE(flags[5] & ZT_MenuItem::kChecked, 0u);
    EXPECT_EQ(d.e.vm->shownUnderMouse.back(), 5);

    d.e.vm->answerMenuWith("Osc B");
    d.e.press({20, 15});
    EXPECT_FLOAT_EQ(d.value(), 4);
    EXPECT_EQ(d.display->currentText(), "Osc B");
    d.e.wheel({20, 15}, 1);  // the next entry with a value: past the heading
    EXPECT_FLOAT_EQ(d.value(), 1);
    EXPECT_NE(ZT_ControlsTest::controlLines(d.display, true)
                  .find("name='valueList' id='1' value='GroupedSources'"),
              std::string::npos);
}

TEST(Display, InvisibleDefaultAndTheValueGraphicDrawNoText) {
    DisplayEditor d(0, 3, 0, 0, {"Off", "On", "Hi", "Max"});
    d.display->setProperty("invisibleDefault", 1, "yes");
    d.display->setProperty("colours", 0, "black");
    DisplayTestCalls c;
    d.display->draw(&c);
    EXPECT_EQ(c.calls, 0);
    EXPECT_TRUE(c.texts.empty());
    float one = 1;
    d.display->setParameterValue(0, &one);
    d.display->draw(&c);
    EXPECT_EQ(c.texts, (std::vector<std::string>{"On"}));
}

// --- The modulation-target selector ---

namespace {

// "MM1" slot 1: its target reference "Dest1" (-1), eight integer settings
// after it, then "Dest2"; "Filt:Cut", a modulatable knob.
struct TargetEditor {
    ControlsEditor e;
    ZT_View_Display* display = nullptr;
    ZT_View_Knob* knob = nullptr;
    int32_t dest = 0, cut = 0, first = 0;
    TargetEditor() {
        cut = e.door().addParameter("Filt", "Cut", k_float, 0, 100, 50, ZT_ParamFlag_Modulatable);
        dest = e.door().addParameter("MM1", "Dest1", k_target, -1, 100, -1, 0x10000);
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t p =
                e.door().addParameter("MM1", ("S" + std::to_string(i)).c_str(), k_integer, 0, 3, 0);
            e.door().setValue(p, 2);
            if (i == 0) first = p;
        }
        e.door().addParameter("MM1", "Dest2", k_target, -1, 100, -1, 0x10000);
        std::snprintf(e.door().getModuleInfo(e.parameter(dest)->moduleIndex)->longName, 24,
                      "Matrix 1");
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            display = ControlsEditor::make<ZT_View_Display>(v, root, "Display", {10, 10, 64, 12});
            display->connectParameterPort(0, e.parameter(dest));
            knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {120, 60, 40, 40});
            knob->connectParameterPort(0, e.parameter(cut));
        });
    }
};

}  // namespace

TEST(DisplayTarget, UnassignedShowsNoneAndUnassigningResetsAtMostSevenSettings) {
    TargetEditor t;
    EXPECT_EQ(t.display->currentText(), "none");
    t.e.vm->answerMenuWith("not assigned");
    t.e.press({20, 15}, ZT_Modifier::Control);
    ASSERT_FALSE(t.e.vm->getShownMenus().empty());
    const std::vector<std::string>& menu = t.e.vm->getShownMenus().back();
    EXPECT_NE(std::find(menu.begin(), menu.end(), "not assigned"), menu.end());
    EXPECT_FLOAT_EQ(t.e.door().value(t.dest), -1);
    for (int32_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(t.e.door().value(t.first + i), 0) << i;
    EXPECT_FLOAT_EQ(t.e.door().value(t.first + 7), 2) << "the eighth is left alone";
}

TEST(DisplayTarget, ABeamReleasedOverAModulatableKnobAssignsItsParameter) {
    TargetEditor t;
    // An overlay pane of the skin steps aside while the beam is dragged.
    const ZT_Rect overlayBounds = {300, 300, 20, 20};
    ZT_ViewControl* overlay = t.e.vm->createControl("Pane", &overlayBounds);
    overlay->setName("TagPane");
    t.e.vm->getRootControl()->addControl(overlay, ZT_ViewControl::kAllLayers, false);
    overlay->setVisible(true, ZT_ViewControl::kAllLayers, false);
    EXPECT_TRUE(t.e.press({20, 15}));
    EXPECT_TRUE(t.display->isBeamActive());
    t.e.drag({200, 200});
    EXPECT_FALSE(overlay->isVisible(false)) << "hidden during the drag";
    const ZT_Rect area = t.display->getBeamBounds(false);
    EXPECT_LE(area.x, 184);
    EXPECT_GE(area.x + area.w, 216) << "the 32-point square around the pointer";
    t.e.release({200, 200});
    EXPECT_TRUE(overlay->isVisible(false)) << "back after the release";
    EXPECT_FLOAT_EQ(t.e.door().value(t.dest), -1) << "empty space changes nothing";
    t.e.press({20, 15});
    t.e.drag({140, 80});
    EXPECT_EQ(ZT_View_Display::getBeamTarget(), t.knob);
    t.e.release({140, 80});
    EXPECT_FLOAT_EQ(t.e.door().value(t.dest), static_cast<float>(t.cut));
    EXPECT_EQ(t.display->currentText(), std::string("Filt: ") + t.e.parameter(t.cut)->longName);
    EXPECT_EQ(ZT_View_Display::getBeamTarget(), nullptr);
}

// The beam's target is shared by every display of the process. An editor
// closed while a beam points at a knob (no control hears of another's
// deletion then) leaves no target behind, and the next beam, in another
// editor, starts without one.
TEST(DisplayTarget, AnEditorClosedDuringABeamLeavesNoTargetBehind) {
    auto first = std::make_unique<TargetEditor>();
    ASSERT_TRUE(first->e.press({20, 15}));
    first->e.drag({140, 80});
    ASSERT_EQ(ZT_View_Display::getBeamTarget(), first->knob);
    first.reset();
    EXPECT_EQ(ZT_View_Display::getBeamTarget(), nullptr);
    TargetEditor second;
    ASSERT_TRUE(second.e.press({20, 15}));
    EXPECT_EQ(ZT_View_Display::getBeamTarget(), nullptr);
    second.e.release({20, 15});
}

TEST(DisplayTarget, TheMenuGroupsModulesListsRecentTargetsAndTitlesSettings) {
    TargetEditor t;
    ZT_Test::FakeViewInterface& d = t.e.door();
    const int32_t gain = d.addParameter("Amp", "Gain", k_float, 0, 1, 0, ZT_ParamFlag_Modulatable);
    d.addParameter("Dead", "Lost", k_float, 0, 1, 0, ZT_ParamFlag_Modulatable);
    const auto module = [&](int32_t parameter, const char* longName, int32_t flags) {
        ZT_parameterModuleInfo* m = d.getModuleInfo(t.e.parameter(parameter)->moduleIndex);
        std::snprintf(m->longName, sizeof m->longName, "%s", longName);
        m->moduleFlags = flags;
    };
    module(t.cut, "Filter", 0x100);         // group 0
    module(gain, "Amplifier", 0x100 | 1);   // group 1
    module(gain + 1, "Unused", 1);          // not in use
    module(t.dest, "Matrix 1", 0x100 | 1);  // no modulatable parameter of its own
    std::snprintf(t.e.parameter(t.first)->longName, 60, "Slot #1 Curve");
    const auto menu = [&] {
        t.e.vm->answerMenuWithNothing();
        t.e.press({20, 15}, ZT_Modifier::Control);
        return t.e.vm->getShownMenus().back();
    };
    const auto at = [](const std::vector<std::string>& m, const std::string& title) {
        return std::find(m.begin(), m.end(), title) - m.begin();
    };
    std::vector<std::string> shown = menu();
    const std::ptrdiff_t none = static_cast<std::ptrdiff_t>(shown.size());
    EXPECT_LT(at(shown, "Curve"), none) << "the text after the last \"#1 \"";
    EXPECT_EQ(at(shown, "Assign Recent"), none) << "no recent target yet";
    EXPECT_EQ(at(shown, "Unused"), none) << "a module not in use";
    const std::ptrdiff_t filter = at(shown, "Filter"), amplifier = at(shown, "Amplifier");
    ASSERT_LT(amplifier, none);
    EXPECT_LT(filter, amplifier) << "group 0 before group 1";
    EXPECT_EQ(shown[static_cast<size_t>(amplifier - 1)], "-") << "each group after a separator";
    // A press on the knob makes its parameter a recent one.
    t.e.press({140, 80});
    t.e.release({140, 80});
    shown = menu();
    ASSERT_LT(at(shown, "Assign Recent"), static_cast<std::ptrdiff_t>(shown.size()));
    EXPECT_EQ(shown[static_cast<size_t>(at(shown, "Assign Recent") + 1)],
              std::string("Filter: ") + t.e.parameter(t.cut)->longName);
}
