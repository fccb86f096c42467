// The control base: construction and slots, the timer chain, the messages
// a control answers, ports and listeners, and destruction: what a dying
// control takes with it, from the view manager's references to the
// listeners on its ports.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <cstdio>
#include <string>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// An open editor whose script holds `count` test controls side by side
// under the editor root.
struct ControlEditor {
    ZT_Test::LogCapture log;
    std::vector<TestControl*> controls;  // filled while the editor opens
    ViewRig rig;
    TestViewMan& vm;
    explicit ControlEditor(int count = 3, bool editor = false)
        : rig("TestProduct", 0.0f, editor),
          vm(rig.open([this, count](TestViewMan& v, ZT_ViewControl* root) {
              for (int i = 0; i < count; ++i) {
                  controls.push_back(
                      TestControl::make(v, {20.0f * static_cast<float>(i), 0, 15, 15}));
                  root->addControl(controls.back(), ZT_ViewControl::kAllLayers, false);
              }
          })) {}
};

// A picture that counts its loads and paints nothing.
class ControlTestGraphic : public ZT_Graphic {
public:
    using ZT_Graphic::ZT_Graphic;
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
};

// A container whose slots are declared as a container's.
class ControlTestContainer : public ZT_ViewControl {
public:
    explicit ControlTestContainer(ZT_ViewMan* vm) : ZT_ViewControl(vm, nullptr) {
        m_container = true;
        static const char graphics[][32] = {"Picture"};
        declareSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, graphics, false);
    }
};

std::string controlTestWritten(ZT_ViewControl& c, int32_t id) {
    char buffer[1024] = {};
    FILE* f = fmemopen(buffer, sizeof buffer - 1, "w");
    c.receiveMessage(nullptr, id, 0, f);
    std::fclose(f);
    return buffer;
}

}  // namespace

TEST(ViewControl, AFreshControlIsNamedBuiltInInvisibleAndInEditMode) {
    ZT_ViewControl control(nullptr, nullptr);
    EXPECT_STREQ(control.getName(), "Control 0");
    EXPECT_EQ(control.getFlags(), 0x100C00u);
    EXPECT_EQ(control.getEditFlags(), 0x10000u);
    EXPECT_EQ(control.getLayerMask(), 0xFFFFFFFFu);
    EXPECT_FALSE(control.isVisible(false));
    EXPECT_TRUE(control.isActive());
    EXPECT_EQ(control.getTypeName(), nullptr);
}

TEST(ViewControl, SlotsStartWithTheDefaultObjectsOfTheirNames) {
    ZT_Test::ScopedHome home;
    ViewRig rig("TestProduct", 0.0f, true);  // with the GUI editor: default graphics too
    TestViewMan& vm = rig.open();
    vm.addColour(new ZT_Colour(&vm, "defaultFill", 0x102030ff));
    auto* picture = new ControlTestGraphic(&vm, 0);
    picture->setName("defaultPicture");
    vm.addGraphic(picture);

    TestControl* control = TestControl::make(vm, {0, 0, 10, 10});
    EXPECT_EQ(control->getColour(0), vm.getColour("defaultFill"));
    EXPECT_EQ(control->getColour(1), nullptr);  // no "defaultFrame"
    EXPECT_EQ(control->getGraphic(0), picture);
    EXPECT_EQ(picture->getLoadCount(), 1);  // told that the control uses it
    ControlTestContainer container(&vm);
    EXPECT_EQ(container.getGraphic(0), nullptr);  // containers take no default graphics
    EXPECT_EQ(control->getColourName(1), std::string("Frame"));
    EXPECT_EQ(control->getColour(2), nullptr);
    control->setColour(vm.getColour("red"), 5);  // out of range: logged, ignored
    delete control;
}

