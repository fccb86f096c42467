// The product's editor as a player meets it: the shipped script over the
// product's engine in a window of its own (as pulsemire-editor-shot --show
// opens it), driven by xdotool. A knob drag shows its value in the readout
// while the button is down and a hover shows another's; a long source
// selector opens its grouped menu and the choice reaches the engine (one
// undo step takes it back); choosing a window size grows the window, and
// the next editor opens at that size; a right click opens a menu and logs
// no warning; a double click on a module's name opens a box titled
// "Module name" with the old name selected, typing and Return replace it
// and Escape keeps it; a freehand drag over the mapper's step editor draws
// into the engine's step block (one undo step) and its right-click menu
// reshapes it. The MIDI pane adds, changes and deletes an assignment in the
// engine's file. The editor opens on its first page alone; a click on a
// tab shows another page (also while MIDI learn is on, when a click on a
// knob arms the engine's learn), and the browser page lists the factory
// bank, which a typed search narrows. A fresh editor after a user install
// steps from its initial sound to the ends of the browser's list, and saves
// a new preset, named by typing over the offered name, into the user's
// folder.
//
// Each step waits on what the editor shows or the engine holds (or on the
// menu being up), never on time.
#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"
#include "ZT_View/Controls/Settings/ZT_View_PreferencesMenu.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"
#include "tests/ZT_View/Controls/X11/X11WindowInput.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The engine, its editor door and the editor in a top-level window.
struct ProductEditorX11 {
    ZT_Test::LogCapture log;  // also the editor's home
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<ZT_Pulsemire_X11View> view;
    ZT_X11_ViewMan* vm = nullptr;
    std::atomic<int> menusShown{0};

    // With `factoryBank` the build's staged factory bank is the local
    // domain's presets before the editor opens; with `userInstall` as
    // tools/install-user.sh leaves it: in the user's own preset folder,
    // which the local domain then finds too (one preset root, "User").
    explicit ProductEditorX11(bool factoryBank = false, bool userInstall = false) {
        if (factoryBank) {
            namespace fs = boost::filesystem;
            const fs::path data =
                log.home().home() / (userInstall ? ".local/share" : "local-domain");
            if (userInstall) setenv("ZT_LOCAL_DOMAIN_ROOT", data.c_str(), 1);
            const fs::path bank = data / "Audio" / "Presets" / "Vorn";
            fs::create_directories(bank);
            ZT_Test::copyTree(
                fs::path(ZT_STAGED_SHARE) / "Audio" / "Presets" / "Vorn" / "Pulsemire",
                bank / "Pulsemire");
        }
        ZT_ControlFactories::provideControlFactories();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        open();
    }
    ~ProductEditorX11() { close(); }

