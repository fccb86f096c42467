// The skin switch and the hotspot over the headless editor. The switch's
// fourteen scale entries set the core parameter "GScale" to -3 ... 10 and
// the editor to its size at that scale (sizes a host works out in whole
// percent: 936 pixels for 130 % of 720, which float arithmetic misses by
// one); its skins, antialiasing and gamma entries reach the view manager.
// A hotspot's click writes the HTML image map of every hotspot of the
// editor, equal to its golden text.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Settings/ZT_View_GSwitch.h"
#include "ZT_View/Controls/GuiEditor/ZT_View_Hotspot.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

// An editor of 720 x 480 points over a door whose core parameters are the
// engine's: "GScale" an integer -3 ... 10 at 0, "GFile" a 64-byte text. The
// switch sits on the editor's pane at (10, 10).
struct SkinSwitchEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig{"TestProduct", NAN};
    int32_t gscale = rig.door.addParameter("PCore", "GScale", k_integer, -3, 10, 0);
    int32_t gfile = rig.door.addParameter("PCore", "GFile", k_complexText, 0, 64, 0);
    TestViewMan* vm = nullptr;
    ZT_View_GSwitch* sw = nullptr;

    SkinSwitchEditor() {
        ZT_ControlFactories::provideControlFactories();
        vm = &rig.open([this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect area = {0, 0, 720, 480};
            ZT_ViewControl* pane = v.createControl("Pane", &area);
            root->addControl(pane, ZT_ViewControl::kAllLayers, false);
            sw = ControlsEditor::make<ZT_View_GSwitch>(v, pane, "GSwitch", {10, 10, 16, 16});
        });
        vm->setEditMode(false);
    }
    // A click on the switch (the window's pixels are points times the GUI
    // scale), its menu answered with the entry `title`.
    void choose(const std::string& title) {
        vm->answerMenuWith(title);
        vec2 p = {18 * vm->getGuiScale(), 18 * vm->getGuiScale()};
        vm->handleMouseDown(&p, 0);
        vm->handleMouseUp(&p, 0);
    }
    const std::vector<std::string>& lastMenu() const { return vm->getShownMenus().back(); }
    uint32_t lastFlags(const std::string& title) const {
        const std::vector<std::string>& menu = lastMenu();
        for (size_t i = 0; i < menu.size(); ++i)
            if (menu[i] == title) return vm->shownFlags.back()[i];
        return 0xFFFFFFFFu;
    }
    float step() { return rig.door.value(gscale); }
    std::string lastSetSize() const {
        for (auto it = rig.door.calls.rbegin(); it != rig.door.calls.rend(); ++it)
            if (it->rfind("setSize ", 0) == 0) return *it;
        return {};
    }
    std::string skinText() {
        const auto* text = static_cast<const char*>(rig.door.getParameterValue(gfile));
        return text != nullptr ? std::string(text, strnlen(text, 64)) : std::string();
    }
};

TEST(SkinSwitch, ConnectsToTheCoreParametersWhenMade) {
    SkinSwitchEditor e;
    ASSERT_NE(e.sw, nullptr);
    EXPECT_STREQ(e.sw->getTypeName(), "GSwitch");
    ASSERT_NE(e.sw->getParamInfo(0), nullptr);
    ASSERT_NE(e.sw->getParamInfo(1), nullptr);
    EXPECT_STREQ(e.sw->getParamInfo(0)->shortName, "GFile");
    EXPECT_STREQ(e.sw->getParamInfo(1)->shortName, "GScale");
}