TEST(ViewControl, TheTimerChainTakesControlsOutsideEditModeOnly) {
    ControlEditor e(0, true);  // with the GUI editor the script stays in edit mode
    TestControl* c = TestControl::make(e.vm, {0, 0, 10, 10}, false, true);
    e.vm.getEditorRoot()->addControl(c, ZT_ViewControl::kAllLayers, false);
    c->setEditMode(true);
    e.vm.updateTimerChain();
    EXPECT_EQ(e.vm.timerChain(), nullptr);
    c->setEditMode(false);
    e.vm.updateTimerChain();
    EXPECT_EQ(e.vm.timerChain(), c);
    e.vm.timerUpdate();
    EXPECT_EQ(c->timers, 1);

    e.vm.timerUpdate();        // no rebuild pending now
    c->setTimerEnabled(true);  // already on: no rebuild asked for
    EXPECT_FALSE(e.vm.timerChainRebuildPending());
    c->setTimerEnabled(false);
    EXPECT_TRUE(e.vm.timerChainRebuildPending());
    e.vm.timerUpdate();
    EXPECT_EQ(e.vm.timerChain(), nullptr);
    EXPECT_EQ(c->timers, 2);  // the tick that rebuilt the chain ran without it
}

TEST(ViewControl, ScriptLinesAreWrittenInEditModeByControlsNotDisposed) {
    TestControl c(nullptr, nullptr);
    EXPECT_EQ(controlTestWritten(c, ZT_ViewMessage_WriteDefinitions),
              "\n\nCONTROL type='TestControl' name='Control 0' bounds='0.00 0.00 0.00 0.00' "
              "layerMask='ffffffff'"
              "\nPROPERTY control='Control 0' name='colours' id='0' value='none'"
              "\nPROPERTY control='Control 0' name='colours' id='1' value='none'"
              "\nPROPERTY control='Control 0' name='graphics' id='0' value='none'");
    c.setDisposed(true, false);
    EXPECT_EQ(controlTestWritten(c, ZT_ViewMessage_WriteDefinitions), "");
    c.setDisposed(false, false);
    c.setEditMode(false);
    EXPECT_EQ(controlTestWritten(c, ZT_ViewMessage_WriteDefinitions), "");
    EXPECT_EQ(c.outputs, 1);
}

TEST(ViewControl, DeletingTheSelectionHeadLeavesTheOthersSelected) {
    ControlEditor e(3, true);
    for (TestControl* c : e.controls) {  // each walk rebuilds the chain from its head
        ZT_ViewControl* tail = nullptr;
        e.vm.setFirstSelected(nullptr);
        e.vm.getEditorRoot()->addToSelection(&tail, c, false, false);
    }
    ASSERT_EQ(e.vm.getFirstSelected(), e.controls[0]);
    e.controls[0]->unlink();
    delete e.controls[0];
    EXPECT_EQ(e.vm.getFirstSelected(), e.controls[1]);
    EXPECT_EQ(e.controls[1]->getNextSelected(), e.controls[2]);
    EXPECT_TRUE(e.controls[1]->isInSelection());
    EXPECT_TRUE(e.controls[2]->isInSelection());
}

// Mend: a destroyed control used to stay behind in the view manager's
// focus, navigation anchor, wheel target, key receiver, hover and top
// layer, and the next event or tick used it.
TEST(ViewControl, DeletingAControlClearsEveryReferenceTheViewManagerHolds) {
    ControlEditor e(3);
    TestControl* doomed = TestControl::make(e.vm, {0, 20, 15, 15}, false, true);
    doomed->keyReceiver = true;
    e.vm.getEditorRoot()->addControl(doomed, ZT_ViewControl::kAllLayers, false);
    doomed->setEditMode(false);
    e.vm.updateTimerChain();
    ASSERT_EQ(e.vm.timerChain(), doomed);
    ASSERT_EQ(e.vm.keyReceiver(), doomed);
    e.vm.setFocusControl(doomed);
    e.vm.navigationAnchor() = doomed;
    e.vm.hoverControl() = doomed;
    e.vm.setWheelTarget(doomed);
    e.vm.addTopLayerControl(doomed, true, false);
    e.vm.addTopLayerControl(e.controls[1], true, false);

    doomed->unlink();
    delete doomed;
    EXPECT_EQ(e.vm.getFocusControl(), nullptr);
    EXPECT_EQ(e.vm.navigationAnchor(), nullptr);
    EXPECT_EQ(e.vm.hoverControl(), nullptr);
    EXPECT_EQ(e.vm.wheelTarget(), nullptr);
    EXPECT_EQ(e.vm.keyReceiver(), nullptr);
    EXPECT_EQ(e.vm.timerChain(), nullptr);
    EXPECT_EQ(e.vm.getTopLayerControl(0), e.controls[1]);  // the others move up
    EXPECT_EQ(e.vm.getTopLayerControl(1), nullptr);
    for (int i = 0; i < 25; ++i) e.vm.timerUpdate();  // nothing left to reach the dead control
}