    void open() {
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        view = std::make_unique<ZT_Pulsemire_X11View>();
        vm = new ZT_X11_ViewMan(door.get(), nullptr, nullptr, view.get());
        view->setViewMan(vm, true);
        vm->setProcessDescription(engine->getProcessDescription());
        vm->onMenuShown = [this] { ++menusShown; };
        view->openTopLevel("Pulsemire product test", {0, 0, 100, 100});
        ZT_Rect rect = {0, 0, 0, 0};
        vm->setUpGUI(ZT_STAGED_PRODUCT_DATA, &rect);
        if (view->getWindow() != nullptr) view->getWindow()->move(0, 0);
        // Up when the server shows it and the readout has settled (it
        // holds its start-up record for its first ticks).
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^Pulsemire product test$"}, [&] {
            auto* info = dynamic_cast<ZT_View_InfoDisplay*>(control("Readout"));
            return info == nullptr || (!info->holdsRecordBack() && !info->showsRecord());
        });
    }
    void close() {
        view.reset();  // the view manager goes with it, before its door
        door.reset();
        vm = nullptr;
    }

    // xdotool on a thread while the editor serves its window, until the
    // tool is done and `done` holds (at most `seconds`).
    void xdotool(const std::vector<std::string>& args, const std::function<bool()>& done = {},
                 double seconds = 20.0) {
        ZT_ControlsTest::xdotoolServing(vm, args, done, seconds);
    }
    // A click (button `button`) on the control; when it opens a menu, the
    // keys once the menu holds the keyboard, until `done`.
    void clickThenKeys(const char* control, int button, const std::vector<std::string>& keys,
                       const std::function<bool()>& done) {
        const vec2 c = centre(control);
        ZT_ControlsTest::clickThenKeysServing(vm, windowId(), static_cast<int>(c.x),
                                              static_cast<int>(c.y), button, keys, menusShown,
                                              done);
    }

    ZT_ViewControl* control(const char* name) {
        return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
    }
    // A control's centre in window pixels.
    vec2 centre(const char* name) {
        ZT_ViewControl* c = control(name);
        if (c == nullptr) return {0, 0};
        const ZT_Rect& b = c->getBounds();
        const float s = vm->getGuiScale();
        return {(b.x + b.w / 2) * s, (b.y + b.h / 2) * s};
    }
    std::string windowId() const {
        return view->getWindow() != nullptr ? std::to_string(view->getWindow()->nativeId()) : "";
    }
    static std::string number(float v) { return std::to_string(static_cast<int>(v)); }
    float value(const char* module, const char* parameter) {
        return engine->getParameterValue(engine->getParameterID(module, parameter), false);
    }
    std::string text(const char* module, const char* parameter) {
        const auto* t = static_cast<const char*>(
            engine->getParameterValueComplex(engine->getParameterID(module, parameter)));
        return t != nullptr ? t : "";
    }
    // What the readout shows: module, parameter, value.
    std::vector<std::string> readout() {
        auto* info = dynamic_cast<ZT_View_InfoDisplay*>(control("Readout"));
        return info != nullptr ? info->shownTexts() : std::vector<std::string>{};
    }
    // The value as the knob's "generic" formatter writes it.
    std::string valueText(const char* module, const char* parameter) {
        char s[64] = {};
        std::snprintf(s, sizeof s, "%.2f", static_cast<double>(value(module, parameter)));
        return s;
    }
};

// Shown on screen: the control and every pane it is in.
bool productShown(const ZT_ViewControl* c) {
    if (c == nullptr) return false;
    for (; c != nullptr; c = c->getParentControl())
        if (!c->isVisible(false)) return false;
    return true;
}

// The pages in the order of their tabs.
enum ProductPage : int32_t {
    kSynthPage = 0,
    kEnvFxPage = 1,
    kModulationPage = 2,
    kBrowserPage = 3,
    kProductPages = 4
};

// The centre of tab `page` of the strip, in window pixels.
vec2 productTabCentre(ProductEditorX11& e, int32_t page) {
    const ZT_Rect& b = e.control("Page Tabs")->getBounds();
    const float s = e.vm->getGuiScale();
    return {(b.x + 1 + (b.w - 2) * (page + 0.5f) / float(kProductPages)) * s, (b.y + b.h / 2) * s};
}

#define ZT_REQUIRE_PRODUCT_WINDOW() \
    ZT_REQUIRE_XVFB();              \
    ZT_REQUIRE_TOOL("xdotool", "xdotool");

