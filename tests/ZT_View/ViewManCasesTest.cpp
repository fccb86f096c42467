// The view manager's cases, one table: dirty-rectangle merging, the top
// layer, timer clients and the timer chain, the wheel timeout, the GUI
// scale at initialize and the fit to the script, typed keys, the
// control-type registry and the editors of one process and product.
// Each row says why it is there; each runs an editor of its own.
#include <gtest/gtest.h>

#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/ZT_View_IModalMessageBox.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_TimerClient.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <boost/filesystem.hpp>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

struct ViewManCase {
    const char* name;
    const char* why;
    void (*run)();
};

int casesCount(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Messages with `what` the log stood for: the lines written and the
// repeats it summarised ("... 1,234 more like this: <text>").
int casesLogged(const std::string& text, const std::string& what) {
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(what) == std::string::npos) continue;
        const size_t more = line.find(" more like this: ");
        if (line.rfind("... ", 0) != 0 || more == std::string::npos) {
            ++n;
            continue;
        }
        std::string digits;
        for (size_t i = 4; i < more; ++i)
            if (line[i] >= '0' && line[i] <= '9') digits += line[i];
        n += std::stoi(digits);
    }
    return n;
}

bool casesSameRect(const ZT_Rect& a, const ZT_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

void PrintTo(const ViewManCase& c, std::ostream* os) {
    *os << c.name;
}

// An open editor with no script: the root is the 2048 x 1024 host view,
// and no dirty rectangle is left over from the opening.
struct CasesEditor {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm;
    CasesEditor() : vm(rig.open()) { vm.paint(nullptr); }
    void redraw(float x, float y, float w, float h) {
        const ZT_Rect r = {x, y, w, h};
        vm.redrawRect(&r);
    }
    ZT_Rect slot(int i) const { return vm.getDirtyRect(i); }
    bool holds(const ZT_Rect& r) const {
        for (int i = 0; i < ZT_ViewMan::kNumDirtyRects; ++i)
            if (casesSameRect(slot(i), r)) return true;
        return false;
    }
};

void casesTouchingMerge() {
    CasesEditor e;
    e.redraw(10, 10, 10, 10);
    e.redraw(20, 10, 10, 10);  // union 200 < 100 + 100 + 500
    EXPECT_EQ(e.vm.countDirtyRects(), 1);
    EXPECT_TRUE(e.holds({10, 10, 20, 10}));
}

void casesHundredApart() {
    CasesEditor e;
    e.redraw(0, 0, 10, 10);
    e.redraw(110, 0, 10, 10);  // union 1200 >= 700, and a slot is free
    EXPECT_EQ(e.vm.countDirtyRects(), 2);
}

void casesNinthRectangles() {
    CasesEditor e;
    for (int i = 0; i < 8; ++i) e.redraw(200.0f * static_cast<float>(i), 0, 10, 10);
    ASSERT_EQ(e.vm.countDirtyRects(), 8);
    // Small: no slot merges (1100 >= 700) and none is free: the slot that
    // grows least (the one at 1400) grows in place.
    e.redraw(1500, 0, 10, 10);
    EXPECT_EQ(e.vm.countDirtyRects(), 8);
    EXPECT_TRUE(e.holds({1400, 0, 110, 10}));
    // Large: it merges with the slot near it (1350 < 900 + 100 + 500).
    e.redraw(1015, 0, 30, 30);
    EXPECT_EQ(e.vm.countDirtyRects(), 8);
    EXPECT_TRUE(e.holds({1000, 0, 45, 30}));
}

void casesShiftedIn() {
    CasesEditor e;
    e.redraw(-10, 5, 50, 10);  // moved in, not shortened
    EXPECT_TRUE(e.holds({0, 5, 50, 10}));
    e.redraw(2030, 5, 50, 10);  // reaching past the right edge: shortened
    EXPECT_TRUE(e.holds({2030, 5, 18, 10}));
    e.redraw(5, 6, 10, 5);  // inside an existing one: nothing changes
    EXPECT_EQ(e.vm.countDirtyRects(), 2);
    e.redraw(3000, 5, 10, 10);  // outside the root after clipping: ignored
    EXPECT_EQ(e.vm.countDirtyRects(), 2);
}

void casesTopLayerFull() {
    ZT_Test::LogCapture log;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    std::vector<TestControl*> listed;
    for (int i = 0; i < ZT_ViewMan::kTopLayerCapacity; ++i) {
        TestControl* c = TestControl::make(vm, {0, 0, 10, 10});
        vm.getEditRootControl()->addControl(c, ZT_ViewControl::kAllLayers, false);
        vm.addTopLayerControl(c, true, false);
        listed.push_back(c);
    }
    TestControl* extra = TestControl::make(vm, {0, 0, 10, 10});
    vm.getEditRootControl()->addControl(extra, ZT_ViewControl::kAllLayers, false);
    extra->setTopLayerLevel(-1);  // lower than every entry: still refused, none pushed out
    vm.addTopLayerControl(extra, true, false);
    EXPECT_FALSE(extra->lastInserted);
    EXPECT_EQ(vm.findTopLayerControl(extra), -1);
    EXPECT_EQ(vm.findTopLayerControl(listed.back()), 127);
    EXPECT_NE(log.text().find("top layer full"), std::string::npos);
    EXPECT_TRUE(vm.removeTopLayerControl(listed.back()));  // the entry at index 127
    EXPECT_EQ(vm.getTopLayerControl(126), listed[126]);
    EXPECT_EQ(vm.getTopLayerControl(127), nullptr);
    EXPECT_FALSE(vm.removeTopLayerControl(listed.back()));
}

void casesNestedSuspend() {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestControl* probe = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        probe = TestControl::make(v, {0, 0, 100, 100});
        root->addControl(probe, ZT_ViewControl::kAllLayers, true);
    });
    TestControl* cover = TestControl::make(vm, {0, 0, 100, 100});
    cover->covers = true;
    vm.addTopLayerControl(cover, true, false);
    const ZT_Rect r = {10, 10, 5, 5};
    EXPECT_TRUE(vm.isCoveredByTopLayer(&r));
    const int before = probe->draws;
    vm.suspendTopLayer(true);  // 0 -> 1: repaints everything (the cover does not count)
    vm.suspendTopLayer(true);
    vm.suspendTopLayer(false);  // still suspended, no repaint
    EXPECT_FALSE(vm.isCoveredByTopLayer(&r));
    EXPECT_EQ(probe->draws, before + 1);
    cover->covers = false;      // so that the repaint reaches the tree
    vm.suspendTopLayer(false);  // 1 -> 0: repaints everything
    EXPECT_EQ(probe->draws, before + 2);
    cover->covers = true;
    EXPECT_TRUE(vm.isCoveredByTopLayer(&r));
    vm.suspendTopLayer(false);  // never below 0
    EXPECT_TRUE(vm.isCoveredByTopLayer(&r));
    vm.removeTopLayerControl(cover);
    delete cover;
}