// A control deleted by a timer, its own or another's, while the chain runs.
TEST(ViewControl, ControlsDeletedDuringTheTimerChainAreNotCalled) {
    ControlEditor e(0);
    ZT_ViewControl* root = e.vm.getEditorRoot();
    TestControl* first = TestControl::make(e.vm, {0, 0, 5, 5}, false, true);
    TestControl* second = TestControl::make(e.vm, {10, 0, 5, 5}, false, true);
    TestControl* third = TestControl::make(e.vm, {20, 0, 5, 5}, false, true);
    for (TestControl* c : {first, second, third}) {
        root->addControl(c, ZT_ViewControl::kAllLayers, false);
        c->setEditMode(false);
    }
    e.vm.updateTimerChain();
    first->onTimer = [&](TestControl&) {
        if (second == nullptr) return;
        second->unlink();
        delete second;  // the next in the chain
        second = nullptr;
    };
    third->onTimer = [](TestControl& self) {
        self.unlink();
        delete &self;  // itself
    };
    e.vm.timerUpdate();
    EXPECT_EQ(first->timers, 1);
    EXPECT_EQ(e.vm.timerChain(), first);
    EXPECT_EQ(first->getNextInTimerChain(), nullptr);
    e.vm.timerUpdate();
    EXPECT_EQ(first->timers, 2);
}

// Mend: getPortDescriptor read past the port table for a bad index.
TEST(ViewControl, PortAccessorsRefuseIndexesOutsideThePorts) {
    ZT_Test::LogCapture log;
    TestControl c(nullptr, nullptr);
    EXPECT_NE(c.getPortDescriptor(0), nullptr);
    EXPECT_EQ(c.getPortDescriptor(1), nullptr);
    EXPECT_EQ(c.getPortDescriptor(-1), nullptr);
    EXPECT_EQ(c.getPort(1), nullptr);
    EXPECT_EQ(c.getValue(3), 0.0f);
    EXPECT_EQ(c.getParamInfo(3), nullptr);
    EXPECT_EQ(c.getMaxValue(0), 1.0f);  // unbound
    const std::string text = log.text();
    EXPECT_NE(text.find("ZT_ViewControl::getPortDescriptor( 1 ) exceeds port in Control 0"),
              std::string::npos);
    EXPECT_NE(text.find("ZT_ViewControl::getValue( 3 ) exceeds port in Control 0"),
              std::string::npos);
    EXPECT_EQ(c.findPort("Value"), c.getPort(0));
    EXPECT_EQ(c.findListenerIndex("Follow"), 0);
    EXPECT_EQ(c.findListenerIndex("nope"), -1);
}

TEST(ViewControl, PortsBindThroughTheViewInterfaceAndFollowTheirParameter) {
    ControlEditor e(2);
    ZT_Test::FakeViewInterface& door = e.rig.door;
    const int32_t level = door.addParameter("Osc", "Level", k_float, 0, 1, 0.25f);
    const int32_t meter = door.addParameter("Osc", "Meter", k_meter, 0, 1, 0.5f);
    const int32_t text = door.addParameter("Osc", "Name", k_complex, 0, 16, 0);
    TestControl* a = e.controls[0];
    TestControl* b = e.controls[1];

    ZT_Test::LogCapture log;
    a->connectParameterPort(0, door.getParamInfo(text, false));  // not among the port's types
    EXPECT_NE(log.text().find("trying to connect wrong parameter type!"), std::string::npos);
    EXPECT_EQ(a->getParamInfo(0), nullptr);

    a->connectParameterPort(0, door.getParamInfo(level, false));
    EXPECT_EQ(door.portsOf(level), std::vector<ZT_ViewControl_PortInstance*>{a->getPort(0)});
    EXPECT_FLOAT_EQ(a->getValue(0), 0.25f);            // the current value is read on connect
    EXPECT_NE(a->getPort(0)->valueToString, nullptr);  // "generic" for a float parameter

    const int connectsBefore = door.count("connect");
    b->connectParameterPort(0, door.getParamInfo(meter, false));
    EXPECT_EQ(door.count("connect"), connectsBefore);  // meters take no connection place
    door.setValue(meter, 0.75f);
    EXPECT_FLOAT_EQ(b->getValue(0), 0.75f);  // read on every call

    // A user edit goes out through the door, with the curve applied.
    float edit = 0.126f;
    a->changeParameterValue(0, &edit);
    EXPECT_EQ(door.calls.back(), "view_setParameter " + std::to_string(level) + " 0.13");

    // A listener on a's port hears a's new values; a dying a disconnects it.
    b->setListener(0, a->getPort(0));
    EXPECT_EQ(a->getPort(0)->listenerCount, 1);
    float shown = 0.5f;
    a->setParameterValue(0, &shown);
    EXPECT_EQ(b->lastListener, 0);
    EXPECT_FLOAT_EQ(b->lastListenerValue, 0.5f);
    a->unlink();
    delete a;
    EXPECT_EQ(b->getListener(0), nullptr);
    EXPECT_TRUE(door.portsOf(level).empty());  // unbound as it died
}