TEST(ProductEditorX11, AKnobDragShowsItsValueAndAHoverShowsAnothers) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    ASSERT_NE(e.control("Readout"), nullptr);
    const float before = e.value("Filt1", "Cutoff");
    const vec2 c = e.centre("Filt1 Cutoff");
    // The press: the readout names the knob.
    e.xdotool(
        {"mousemove", "--window", e.windowId(), e.number(c.x), e.number(c.y), "mousedown", "1"},
        [&] {
            const std::vector<std::string> r = e.readout();
            return r.size() == 3 && r[1] == "Cutoff";
        });
    // Down 30 pixels, the button still down: the readout follows.
    e.xdotool({"mousemove", "--window", e.windowId(), e.number(c.x), e.number(c.y + 10),
               "mousemove", "--window", e.windowId(), e.number(c.x), e.number(c.y + 30)},
              [&] {
                  const std::vector<std::string> r = e.readout();
                  return e.value("Filt1", "Cutoff") < before && r.size() == 3 &&
                         r[2] == e.valueText("Filt1", "Cutoff");
              });
    EXPECT_LT(e.value("Filt1", "Cutoff"), before);
    std::vector<std::string> shown = e.readout();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], "Cutoff");
    EXPECT_EQ(shown[2], e.valueText("Filt1", "Cutoff")) << "while the button is down";
    e.xdotool({"mouseup", "1"});

    // Hovering the resonance knob shows its value, untouched.
    const vec2 r = e.centre("Filt1 Res");
    e.xdotool({"mousemove", "--window", e.windowId(), e.number(r.x), e.number(r.y)}, [&] {
        const std::vector<std::string> s = e.readout();
        return s.size() == 3 && s[1] == "Resonance";
    });
    shown = e.readout();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], "Resonance");
    EXPECT_EQ(shown[2], e.valueText("Filt1", "Res"));
}

TEST(ProductEditorX11, ALongSelectorOpensItsGroupedMenuAndTheChoiceReachesTheEngine) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    ASSERT_FLOAT_EQ(e.value("Multi1", "In1A"), 0.0f) << "the default patch: none";
    // "none" opens under the pointer; down to "Oscillators", into it, the
    // second entry ("Osc2", source 9).
    e.clickThenKeys("Multi1 In1A", 1, {"Down", "Right", "Down", "Return"},
                    [&] { return e.value("Multi1", "In1A") == 9.0f; });
    EXPECT_FLOAT_EQ(e.value("Multi1", "In1A"), 9.0f);
    EXPECT_EQ(e.menusShown.load(), 1);
    // The menu answered after the press had returned: its choice is still
    // the press's undo step.
    ASSERT_TRUE(e.vm->canUndo());
    e.vm->undo();
    EXPECT_FLOAT_EQ(e.value("Multi1", "In1A"), 0.0f);
}

TEST(ProductEditorX11, ChoosingAWindowSizeGrowsTheWindowAndTheNextEditorKeepsIt) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    const int width = e.view->getWindow()->width(), height = e.view->getWindow()->height();
    const float w = e.vm->getRootControl()->getBounds().w,
                h = e.vm->getRootControl()->getBounds().h;
    ASSERT_EQ(width, static_cast<int>(w));
    // From "100 %" two down: "120 %" (the step 2).
    e.clickThenKeys("PCore GScale", 1, {"Down", "Down", "Return"},
                    [&] { return e.view->getWindow()->width() > width; });
    EXPECT_FLOAT_EQ(e.value("PCore", "GScale"), 2.0f);
    EXPECT_FLOAT_EQ(e.vm->getGuiScale(), 1.2f);
    EXPECT_EQ(e.view->getWindow()->width(), static_cast<int>(std::floor(w * 1.2f)));
    EXPECT_EQ(e.view->getWindow()->height(), static_cast<int>(std::floor(h * 1.2f)));
    std::string geometry;
    ZT_Test::runTool({"xdotool", "getwindowgeometry", "--shell", e.windowId()}, &geometry);
    EXPECT_NE(geometry.find("WIDTH=" + std::to_string(static_cast<int>(std::floor(w * 1.2f)))),
              std::string::npos)
        << geometry;

    // The sound keeps the size: the next editor opens with it.
    e.close();
    e.open();
    EXPECT_FLOAT_EQ(e.vm->getGuiScale(), 1.2f);
    EXPECT_EQ(e.view->getWindow()->width(), static_cast<int>(std::floor(w * 1.2f)));
    EXPECT_GT(height, 0);
}