struct CasesClient : ZT_TimerClient {
    std::function<bool()> onTick;
    int ticks = 0;
    std::chrono::steady_clock::time_point told{};
    bool tick(std::chrono::steady_clock::time_point now) override {
        ++ticks;
        told = now;
        return onTick ? onTick() : true;
    }
};

void casesTimerClients() {
    CasesEditor e;
    CasesClient leaving, selfRemoving, other, twice;
    leaving.onTick = [] { return false; };
    selfRemoving.onTick = [&] {
        e.vm.removeTimerClient(&selfRemoving);
        return true;
    };
    for (CasesClient* c : {&leaving, &selfRemoving, &other, &twice, &twice}) e.vm.addTimerClient(c);
    e.vm.timerUpdate();
    const auto second = e.vm.tickTime() + std::chrono::milliseconds(100);
    e.vm.timerUpdate(second);
    EXPECT_EQ(leaving.ticks, 1);       // false: called no more
    EXPECT_EQ(selfRemoving.ticks, 1);  // erased after the loop
    EXPECT_EQ(other.ticks, 2);         // still called in the tick of the removals
    EXPECT_EQ(twice.ticks, 2);         // added twice, one entry
    EXPECT_TRUE(other.told == second && e.vm.tickTime() == second) << "the tick's time, handed on";
}