TEST(ViewControl, TheValueCurveSkewsRoundsAndMirrors) {
    ControlEditor e(1);
    ZT_Test::FakeViewInterface& door = e.rig.door;
    TestControl* c = e.controls[0];
    struct Case {
        int32_t type;
        float min, max, skew, in, out;
        int32_t direction;
    } cases[] = {
        {k_float, 0, 1, 0.5f, 0.125f, 0.13f, 0},  // linear, two decimals, halves away from 0
        {k_float, -1, 1, 0.5f, -0.125f, -0.13f, 0},
        {k_integer, 0, 10, 0.5f, 3.4f, 3.0f, 0},
        {k_integer, 0, 10, 0.5f, 3.5f, 4.0f, 0},
        {k_float, 2, 2, 0.5f, 7.0f, 2.0f, 0},      // min = max: always min
        {k_float, 0, 1, 0.25f, 0.5f, 0.25f, 0},    // g(0.5) with v = 0.25
        {k_float, 0, 1, 0.25f, 0.25f, 0.5f, 1},    // and back
        {k_float, 0, 1, -0.25f, 0.75f, 0.63f, 0},  // bipolar: mirrored about the middle
    };
    for (const Case& k : cases) {
        const int32_t p = door.addParameter("Osc", "P", k.type, k.min, k.max, k.min);
        door.getParamInfo(p, false)->skew = k.skew;
        c->connectParameterPort(0, door.getParamInfo(p, false));
        EXPECT_FLOAT_EQ(c->mapValueCurve(0, k.direction, k.in), k.out) << k.type << " " << k.in;
    }
}

TEST(ViewControl, PrototypesAndMessagesKeepControlsInStep) {
    ControlEditor e(2, true);
    TestControl* prototype = e.controls[0];
    TestControl* follower = e.controls[1];
    follower->setPrototype(prototype);
    e.vm.setBroadcastEdits(true);  // "Construction History"
    prototype->changeBounds(false, 1, 2, 3, 4);
    EXPECT_EQ(follower->getBounds().w, 15.0f + 4.0f);
    EXPECT_EQ(follower->getBounds().y, -2.0f);
    prototype->setColour(e.vm.getColour("red"), 0);
    EXPECT_EQ(follower->getColour(0), e.vm.getColour("red"));

    int32_t sizes = 0;
    prototype->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_AddTypeSize, 0, &sizes);
    EXPECT_EQ(sizes,
              static_cast<int32_t>(sizeof(TestControl)));  // the follower's, not the sender's

    follower->receiveMessage(nullptr, ZT_ViewMessage_SetColourAndInspect, 1,
                             e.vm.getColour("blue"));
    EXPECT_EQ(follower->getColour(1), e.vm.getColour("blue"));

    prototype->setDisposed(true, false);  // deleted in the editor: announced before saving
    prototype->receiveMessage(nullptr, ZT_ViewMessage_BeforeSaving, 0, nullptr);
    EXPECT_EQ(follower->getPrototype(), nullptr);  // takes the prototype's own (none)
}