// A right click on a selector or a button opens its menu, which Escape
// closes; one on a knob (whose menu has no entries of its own yet) opens
// none. None of them leaves an undo step or the warning that an undo step
// failed.
TEST(ProductEditorX11, ARightClickOpensAMenuAndLogsNoWarning) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    for (const char* name : {"Multi1 In1A", "Osc1 TMode", "ENV1 Snappy"}) {
        SCOPED_TRACE(name);
        const int before = e.menusShown.load();
        e.clickThenKeys(name, 3, {"Escape"},
                        [&] { return e.menusShown.load() > before && !e.vm->isPopupMenuShown(); });
        EXPECT_EQ(e.menusShown.load(), before + 1);
    }
    const vec2 knob = e.centre("Filt1 Cutoff");
    const ZT_Rect& b = e.control("Filt1 Cutoff")->getBounds();
    e.xdotool(
        {"mousemove", "--window", e.windowId(), e.number(knob.x), e.number(knob.y), "click", "3"},
        [&] {
            const vec2 at = e.vm->getLastMousePosition();
            return at.x >= b.x && at.x <= b.x + b.w && at.y >= b.y && at.y <= b.y + b.h;
        });
    EXPECT_FALSE(e.vm->canUndo());
    EXPECT_EQ(e.log.text().find("reports invalid"), std::string::npos);
}

TEST(ProductEditorX11, TypingOverAModulesNameReplacesItAndEscapeKeepsIt) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    const std::string old = e.text("Filt1", "Label");
    ASSERT_FALSE(old.empty());
    const vec2 c = e.centre("Filt1 Label");
    ZT_X11_TextInput* input = e.vm->getTextInput();
    e.xdotool({"mousemove", "--window", e.windowId(), e.number(c.x), e.number(c.y), "click",
               "--repeat", "2", "--delay", "60", "1"},
              [&] { return input->isBoxOpen(); });
    ASSERT_TRUE(input->isBoxOpen());
    EXPECT_EQ(input->getBoxTitle(), "Module name");
    EXPECT_EQ(input->fieldText(), old);
    EXPECT_TRUE(input->isFieldTextSelected());
    e.xdotool({"type", "--delay", "30", "Bass Filter"},
              [&] { return input->fieldText() == "Bass Filter"; });
    e.xdotool({"key", "Return"}, [&] { return !input->isOpen(); });
    EXPECT_EQ(e.text("Filt1", "Label"), "Bass Filter");

    e.xdotool({"mousemove", "--window", e.windowId(), e.number(c.x), e.number(c.y), "click",
               "--repeat", "2", "--delay", "60", "1"},
              [&] { return input->isBoxOpen(); });
    e.xdotool({"type", "--delay", "30", "zz"}, [&] { return input->fieldText() == "zz"; });
    e.xdotool({"key", "Escape"}, [&] { return !input->isOpen(); });
    EXPECT_EQ(e.text("Filt1", "Label"), "Bass Filter");
}