void casesCircularTimer() {
    ZT_Test::LogCapture log;
    ViewRig rig;
    TestControl *a = nullptr, *b = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        a = TestControl::make(v, {0, 0, 10, 10}, false, true);
        b = TestControl::make(v, {20, 0, 10, 10}, false, true);
        root->addControl(a, ZT_ViewControl::kAllLayers, true);
        root->addControl(b, ZT_ViewControl::kAllLayers, true);
    });
    vm.timerUpdate();  // the chain built while the editor opened
    ASSERT_EQ(vm.timerChain(), a);
    b->setNextInTimerChain(a);  // a loop
    vm.timerUpdate();
    vm.timerUpdate();
    EXPECT_EQ(casesCount(log.text(), "circular timer!"), 2);
    EXPECT_EQ(a->timers, 3);
    EXPECT_EQ(b->timers, 3);
}

// An idle tick leaves the controls that only show engine values alone; the
// first tick after the engine's count moved, a redraw was asked for or the
// chain was rebuilt calls them again. The others tick every time.
void casesTimerFollowsEngine() {
    ViewRig rig;
    rig.door.engineChanges = 7;
    TestControl *clocked = nullptr, *follower = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        clocked = TestControl::make(v, {0, 0, 10, 10}, false, true);
        follower = TestControl::make(v, {20, 0, 10, 10}, false, true);
        follower->setTimerFollowsEngine(true);
        root->addControl(clocked, ZT_ViewControl::kAllLayers, true);
        root->addControl(follower, ZT_ViewControl::kAllLayers, true);
    });
    vm.paint(nullptr);
    vm.timerUpdate();  // the first run, after the opening's redraws
    const int32_t followed = follower->timers;
    EXPECT_GE(followed, 1);
    const int32_t ticks = clocked->timers;
    for (int i = 0; i < 3; ++i) vm.timerUpdate();
    EXPECT_EQ(clocked->timers, ticks + 3) << "a control with a clock of its own";
    EXPECT_EQ(follower->timers, followed) << "nothing new: not called";
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the engine's count moved", [&] { rig.door.engineChanges = 8; }},
        {"a redraw was asked for", [&] { clocked->redraw(); }},
        {"the chain was rebuilt", [&] { vm.timerChainChanged(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const int32_t before = follower->timers;
        change();
        vm.paint(nullptr);
        vm.timerUpdate();
        EXPECT_EQ(follower->timers, before + 1) << "the first tick after it";
        vm.timerUpdate();
        EXPECT_EQ(follower->timers, before + 1) << "and no more";
    }
}

void casesWheelTimeout() {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestControl* wheeled = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        wheeled = TestControl::make(v, {0, 0, 10, 10});
        root->addControl(wheeled, ZT_ViewControl::kAllLayers, true);
    });
    vm.timerUpdate();  // tick t, with the wheel step in it
    vm.setWheelTarget(wheeled);
    for (int t = 1; t < 20; ++t) vm.timerUpdate();
    EXPECT_EQ(wheeled->wheelEnds, 0);
    vm.timerUpdate();  // t + 20
    EXPECT_EQ(wheeled->wheelEnds, 1);
    EXPECT_EQ(vm.wheelTarget(), nullptr);
}

