// The rack: members ease into place tick by tick (snapping within 10 px),
// the scroll bar's appearance shifts them 6 px, the wheel scrolls 30 px a
// step, selection brings a unit into view or to the top, and the script
// lines keep the units and flags; a unit id outside 0 to 31 is refused.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A rack (0, 0, 200 x 100) with the units "LFO1" and "ENV1" and one 40 px
// member in each, laid out until it settles.
struct RackEditor {
    ControlsEditor e;
    ZT_View_Rack* rack = nullptr;
    ZT_ViewControl* lfo = nullptr;
    ZT_ViewControl* env = nullptr;
    RackEditor() {
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect r = {0, 0, 200, 100};
            rack = dynamic_cast<ZT_View_Rack*>(v.createControl("Rack", &r));
            root->addControl(rack, ZT_ViewControl::kAllLayers, false);
            rack->setProperty("layer", 0, "LFO1");
            rack->setProperty("layer", 1, "ENV1");
            const ZT_Rect m = {0, 0, 150, 40};
            lfo = v.createControl("Pane", &m);
            env = v.createControl("Pane", &m);
            rack->addControl(lfo, 1u << 0, false);
            rack->addControl(env, 1u << 1, false);
        });
        settle();
    }
    void settle() {
        for (int32_t i = 0; i < 40; ++i) e.tick();
    }
    // The member's top after each of `ticks` ticks.
    std::vector<float> tops(ZT_ViewControl* c, int32_t ticks) {
        std::vector<float> out;
        for (int32_t i = 0; i < ticks; ++i) {
            e.tick();
            out.push_back(c->getBounds().y);
        }
        return out;
    }
    void growLfo(float by) {
        ZT_Rect b = lfo->getBounds();
        b.h += by;
        lfo->setBounds(b);
    }
};

}  // namespace

TEST(Rack, MembersEaseIntoPlaceTickByTick) {
    struct Row {
        const char* what;
        std::vector<float> envTops;
    };
    const Row rows[] = {
        // Message 35 hides LFO1: ENV1 climbs 40 px at 0.75, then snaps.
        {"lfo off", {10, 0, 0}},
        // At the settled rate 0.35, 100 px: 35, 22, 15, 9, 6, 4, then the
        // last 9 px at once.
        {"lfo grows", {75, 97, 112, 121, 127, 131, 140, 140}},
    };
    for (const Row& row : rows) {
        RackEditor r;
        ASSERT_FLOAT_EQ(r.env->getBounds().y, 40);
        ASSERT_FLOAT_EQ(r.rack->getEasing(), 0.35f);
        if (std::string(row.what) == "lfo off") {
            char name[] = "LFO1";
            r.e.vm->getRootControl()->sendMessage(ZT_ViewMask_Controls,
                                                  ZT_ViewMessage_ModulatorUsage, 0, name);
        } else {
            r.growLfo(100);
        }
        EXPECT_EQ(r.tops(r.env, static_cast<int32_t>(row.envTops.size())), row.envTops) << row.what;
        EXPECT_EQ(r.lfo->isVisible(false), std::string(row.what) != "lfo off")
            << "a hidden unit's member is hidden by the layout";
    }
}

TEST(Rack, TheScrollBarShiftsMembersAndTheWheelScrolls) {
    RackEditor r;
    EXPECT_FLOAT_EQ(r.env->getBounds().x, 6) << "6 px gap while everything fits";
    r.growLfo(100);  // 180 px of content in a 100 px rack
    r.settle();
    EXPECT_FLOAT_EQ(r.env->getBounds().x, 0) << "6 px left for the scroll bar";
    EXPECT_FLOAT_EQ(r.rack->getContentHeight(), 180);
    const struct {
        float step;
        float offset;
    } wheel[] = {{-1, -30}, {-1, -60}, {-1, -80}, {1, -50}, {1, -20}, {1, 0}, {1, 0}};
    for (const auto& w : wheel) {
        r.e.wheel({100, 50}, w.step);
        EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), w.offset);
        r.e.tick();  // the user's scroll moves at rate 1: in place at once
        EXPECT_FLOAT_EQ(r.lfo->getBounds().y, w.offset);
    }
    r.growLfo(-100);
    r.settle();
    EXPECT_FLOAT_EQ(r.env->getBounds().x, 6) << "fits again: 6 px right";
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), 0);
    r.e.wheel({100, 50}, -1);
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), 0) << "no scroll bar, no wheel";
}

TEST(Rack, SelectingAUnitScrollsItIntoViewOrMovesItToTheTop) {
    struct Row {
        int32_t mode;
        float offset;
        float envTop, lfoTop;
    };
    // ENV1 lies at 140..180 in a 100 px rack: auto scroll centres it,
    // clamped to the stack's bottom (-80); "selected on top" makes it the
    // first member.
    const Row rows[] = {{ZT_View_Rack::kModeAutoScroll, -80, 60, -80},
                        {ZT_View_Rack::kModeSelectedOnTop, 0, 0, 40},
                        {ZT_View_Rack::kModeNone, 0, 140, 0}};
    for (const Row& row : rows) {
        RackEditor r;
        r.growLfo(100);
        r.settle();
        r.rack->setMode(row.mode);
        r.rack->setUnitState("ENV1", 2);
        EXPECT_STREQ(r.rack->getSelectedUnit(), "ENV1");
        EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), row.offset) << row.mode;
        r.settle();
        EXPECT_FLOAT_EQ(r.env->getBounds().y, row.envTop) << row.mode;
        EXPECT_FLOAT_EQ(r.lfo->getBounds().y, row.lfoTop) << row.mode;
    }
}

TEST(Rack, UnitsAndFlagsSurviveTheScriptAndBadIdsAreRefused) {
    RackEditor r;
    ZT_Test::LogCapture log;
    r.rack->setProperty("layer", 32, "Nowhere");
    r.rack->setProperty("layer", -1, "Nowhere");
    EXPECT_NE(log.text().find("layer id 32 is outside 0 to 31"), std::string::npos);
    EXPECT_EQ(r.rack->findUnit("Nowhere"), -1);
    r.rack->setProperty("allowSwapping", 0, "NO");
    r.rack->setProperty("movable", 0, "YES");
    const std::string lines = ZT_ControlsTest::controlLines(r.rack, false);
    const std::string name = r.rack->getName();
    for (const char* line :
         {"name='layer' id='0' value='LFO1'", "name='layer' id='1' value='ENV1'",
          "name='movable' id='0' value='YES'", "name='allowSwapping' id='0' value='NO'"})
        EXPECT_NE(lines.find("PROPERTY control='" + name + "' " + line), std::string::npos) << line;
    EXPECT_EQ(lines.find("hideOnInit"), std::string::npos);
    EXPECT_EQ(lines.find("name='layer' id='2'"), std::string::npos) << "two units defined";
}