// A drag from the step editor's top left to its bottom right draws a
// falling line over every step into the mapper's block; one undo step
// takes it back. The right-click menu's "Shapes", "Ramp" makes a rising
// ramp.
TEST(ProductEditorX11, AFreehandDragOnTheMapperStepsAndAMenuTransformReachTheEngine) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    auto* steps = dynamic_cast<ZT_View_GenericStep*>(e.control("Mapper Step Editor"));
    ASSERT_NE(steps, nullptr);
    // The steps are on the page of the envelopes and effects: its tab.
    const vec2 tab = productTabCentre(e, kEnvFxPage);
    e.xdotool(
        {"mousemove", "--window", e.windowId(), e.number(tab.x), e.number(tab.y), "click", "1"},
        [&] { return productShown(steps); });
    ASSERT_TRUE(productShown(steps));
    const int32_t id = e.engine->getParameterID("MMap1", "Stps");
    const auto block = [&] {
        const auto* f = static_cast<const float*>(e.engine->getParameterValueComplex(id));
        return std::vector<float>(f, f + 128);
    };
    const std::vector<float> before = block();
    const int32_t n = steps->stepCount();
    ASSERT_GE(n, 2);
    const ZT_Rect b = steps->getBounds();
    const float s = e.vm->getGuiScale();
    const std::string w = e.windowId();
    const auto x = [&](float px) { return e.number(px * s); };
    e.xdotool({"mousemove", "--window", w, x(b.x + 6), x(b.y + 6), "mousedown", "1"},
              [&] { return steps->isTracking(); });
    e.xdotool({"mousemove", "--window", w, x(b.x + b.w / 2), x(b.y + b.h / 2), "mousemove",
               "--window", w, x(b.x + b.w - 6), x(b.y + b.h - 6)},
              [&] { return block()[size_t(n - 1)] < -0.9f; });
    e.xdotool({"mouseup", "1"}, [&] { return !steps->isTracking(); });
    std::vector<float> drawn = block();
    EXPECT_GT(drawn[0], 0.9f);
    EXPECT_LT(drawn[size_t(n - 1)], -0.9f);
    for (int32_t i = 1; i < n; ++i) EXPECT_LE(drawn[size_t(i)], drawn[size_t(i - 1)]) << i;
    ASSERT_TRUE(e.vm->canUndo());
    e.vm->undo();
    EXPECT_EQ(block(), before);

    // The ramp's position accumulates 1 / (n - 1) per step in single
    // precision: the last step lands within a few ulps of 1.
    e.clickThenKeys("Mapper Step Editor", 3, {"Down", "Down", "Right", "Return"},
                    [&] { return block()[0] == -1.0f && block()[size_t(n - 1)] > 0.9999f; });
    const std::vector<float> ramp = block();
    EXPECT_FLOAT_EQ(ramp[0], -1.0f);
    EXPECT_NEAR(ramp[size_t(n - 1)], 1.0f, 1e-5f);
    for (int32_t i = 1; i < n; ++i) EXPECT_GT(ramp[size_t(i)], ramp[size_t(i - 1)]) << i;
}

}  // namespace

// The MIDI pane: its button opens it; an assignment added from the add-row's
// parameter menu, its channel dragged up a step, then a double click on
// its Delete cell; the engine's assignment file on disk follows each step
// (one deletion for the double click).
TEST(ProductEditorX11, TheMidiPaneAddsChangesAndDeletesAnAssignment) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    auto* table = dynamic_cast<ZT_View_MidiAssignMenu*>(e.control("MidiAssignMenu"));
    ASSERT_NE(table, nullptr);
    MidiAssignMap& engineMap = *e.engine->getAudioPreferences()->getAssignMap(true);
    const ZT_ProcessDescription* d = e.engine->getProcessDescription();
    const auto file = MidiAssignMap::filePath(d->manufacturer, d->main, d->sub);
    ASSERT_TRUE(file);
    const vec2 button = e.centre("MIDI Button");
    e.xdotool({"mousemove", "--window", e.windowId(), e.number(button.x), e.number(button.y),
               "click", "1"},
              [&] { return e.control("MidiAssignPane")->isVisible(false); });
    ASSERT_TRUE(table->isVisible(false));
    const float s = e.vm->getGuiScale();
    auto at = [&](float x, float y) {
        return std::vector<std::string>{e.number(x * s), e.number(y * s)};
    };
    const ZT_Rect b = table->getBounds();
    TableToolbarButton* add = table->getToolbarButtons()[0];
    const auto addAt = at(b.x + add->getX() + 5, b.y + table->headerOffsetY + add->getY() + 5);
    e.xdotool({"mousemove", "--window", e.windowId(), addAt[0], addAt[1], "click", "1"},
              [&] { return table->isShowAddRow(); });
    auto cell = [&](int32_t column, int32_t place) {
        AbstractTableColumn* c = table->getColumns()[static_cast<size_t>(column)];
        return vec2{
            b.x + c->getOffsetX() + c->getWidth() / 2,
            b.y + table->headerOffsetY + place * table->getRowPitch() + table->getRowUnit() / 2};
    };
    // The first parameter of the first module's submenu.
    const vec2 parameter = cell(0, 0);
    const int before = e.menusShown.load();
    std::atomic<bool> finished{false};
    std::thread tool([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", e.windowId(),
                          e.number(parameter.x * s), e.number(parameter.y * s), "click", "1"});
        for (int i = 0; i < 10000 && e.menusShown.load() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ZT_Test::runTool({"xdotool", "key", "--delay", "40", "Down", "Right", "Return"});
        finished = true;
    });
    e.vm->runFor(20.0, [&] { return finished.load() && table->getNumberOfRows() == 1; });
    tool.join();
    ASSERT_EQ(engineMap.getNumberOfMIDIassigns(), 1);
    ASSERT_EQ(table->getNumberOfRows(), 1);
    EXPECT_NE(ZT_Test::readFile(*file).find("\n1:1="), std::string::npos)
        << ZT_Test::readFile(*file);
    // Channel 1 to 2: more than 8.5 points up.
    const vec2 channel = cell(1, 0);
    e.xdotool(
        {"mousemove", "--window", e.windowId(), e.number(channel.x * s), e.number(channel.y * s),
         "mousedown", "1", "mousemove", "--window", e.windowId(), e.number(channel.x * s),
         e.number((channel.y - 6) * s), "mousemove", "--window", e.windowId(),
         e.number(channel.x * s), e.number((channel.y - 12) * s), "mouseup", "1"},
        [&] { return engineMap.getNumberOfMIDIassigns() == 1 && engineMap.at(0).channel == 2; });
    EXPECT_EQ(engineMap.at(0).channel, 2);
    EXPECT_NE(ZT_Test::readFile(*file).find("\n2:1="), std::string::npos);
    // A second assignment, so that a second deletion would show.
    e.engine->deliverToPreferences("ADD_MIDI_ASSIGN", "3:9=none, normal, 0, Continuous7bit, No");
    e.vm->runFor(5.0, [&] { return table->getNumberOfRows() == 2; });
    ASSERT_EQ(table->getNumberOfRows(), 2);
    const vec2 del = cell(5, 0);
    e.xdotool({"mousemove", "--window", e.windowId(), e.number(del.x * s), e.number(del.y * s),
               "click", "--repeat", "2", "--delay", "80", "1"},
              [&] { return table->getNumberOfRows() == 1; });
    e.vm->runFor(1.0, [&] { return false; });  // a second deletion would arrive meanwhile
    EXPECT_EQ(engineMap.getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(engineMap.at(0).channel, 3);
    const std::string text = ZT_Test::readFile(*file);
    EXPECT_EQ(text.find("\n2:1="), std::string::npos) << text;
    EXPECT_NE(text.find("\n3:9="), std::string::npos) << text;
}