// The maker folder's preference file of TestProduct, with DefaultUISize.
void casesWritePreferences(const char* size) {
    const ZT_OptionalPath maker =
        makerDirectory(ZT_FolderDomain::User, "Vorn", ZT_FolderCreateMode::CreateIfMissing);
    ASSERT_TRUE(maker);
    std::ofstream(((*maker) / "com.Vorn.TestProduct.Preferences.txt").string())
        << "V_PROPERTY name='Preference' id='0' value='AllViews:DefaultUISize:" << size << "'\n";
}

void casesGuiScaleFromEngine() {
    ZT_Test::ScopedHome home;
    casesWritePreferences("120%");
    ViewRig rig("TestProduct", -3.0f);
    EXPECT_FLOAT_EQ(rig.open().getGuiScale(), 0.7f);  // the engine's value wins
}

void casesGuiScaleFromPreference() {
    ZT_Test::ScopedHome home;
    casesWritePreferences("120%");
    ViewRig rig("TestProduct", 0.0f);  // 0: unset
    EXPECT_FLOAT_EQ(rig.open().getGuiScale(), 1.2f);
}

void casesFitToScript() {
    ZT_Test::ScopedHome home;
    ViewRig rig("TestProduct", 2.0f);  // entry 5: 120 %
    TestControl *first = nullptr, *second = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        first = TestControl::make(v, {40, 60, 100, 50});
        second = TestControl::make(v, {150, 90, 30, 30});
        root->addControl(first, ZT_ViewControl::kAllLayers, false);
        root->addControl(second, ZT_ViewControl::kAllLayers, false);
    });
    EXPECT_TRUE(casesSameRect(first->getBounds(), {0, 0, 100, 50}));
    EXPECT_TRUE(casesSameRect(second->getBounds(), {110, 30, 30, 30}));
    EXPECT_EQ(vm.getRootControl()->getBounds().w, 140.0f);
    EXPECT_EQ(vm.getRootControl()->getBounds().h, 60.0f);
    EXPECT_EQ(vm.getViewWidth(), 168);  // 140 x 1.2
    EXPECT_EQ(vm.getViewHeight(), 72);
    EXPECT_FALSE(first->isInEditMode());  // the tree leaves edit mode
}

void casesTypedKey() {
    CasesEditor e;
    char text[] = "^@a";
    e.vm.receiveMessage(nullptr, ZT_ViewMessage_TypeKey, 0, text);
    ASSERT_EQ(e.vm.keys.size(), 1u);
    EXPECT_EQ(e.vm.keys[0].first, 'a');
    EXPECT_EQ(e.vm.keys[0].second, 9u);  // Shift and Command
}

void casesRegistryRows() {
    ZT_Test::LogCapture log;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    ZT_View_ControlsRegistrar* registrar = vm.getRegistrar();
    EXPECT_EQ(registrar->countEntries(), 85);  // 83 built in and the two test types
    struct Row {
        const char* name;
        float w, h;
        uint32_t captionMode;
    } rows[] = {
        {"Knob", 48, 48, 23},       {"Display", 64, 12, 17},          {"Label", 64, 12, 0},
        {"Keyboard", 720, 108, 23}, {"SegmentSelector", 256, 64, 23}, {"Pane", 200, 200, 0}};
    for (const Row& row : rows) {
        const ZT_ControlTypeInfo* entry = registrar->findEntry(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->defaultWidth, row.w) << row.name;
        EXPECT_EQ(entry->defaultHeight, row.h) << row.name;
        EXPECT_EQ(entry->captionFlags >> 8, row.captionMode) << row.name;
    }
    ZT_ViewControl* pane = vm.createControl("Pane");  // no bounds: the default size at (0, 0)
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(casesSameRect(pane->getBounds(), {0, 0, 200, 200}));
    EXPECT_EQ(vm.getControlTypeSize(pane->getFactory()),
              static_cast<int32_t>(registrar->findEntry("Pane")->objectSize));
    delete pane;
    EXPECT_EQ(vm.createControl("Knob"), nullptr);  // a row whose control comes later
    EXPECT_NE(log.text().find("control type Knob has no factory yet"), std::string::npos);
    EXPECT_EQ(vm.createControl("Nope"), nullptr);
    EXPECT_NE(log.text().find("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: Nope"),
              std::string::npos);
    EXPECT_NE(vm.getValueToStringObject("bipolarUnipolar"), nullptr);
    EXPECT_EQ(vm.getValueToStringObject("nope"), nullptr);
}