// Every scale entry: its label shows the editor's size at that scale, and
// choosing it sets GScale, the GUI scale and the editor's size (the view
// and what the door tells the host); the frame tick after it keeps them.
TEST(SkinSwitch, GScaleStepsMinusThreeToTenSetTheEditorSize) {
    SkinSwitchEditor e;
    ASSERT_EQ(e.vm->getRootControl()->getBounds().w, 720.0f);
    ASSERT_EQ(e.vm->getRootControl()->getBounds().h, 480.0f);
    const struct {
        const char* label;
        float step;
        float scale;
        int width, height;
    } cases[] = {
        {"70%", -3, 0.7f, 504, 336},   {"80%", -2, 0.8f, 576, 384},  {"90%", -1, 0.9f, 648, 432},
        {"110%", 1, 1.1f, 792, 528},   {"120%", 2, 1.2f, 864, 576},  {"130%", 3, 1.3f, 936, 624},
        {"140%", 4, 1.4f, 1008, 672},  {"150%", 5, 1.5f, 1080, 720}, {"160%", 6, 1.6f, 1152, 768},
        {"170%", 7, 1.7f, 1224, 816},  {"180%", 8, 1.8f, 1296, 864}, {"190%", 9, 1.9f, 1368, 912},
        {"200%", 10, 2.0f, 1440, 960}, {"100%", 0, 1.0f, 720, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string title = std::string(c.label) + " - " + std::to_string(c.width) + " x " +
                                  std::to_string(c.height);
        e.choose(title);
        ASSERT_NE(std::find(e.lastMenu().begin(), e.lastMenu().end(), title), e.lastMenu().end());
        EXPECT_EQ(e.step(), c.step);
        EXPECT_FLOAT_EQ(e.vm->getGuiScale(), c.scale);
        EXPECT_EQ(e.vm->getViewWidth(), c.width);
        EXPECT_EQ(e.vm->getViewHeight(), c.height);
        const std::string told =
            "setSize " + std::to_string(c.width) + " " + std::to_string(c.height);
        EXPECT_EQ(e.lastSetSize(), told) << "what the door told the host";
        e.vm->timerUpdate();
        EXPECT_FLOAT_EQ(e.vm->getGuiScale(), c.scale) << "the tick after keeps the scale";
        EXPECT_EQ(e.vm->getViewWidth(), c.width);
        // The entry of the scale now is the checked one.
        e.choose("");
        EXPECT_EQ(e.lastFlags(title) & ZT_MenuItem::kChecked, ZT_MenuItem::kChecked);
    }
}

TEST(SkinSwitch, MenuWithoutSkinsStartsWithTheScales) {
    SkinSwitchEditor e;
    e.choose("");
    const std::vector<std::string>& menu = e.lastMenu();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.front(), "70% - 504 x 336");
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "make default"), menu.end());
    for (const char* title :
         {"Text Antialiasing", "Gamma", "brighter", "bright", "neutral", "dark", "darker"})
        EXPECT_NE(std::find(menu.begin(), menu.end(), title), menu.end()) << title;
    EXPECT_EQ(e.lastFlags("100% - 720 x 480") & ZT_MenuItem::kChecked, ZT_MenuItem::kChecked);
    EXPECT_EQ(e.lastFlags("neutral") & ZT_MenuItem::kChecked, ZT_MenuItem::kChecked);
}

// The skins listed first, the loaded one checked; a choice sends its name
// to GFile and loads it at the next tick.
TEST(SkinSwitch, ASkinChosenGoesToGFileAndLoadsAtTheNextTick) {
    SkinSwitchEditor e;
    e.vm->addAlternativeScript("Day.txt", "Day", 0, false);
    e.vm->addAlternativeScript("Night.txt", "Night", 0, false);
    e.vm->currentScriptPath() = "/somewhere/Scripts/Night.txt";
    e.choose("");
    const std::vector<std::string> expectedHead = {"Day",          "Night", "-",
                                                   "make default", "-",     "70% - 504 x 336"};
    ASSERT_GE(e.lastMenu().size(), expectedHead.size());
    EXPECT_EQ(std::vector<std::string>(e.lastMenu().begin(), e.lastMenu().begin() + 6),
              expectedHead);
    EXPECT_EQ(e.lastFlags("Day") & ZT_MenuItem::kChecked, 0u);
    EXPECT_EQ(e.lastFlags("Night") & ZT_MenuItem::kChecked, ZT_MenuItem::kChecked);

    const int32_t loads = e.vm->loadSetups;
    e.choose("Day");
    EXPECT_EQ(e.skinText(), "Day");
    EXPECT_EQ(e.vm->loadSetups, loads) << "not inside the menu";
    e.vm->timerUpdate();
    EXPECT_GT(e.vm->loadSetups, loads);
}

// A skin command naming no script (not offered by the menu, but a menu
// command like any other) requests nothing: the editor keeps taking clicks
// and loads nothing at the tick.
TEST(SkinSwitch, ASkinIndexWithoutAScriptRequestsNothing) {
    SkinSwitchEditor e;
    e.vm->addAlternativeScript("Day.txt", "Day", 0, false);
    ZT_MenuItem item;
    item.id = ZT_MenuItem::makeId(ZT_LookCommand::Skin, 7);
    EXPECT_TRUE(e.sw->menuCommand({18, 18}, 0, 1, &item));
    EXPECT_EQ(e.skinText(), "");
    const int32_t loads = e.vm->loadSetups;
    const size_t menus = e.vm->getShownMenus().size();
    e.choose("");
    EXPECT_EQ(e.vm->getShownMenus().size(), menus + 1) << "the click was taken";
    e.vm->timerUpdate();
    EXPECT_EQ(e.vm->loadSetups, loads);
}