// The Settings pane's "Window Size" row: a click opens its value menu on
// "100%" (nothing highlighted: the first step down lands on it); six steps
// down and Return choose "150%", and the window grows to
// one and a half times the editor, as the host will be asked to make it.
TEST(ProductEditorX11, TheSettingsPaneWindowSizeGrowsTheWindow) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e;
    auto* menu = dynamic_cast<ZT_View_PreferencesMenu*>(e.control("PreferencesMenu"));
    ASSERT_NE(menu, nullptr);
    const ZT_PreferenceEntry* size =
        e.vm->getPreferencesStore()->find("AllViews", "DefaultUISize", 0);
    ASSERT_NE(size, nullptr);
    const float w = e.vm->getRootControl()->getBounds().w,
                h = e.vm->getRootControl()->getBounds().h;
    ASSERT_EQ(e.view->getWindow()->width(), static_cast<int>(w));
    const vec2 button = e.centre("Settings Button");
    // Up once the pane is shown and its rows are drawn.
    e.xdotool({"mousemove", "--window", e.windowId(), e.number(button.x), e.number(button.y),
               "click", "1"},
              [&] { return menu->isVisible(false) && menu->valueBoxOf(size).w > 0; });
    const ZT_Rect box = menu->valueBoxOf(size);
    ASSERT_GT(box.w, 0) << "the Window Size row is drawn";
    const float s = e.vm->getGuiScale();
    ZT_ControlsTest::clickThenKeysServing(
        e.vm, e.windowId(), static_cast<int>((box.x + box.w / 2) * s),
        static_cast<int>((box.y + box.h / 2) * s), 1,
        {"Down", "Down", "Down", "Down", "Down", "Down", "Return"}, e.menusShown,
        [&] { return e.view->getWindow()->width() > static_cast<int>(w); });
    EXPECT_FLOAT_EQ(e.vm->getGuiScale(), 1.5f);
    EXPECT_STREQ(e.vm->getPreference("AllViews", "DefaultUISize"), "150%");
    EXPECT_EQ(e.view->getWindow()->width(), static_cast<int>(std::floor(w * 1.5f)));
    EXPECT_EQ(e.view->getWindow()->height(), static_cast<int>(std::floor(h * 1.5f)));
}