int casesColourCount(ZT_ViewMan& vm) {
    int n = 0;
    for (ZT_Colour* c = vm.getColour(nullptr); c != nullptr; c = c->getNext()) ++n;
    return n;
}

void casesSecondEditor() {
    ZT_Test::LogCapture log;
    ViewRig one, two;
    one.open();
    ZT_STD::flushLogRepeats();
    const std::string before = log.text();
    two.open();
    // The log writes a run of like warnings in part and counts the rest.
    ZT_STD::flushLogRepeats();
    const std::string after = log.text().substr(before.size());
    EXPECT_EQ(casesLogged(after, "warning: control type already registered"), 83);
    EXPECT_EQ(casesLogged(after, "warning: ValueToStringObject already registered"), 13);
    EXPECT_EQ(casesColourCount(*one.viewMan), 29);
    EXPECT_EQ(casesColourCount(*two.viewMan), 29);  // colours are each editor's own
    EXPECT_NE(one.viewMan->getColour("CC set"), two.viewMan->getColour("CC set"));
    EXPECT_FALSE(one.viewMan->getColour("black")->isPersistent());
    EXPECT_TRUE(one.viewMan->getColour("WireC1")->isPersistent());
}

void casesLastEditorDeletesRegistrar() {
    ZT_Test::LogCapture log;
    {
        ViewRig first;
        first.open();
    }
    EXPECT_FALSE(ZT_View_ControlsRegistrar::exists());
    const int32_t made = ZT_View_ControlsRegistrar::getInstanceCounter();
    ViewRig next;
    next.open();
    EXPECT_EQ(ZT_View_ControlsRegistrar::getInstanceCounter(), made + 1);
    EXPECT_NE(
        log.text().find("ZT_View_ControlsRegistrar instanceCounter: " + std::to_string(made + 1)),
        std::string::npos);
}

boost::filesystem::path casesPreferenceFile() {
    const ZT_OptionalPath maker =
        makerDirectory(ZT_FolderDomain::User, "Vorn", ZT_FolderCreateMode::CreateIfMissing);
    return (*maker) / "com.Vorn.TestProduct.Preferences.txt";
}

void casesProductEditors() {
    ZT_Test::ScopedHome home;
    ViewRig first, second;
    first.open();
    second.open();
    EXPECT_EQ(second.viewMan->getNumProductEditors(), 2);
    // An editor that never opened must not count itself out of the record.
    {
        ZT_Test::FakeViewInterface strayDoor;
        TestViewMan stray(&strayDoor, &first.description);
    }
    first.viewMan.reset();
    EXPECT_FALSE(boost::filesystem::exists(casesPreferenceFile()));  // the second is still open
    second.viewMan->setPreference("AllViews", "KeyControl", "YES", 0, 0);
    second.viewMan.reset();
    ASSERT_TRUE(boost::filesystem::exists(casesPreferenceFile()));
    EXPECT_NE(ZT_Test::readFile(casesPreferenceFile()).find("AllViews:KeyControl:YES"),
              std::string::npos);
}

void casesPresetSteps() {
    CasesEditor e;
    e.vm.addPresetSteps(3);
    e.vm.timerUpdate();
    EXPECT_EQ(e.vm.pendingPresetSteps(), 2);  // one step per tick
    e.vm.addPresetSteps(-1);                  // a "previous" cancels one
    e.vm.timerUpdate();
    EXPECT_EQ(e.vm.pendingPresetSteps(), 0);
}

