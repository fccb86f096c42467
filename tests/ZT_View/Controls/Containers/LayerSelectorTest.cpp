// The layer selector: tabs switch every client pane (skipping the
// selected one when asked), the wheel wraps, a second "clientpane" line
// for the same pane detaches it, a parameter at -1 under the preference
// convention selects the stored default view, and a strip without panes
// sets its integer parameter, along the strip's own axis.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <memory>
#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A selector (0, 0, 200 x 16) over two panes with the four layers "Osc",
// "Filter", "Env" and "FX"; optionally bound to a page parameter of the
// preference convention (-1 to 3, default -1).
struct SelectorEditor {
    ControlsEditor e;
    ZT_View_LayerSelector* selector = nullptr;
    ZT_ViewControl* pane = nullptr;
    ZT_ViewControl* second = nullptr;
    explicit SelectorEditor(bool pageParameter = false) {
        const int32_t parameter =
            pageParameter ? e.door().addParameter("Core", "Page", k_integer, -1, 3, -1) : -1;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect p = {0, 20, 200, 100};
            pane = v.createControl("Pane", &p);
            second = v.createControl("Pane", &p);
            for (ZT_ViewControl* c : {pane, second}) {
                root->addControl(c, ZT_ViewControl::kAllLayers, false);
                const char* names[] = {"Osc", "Filter", "Env", "FX"};
                for (int32_t n = 0; n < 4; ++n) c->setProperty("layer", n, names[n]);
            }
            selector = ControlsEditor::make<ZT_View_LayerSelector>(v, root, "LayerSelector",
                                                                   {0, 0, 200, 16});
            selector->setProperty("clientpane", 0, pane->getName());
            selector->setProperty("clientpane", 1, second->getName());
            if (parameter >= 0) selector->connectParameterPort(0, e.parameter(parameter));
        });
    }
    void layer(int32_t n) {
        pane->setLayer(n);
        second->setLayer(n);
    }
};

}  // namespace

TEST(LayerSelector, TabsSwitchEveryClientPane) {
    struct Row {
        bool skip;
        int32_t current;
        float x;
        int32_t chosen;
    };
    // 198 px of tabs from x = 1: four tabs of 49.5, or three of 66 when
    // the selected layer has none.
    const Row rows[] = {{false, 0, 120, 2}, {false, 2, 190, 3}, {true, 1, 10, 0},
                        {true, 1, 100, 2},  {true, 1, 190, 3},  {true, 3, 190, 2}};
    for (const Row& row : rows) {
        SelectorEditor s;
        s.selector->setProperty("skipselected", 1, row.skip ? "yes" : "no");
        s.layer(row.current);
        s.e.click({row.x, 8});
        EXPECT_EQ(s.pane->getCurrentLayer(), row.chosen) << row.x << " skip " << row.skip;
        EXPECT_EQ(s.second->getCurrentLayer(), row.chosen) << "all clients follow";
    }
}

TEST(LayerSelector, TheWheelWrapsAtBothEnds) {
    struct Row {
        int32_t from;
        float step;
        int32_t to;
    };
    const Row rows[] = {{3, 1, 0}, {0, -1, 3}, {1, 1, 2}, {2, -2, 1}};
    for (const Row& row : rows) {
        SelectorEditor s;
        s.layer(row.from);
        s.e.wheel({100, 8}, row.step);
        EXPECT_EQ(s.pane->getCurrentLayer(), row.from) << "no scrolling: the wheel does nothing";
        s.selector->setProperty("scrolling", 1, "yes");
        s.e.wheel({100, 8}, row.step);
        EXPECT_EQ(s.pane->getCurrentLayer(), row.to) << row.from << " " << row.step;
    }
}

TEST(LayerSelector, AParameterAtMinusOneSelectsTheStoredDefaultView) {
    struct Row {
        const char* stored;
        int32_t layer;
    };
    const Row rows[] = {{"Env", 2}, {"Nothing", 1}, {nullptr, 1}};
    for (const Row& row : rows) {
        auto s = std::make_unique<SelectorEditor>(true);
        EXPECT_TRUE(s->selector->usesPreferenceConvention());
        s->layer(1);
        if (row.stored != nullptr)
            s->e.vm->setPreference(s->selector->getName(), "default", row.stored, 0, 0);
        float minusOne = -1;
        s->selector->setParameterValue(0, &minusOne);
        EXPECT_EQ(s->pane->getCurrentLayer(), row.layer)
            << (row.stored != nullptr ? row.stored : "none stored");
    }
}

TEST(LayerSelector, ClientPaneLinesAttachAndDetach) {
    SelectorEditor s;
    EXPECT_EQ(s.selector->getClient(1), s.second);
    const std::string lines = ZT_ControlsTest::controlLines(s.selector, true);
    EXPECT_NE(lines.find("name='clientpane' id='1' value='" + std::string(s.second->getName())),
              std::string::npos);
    s.selector->setProperty("clientpane", 0, s.second->getName());
    EXPECT_EQ(s.selector->getClient(1), nullptr) << "naming an attached pane again detaches it";
    s.selector->setClientPane(nullptr, -1);
    s.selector->setProperty("clientpane", 3, s.pane->getName());
    EXPECT_EQ(s.selector->getClient(0), s.pane) << "id 3 with slot 0 empty takes the first slot";
}

TEST(LayerSelector, WithoutPanesItSetsItsParameterAlongItsAxis) {
    struct Row {
        bool vertical;
        vec2 point;
        float value;
    };
    // Values 0 to 3 over 198 px from 1 (x), or 14 px from 1 (y) on a
    // vertical strip 16 px high.
    const Row rows[] = {
        {false, {160, 8}, 3}, {false, {60, 8}, 1}, {true, {160, 3}, 0}, {true, {10, 13}, 3}};
    for (const Row& row : rows) {
        ControlsEditor e;
        const int32_t mode = e.door().addParameter("Osc", "Mode", k_integer, 0, 3, 0);
        ZT_View_LayerSelector* selector = nullptr;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            selector = ControlsEditor::make<ZT_View_LayerSelector>(v, root, "LayerSelector",
                                                                   {0, 0, 200, 16});
            selector->connectParameterPort(0, e.parameter(mode));
        });
        selector->setProperty("vertical", 1, row.vertical ? "yes" : "no");
        EXPECT_EQ(selector->getValueTexts().size(), 4u);
        e.click(row.point);
        EXPECT_FLOAT_EQ(e.door().value(mode), row.value) << row.point.x << "," << row.point.y;
    }
}