TEST(ProductEditorX11, ATabClickShowsItsPageAndTheBrowserPageSearchesTheFactoryBank) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    ProductEditorX11 e(true);
    ZT_ViewControl* pages = e.control("Pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(e.control("Page Tabs"), nullptr);
    // Painted: the first page alone.
    EXPECT_EQ(pages->getCurrentLayer(), 0);
    EXPECT_TRUE(productShown(e.control("Osc1 Tune")));
    for (const char* other :
         {"Modulation A Table", "Preset Browser", "_PresetSelectorView", "Tagger Features"})
        EXPECT_FALSE(productShown(e.control(other))) << other;
    // A left click at a window point, until `done`.
    const auto clickAt = [&](vec2 at, const std::function<bool()>& done) {
        e.xdotool(
            {"mousemove", "--window", e.windowId(), e.number(at.x), e.number(at.y), "click", "1"},
            done);
    };

    // The browser's tab.
    const auto clickTab = [&](int32_t page, const char* shown) {
        clickAt(productTabCentre(e, page),
                [&] { return pages->getCurrentLayer() == page && productShown(e.control(shown)); });
        EXPECT_EQ(pages->getCurrentLayer(), page);
        EXPECT_TRUE(productShown(e.control(shown))) << shown;
        if (page != 0) EXPECT_FALSE(productShown(e.control("Osc1 Tune")));
    };
    clickTab(kBrowserPage, "_PresetSelectorView");
    ModulePresetList* list = e.door->findModulePresetList("Presets");
    ASSERT_NE(list, nullptr);
    e.xdotool(
        {"sleep", "0"}, [&] { return !list->displayedPresets.empty(); }, 60.0);
    ASSERT_FALSE(list->displayedPresets.empty()) << "the factory bank listed";

    // A search typed into the field lists the presets that name it.
    auto* browser = dynamic_cast<ZT_View_PresetBrowser*>(e.control("Preset Browser"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->getSearchField()->isActive());
    const auto typing = [&] { return e.vm->getTextInput()->isInlineOpen(); };
    clickAt(e.centre("_SearchTextInput"), typing);
    ASSERT_TRUE(e.vm->getTextInput()->isInlineOpen());
    const auto onlyDrones = [&] {
        if (list->displayedPresets.empty()) return false;
        for (const PresetListItem& row : list->displayedPresets)
            if (row.record == nullptr || row.record->name.find("Drone") == std::string::npos)
                return false;
        return true;
    };
    e.xdotool({"type", "--delay", "20", "Drone"}, typing);
    e.xdotool({"key", "Return"}, onlyDrones, 60.0);
    ASSERT_TRUE(onlyDrones());
    EXPECT_EQ(list->displayedPresets.size(), 3u);

    // The envelopes' and effects' page, then the modulation page; with
    // MIDI learn on the tabs still switch pages.
    clickTab(kEnvFxPage, "ENV1 Atk");
    clickTab(kModulationPage, "Modulation A Table");
    const vec2 learn = e.centre("MIDI Learn Button");
    ZT_ViewControl* overlay = e.control("MidiLearnPane");
    ASSERT_NE(overlay, nullptr);
    clickAt(learn, [&] { return overlay->isVisible(false); });
    ASSERT_TRUE(overlay->isVisible(false));
    clickTab(kSynthPage, "Osc1 Tune");
    EXPECT_TRUE(overlay->isVisible(false));
    // A click on a knob under the overlay arms the engine's learn.
    const vec2 knob = e.centre("Filt1 Cutoff");
    const float cutoff = e.value("Filt1", "Cutoff");
    clickAt(knob, [&] { return e.engine->getMidiLearnCount() > 0; });
    EXPECT_GT(e.engine->getMidiLearnCount(), 0) << "the click armed no learn";
    EXPECT_EQ(e.value("Filt1", "Cutoff"), cutoff) << "the overlay took the click, not the knob";
    clickAt(learn, [&] { return !overlay->isVisible(false); });
    EXPECT_FALSE(overlay->isVisible(false));
}

// A fresh editor after a user install, the initial sound playing: the step
// buttons load the first (next) or last (previous) preset of the list the
// browser opened on (the factory bank's first folder). The save button's
// box offers a name, selected, which typing replaces, and the new preset
// goes to the user's folder, not among the factory's.
TEST(ProductEditorX11, AFreshEditorAfterAUserInstallStepsAndSavesIntoTheUsersFolder) {
    ZT_REQUIRE_PRODUCT_WINDOW();
    namespace fs = boost::filesystem;
    const auto opened = [](ProductEditorX11& e) {
        ModulePresetList* list = e.door->findModulePresetList("Presets");
        e.xdotool(
            {"sleep", "0"}, [&] { return list != nullptr && !list->displayedPresets.empty(); },
            60.0);
        return list;
    };
    for (const char* button : {"Preset Next", "Preset Previous"}) {
        SCOPED_TRACE(button);
        ProductEditorX11 e(true, true);
        ModulePresetList* list = opened(e);
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(list->displayedPresets.empty());
        EXPECT_EQ(list->folderAtPath("/Local", false), nullptr);
        EXPECT_EQ(list->selectedFolderPath, "/User/Factory/Arpeggio");
        EXPECT_EQ(list->currentPresetName, "...");
        const bool next = std::string(button) == "Preset Next";
        const std::string expected =
            (next ? list->displayedPresets.front() : list->displayedPresets.back()).record->name;
        const vec2 at = e.centre(button);
        e.xdotool(
            {"mousemove", "--window", e.windowId(), e.number(at.x), e.number(at.y), "click", "1"},
            [&] { return list->currentPresetName != "..."; });
        EXPECT_EQ(list->currentPresetName, expected);
        EXPECT_EQ(e.text("PCore", "PFile"), expected + ".vpt");
    }

    ProductEditorX11 e(true, true);
    ModulePresetList* list = opened(e);
    ASSERT_NE(list, nullptr);
    ZT_X11_TextInput* input = e.vm->getTextInput();
    const vec2 save = e.centre("Preset Save");
    e.xdotool(
        {"mousemove", "--window", e.windowId(), e.number(save.x), e.number(save.y), "click", "1"},
        [&] { return input->isBoxOpen(); });
    ASSERT_TRUE(input->isBoxOpen());
    EXPECT_EQ(input->fieldText(), "Presets");
    EXPECT_TRUE(input->isFieldTextSelected());
    e.xdotool({"type", "--delay", "30", "My First"},
              [&] { return input->fieldText() == "My First"; });
    e.xdotool({"key", "Return"}, [&] { return !input->isOpen(); });
    const fs::path user = e.log.home().home() / ".local/share/Audio/Presets/Vorn/Pulsemire";
    EXPECT_TRUE(fs::exists(user / "My First.vpt"));
    EXPECT_EQ(e.text("PCore", "PFile"), "My First.vpt");
    // Nothing new among the factory's presets, nothing hidden anywhere.
    const fs::path staged = fs::path(ZT_STAGED_SHARE) / "Audio" / "Presets" / "Vorn" / "Pulsemire" /
                            "Factory" / "Arpeggio";
    EXPECT_EQ(std::distance(fs::directory_iterator(user / "Factory" / "Arpeggio"),
                            fs::directory_iterator()),
              std::distance(fs::directory_iterator(staged), fs::directory_iterator()));
    for (fs::recursive_directory_iterator it(user), end; it != end; ++it)
        EXPECT_NE(it->path().filename().string().front(), '.') << it->path();
}