struct CasesBox : ZT_View_IModalMessageBox {
    int* shown;
    int* deleted;
    bool done = false, builds = true;
    CasesBox(int* s, int* d) : shown(s), deleted(d) {}
    ~CasesBox() override { ++*deleted; }
    bool init() override { return builds; }
    void show() override { ++*shown; }
    bool isDone() override { return done; }
};

void casesModalBoxes() {
    // Before the editor: its close deletes the box still shown, which counts.
    int shown = 0, deleted = 0;
    CasesEditor e;
    auto* first = new CasesBox(&shown, &deleted);
    auto* broken = new CasesBox(&shown, &deleted);
    broken->builds = false;
    auto* third = new CasesBox(&shown, &deleted);
    for (CasesBox* box : {first, broken, third}) e.vm.showModalMessageBox(box);
    e.vm.timerUpdate();
    e.vm.timerUpdate();
    EXPECT_EQ(shown, 1);  // one at a time
    first->done = true;
    e.vm.timerUpdate();     // the finished one goes, the next is taken in the same tick
    EXPECT_EQ(deleted, 2);  // the first, and the one that failed to build
    e.vm.timerUpdate();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(deleted, 2);  // the third is shown; the editor's close deletes it
}

void casesDefaultControls() {
    CasesEditor e;
    ZT_Test::FakeViewInterface& door = e.rig.door;
    const int32_t module = door.addModule("Osc");
    for (const char* name : {"A", "B", "C", "D"})
        door.addParameter("Osc", name, k_float, 0, 1, 0.5f);
    door.addParameter("Osc", "Hidden", k_float, 0, 1, 0, 0x100);
    door.addParameter("Osc", "Meter", k_meter, 0, 1, 0);
    door.addParameter("Other", "E", k_float, 0, 1, 0);
    TestControl* container = TestControl::make(e.vm, {0, 0, 200, 200}, true);
    e.vm.getEditorRoot()->addControl(container, ZT_ViewControl::kAllLayers, false);
    // The knob's control comes later; the test control stands in for it.
    ZT_View_ControlsRegistrar::provideFactory("Knob", &TestControl::create, sizeof(TestControl));
    e.vm.createDefaultControlsForModule(container, module);
    ZT_View_ControlsRegistrar::provideFactory("Knob", nullptr, 0);
    std::vector<ZT_Rect> placed;
    for (ZT_ViewControl* c = container->getFirstChildControl(); c != nullptr;
         c = c->getNextControl())
        placed.push_back(c->getBounds());
    ASSERT_EQ(placed.size(), 4u);
    const ZT_Rect expected[] = {
        {12, 12, 48, 48}, {72, 12, 48, 48}, {132, 12, 48, 48}, {12, 84, 48, 48}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(casesSameRect(placed[static_cast<size_t>(i)], expected[i])) << i;
    EXPECT_EQ(container->getFirstChildControl()->getParamInfo(0), door.findParameter("Osc", "A"));
    EXPECT_TRUE(container->getFirstChildControl()->isInEditMode());
}

void casesLookups() {
    ZT_Test::LogCapture log;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    EXPECT_EQ(vm.getColour(nullptr), vm.getColour("black"));  // no name: the first colour
    EXPECT_EQ(vm.getColour("nope"), nullptr);
    EXPECT_STREQ(vm.getGraphicPathName(12), "no path");
    EXPECT_EQ(vm.findGraphicPath("Stickers"), 6);
    // A name registered twice keeps the first object.
    ZT_ValueToStringObject* generic = vm.getValueToStringObject("generic");
    vm.registerValueToStringObject(new ZT_ValueToStringObject("generic"));
    EXPECT_EQ(vm.getValueToStringObject("generic"), generic);
    // Gamma: out of range is neutral; the same level again changes nothing.
    vm.setGraphicsGamma(7);
    EXPECT_STREQ(vm.getPreference("AllViews", "Graphics Gamma"), "neutral");
    vm.setGraphicsGamma(2);
    EXPECT_NE(log.text().find("inGamma == graphicsGamma - 2"), std::string::npos);
    vm.setPreference("AllViews", "Graphics Gamma", "3", 0, 0);
    EXPECT_EQ(vm.getGraphicsGamma(), 3);
    vm.setPreference("AllViews", "Graphics Gamma", "3a", 0, 0);
    EXPECT_EQ(vm.getGraphicsGamma(), 2);
    EXPECT_NE(log.text().find("getGraphicsGamma() undefined value"), std::string::npos);
    // A regular file where a folder is asked for is registered anyway.
    rig.data.write("plain", "x");
    vm.createFolder(rig.data.path().string(), "plain", 2);
    EXPECT_EQ(vm.getPath(2), (rig.data.path() / "plain").string());
    FILE* f = vm.openFile(1, false);
    EXPECT_EQ(f, nullptr);
    EXPECT_NE(log.text().find("ERROR(ZT_ViewMan::openFile): path(1) not defined."),
              std::string::npos);
}

const ViewManCase kViewManCases[] = {
    {"DirtyTouchingMerge", "two touching 10 x 10 rectangles merge (200 < 700)", casesTouchingMerge},
    {"DirtyHundredApart", "far apart they keep two slots while slots are free", casesHundredApart},
    {"DirtyNinth", "with all 8 slots taken, a ninth merges or grows the best slot, never a 9th",
     casesNinthRectangles},
    {"DirtyShiftedIn", "a rectangle left of the root is moved in, not cut; inside adds nothing",
     casesShiftedIn},
    {"TopLayerFull", "128 entries: the 129th is refused with a log line; removing at 127 works",
     casesTopLayerFull},
    {"TopLayerNestedSuspend", "nested suspension repaints only at 0 <-> 1", casesNestedSuspend},
    {"TimerClients", "removal inside the loop waits for its end; no duplicates; the tick's time",
     casesTimerClients},
    {"CircularTimer", "a chain loop logs once per tick and ends the run", casesCircularTimer},
    {"TimerFollowsEngine", "nothing new from engine or view: only clocked controls tick",
     casesTimerFollowsEngine},
    {"WheelTimeout", "the wheel edit ends in tick t + 20", casesWheelTimeout},
    {"GuiScaleFromEngine", "GScale -3 gives 0.7 whatever the preference", casesGuiScaleFromEngine},
    {"GuiScaleFromPreference", "GScale 0 and DefaultUISize 120% give 1.2",
     casesGuiScaleFromPreference},
    {"FitToScript",
     "a script starting at (40, 60) moves to the host origin; the view takes its size",
     casesFitToScript},
    {"TypedKey", "message 76 with ^@a types 'a' with Shift and Command (9)", casesTypedKey},
    {"RegistryRows", "default sizes, caption modes, rows without a factory, unknown names",
     casesRegistryRows},
    {"SecondEditor", "a second editor logs 83 + 13 warnings and has its own 29 colours",
     casesSecondEditor},
    {"LastEditorDeletesRegistrar", "the next editor after the last one builds a new registrar",
     casesLastEditorDeletesRegistrar},
    {"ProductEditors", "the product's last editor writes the preference file, no earlier",
     casesProductEditors},
    {"PresetSteps", "preset steps go one per tick; a step back cancels one", casesPresetSteps},
    {"ModalBoxes", "one box at a time; a finished one is replaced in the same tick",
     casesModalBoxes},
    {"DefaultControls", "one default control per parameter, wrapping rows, clones of the first",
     casesDefaultControls},
    {"Lookups", "lookups, value-to-text names, gamma levels and registered paths", casesLookups},
};

class ViewManCases : public testing::TestWithParam<ViewManCase> {};

}  // namespace

TEST_P(ViewManCases, Holds) {
    SCOPED_TRACE(GetParam().why);
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Parts, ViewManCases, testing::ValuesIn(kViewManCases),
                         [](const testing::TestParamInfo<ViewManCase>& info) {
                             return std::string(info.param.name);
                         });