TEST(SkinSwitch, AntialiasingTogglesAndGammaIsSet) {
    SkinSwitchEditor e;
    auto antialiasing = [&] {
        const char* v = e.vm->getPreference("AllViews", "Text Antialiasing");
        return std::string(v != nullptr ? v : "(none)");
    };
    e.choose("Text Antialiasing");
    EXPECT_EQ(antialiasing(), "NO");
    e.choose("Text Antialiasing");
    EXPECT_EQ(antialiasing(), "YES");
    e.choose("dark");
    EXPECT_EQ(e.vm->getGraphicsGamma(), 3);
    // Closed without a choice: nothing changes.
    e.choose("");
    EXPECT_EQ(e.vm->getGraphicsGamma(), 3);
    EXPECT_EQ(antialiasing(), "YES");
    EXPECT_EQ(e.step(), 0.0f);
}

// ---------------------------------------------------------------- hotspot

struct HotspotPicture : ZT_Graphic {
    using ZT_Graphic::ZT_Graphic;
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
};

// The log's lines from the page's first line on.
std::string hotspotPage(const std::string& log) {
    const size_t start = log.find("<HTML><HEAD></HEAD><BODY>");
    return start == std::string::npos ? std::string() : log.substr(start);
}

// A pane "Front" whose first graphic is "Main", holding two hotspots (one
// at fractional points), and a third hotspot in another pane: a click on
// the first writes the page with one style, area and tip block per hotspot
// of the editor, positions relative to each one's own parent.
TEST(Hotspot, AClickWritesTheImageMapOfEveryHotspotEqualToItsGolden) {
    ControlsEditor e;
    ZT_View_Hotspot* first = nullptr;
    ZT_ViewControl* front = nullptr;
    TestViewMan& vm = e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        const ZT_Rect a = {100, 50, 400, 300};
        front = v.createControl("Pane", &a);
        front->setName("Front");
        root->addControl(front, ZT_ViewControl::kAllLayers, false);
        first = ControlsEditor::make<ZT_View_Hotspot>(v, front, "Hotspot", {120, 80, 24, 24});
        first->setName("Filter");
        auto* second =
            ControlsEditor::make<ZT_View_Hotspot>(v, front, "Hotspot", {300.7f, 200.2f, 24, 24});
        second->setName("Delay");
        const ZT_Rect b = {520, 50, 100, 100};
        ZT_ViewControl* other = v.createControl("Pane", &b);
        root->addControl(other, ZT_ViewControl::kAllLayers, false);
        auto* third = ControlsEditor::make<ZT_View_Hotspot>(v, other, "Hotspot", {530, 60, 30, 20});
        third->setName("Meter");
    });
    ASSERT_NE(first, nullptr);
    auto* main = new HotspotPicture(&vm, 0);
    main->setName("Main");
    vm.addGraphic(main);
    front->setGraphic(main, 0);
    vm.setEditMode(false);
    ZT_Test::LogCapture log;  // from here on, the log goes to its file
    e.click({130, 90});
    const std::string page = hotspotPage(log.text());
    ASSERT_FALSE(page.empty()) << log.text();
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/goldens/hotspot-map.html", page));
}

// Without a parent only the page's frame is written, named after the
// hotspot itself, at its own size.
TEST(Hotspot, WithoutAParentOnlyThePagesFrameIsWritten) {
    ControlsEditor e;
    TestViewMan& vm = e.open([](TestViewMan&, ZT_ViewControl*) {});
    ZT_Test::LogCapture log;
    const ZT_Rect b = {5, 5, 24.9f, 24};
    auto* alone = dynamic_cast<ZT_View_Hotspot*>(vm.createControl("Hotspot", &b));
    ASSERT_NE(alone, nullptr);
    alone->setName("Alone");
    alone->writeImageMap();
    const std::string page = hotspotPage(log.text());
    const std::string folder = ZT_View_Hotspot::kImageFolder;
    const std::string expected =
        "<HTML><HEAD></HEAD><BODY>\n"
        "<style type=\"text/css\">\n"
        "DIV.image_map {display:block; width:24px; height:24px; background:url(" +
        folder +
        "Alone.jpg); position:relative; margin:2px auto 2px auto;}\n"
        "a.HotSpot { display:block;width: 24px; height: 24px; background:url(" +
        folder +
        "HotSpot.png); padding-top:2px; overflow:visible; }\n"
        "</style>\n"
        "<DIV class=\"image_map\">\n"
        "</DIV>\n";
    EXPECT_EQ(page, expected);
    delete alone;
}

}  // namespace
