// The GUI editor's inspector fields (ZT_View_EditMenus) in each of their
// modes, the inspector that points them at the selected control and its
// colour swatches, on the headless editor over the fake door.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/EditorTools/ZT_View_ColourView.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/EditorTools/ToolsEditor.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/ViewTestControl.h"

#include <string>
#include <vector>

using ZT_Test::lastMenu;
using ZT_Test::ToolsEditor;

namespace {

ZT_View_EditMenus* addField(ToolsEditor& e, const char* name, float y = 10) {
    return dynamic_cast<ZT_View_EditMenus*>(e.add("EditMenus", {300, y, 64, 12}, name, false));
}

}  // namespace

// Integer fields: the value menu, toggling, the 5-pixel drag, the wheel, and
// name lists that do not cover the range (the values without a name are
// shown and offered as numbers; nothing past the list is read).
TEST(InspectorFields, IntegerFieldsByRangeAndNames) {
    ToolsEditor e;
    ZT_View_EditMenus* field = addField(e, "Int");
    const char* const four[] = {"two", "three", "four", "five"};
    const char* const onOff[] = {"off", "on"};
    const char* const two[] = {"a", "b"};
    struct Case {
        const char* what;
        int32_t minimum, maximum;
        std::span<const char* const> names;
        int32_t start;
        std::function<void()> act;
        int32_t value;
        const char* shown;
    };
    const Case cases[] = {
        {"third entry of 2..5", 2, 5, four, 2,
         [&] { e.choose("four", [&] {
                   field->mouseDown({310, 15}, 0);
               }); }, 4, "four"},
        {"0..1 toggles without names",
         0,
         1,
         {},
         0,
         [&] {
             field->mouseDown({310, 15}, 0);
         },
         1,
         "1"},
        {"0..1 toggles with names", 0, 1, onOff, 1,
         [&] {
             field->mouseDown({310, 15}, 0);
         },
         0, "off"},
        {"12 pixels up: +2",
         8,
         32,
         {},
         20,
         [&] {
             field->mouseDown({310, 20}, 0);
             field->mouseDrag({310, 8}, 0);
         },
         22,
         "22"},
        {"the wheel stops at the maximum",
         8,
         32,
         {},
         30,
         [&] { field->mouseWheel(5, 0); },
         32,
         "32"},
        {"a value past a short list", 0, 4, two, 3, [] {}, 3, "3"},
        {"a short list's menu offers every value", 0, 4, two, 0,
         [&] { e.choose("4", [&] {
                   field->mouseDown({310, 15}, 0);
               }); }, 4, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t value = c.start;
        field->setIntTarget(nullptr, nullptr, &value, c.names, c.minimum, c.maximum);
        c.act();
        e.vm->closeUndoGroup();
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(field->getShownText(), c.shown);
    }
    EXPECT_EQ(lastMenu(*e.vm), (std::vector<std::string>{"a", "b", "2", "3", "4"}));
}

// Properties: an integer goes to the integer mode with the names ended by
// an empty one, a text to the text mode, floats and on/off values to mode 8;
// every edit is one undo step.
TEST(InspectorFields, PropertyFieldsByType) {
    ToolsEditor e;
    ZT_View_EditMenus* field = addField(e, "Prop");
    auto* owner =
        dynamic_cast<ZT_Test::TestControl*>(e.add("TestControl", {20, 20, 40, 30}, "Owner", false));
    float fine = 0.25f, coarse = 0.5f;
    bool flag = false;
    static const char kNames[][32] = {"low", "high", ""};
    int32_t choice = 0;
    char text[16] = "abc";
    struct Case {
        ZT_PropertyDescriptor property;
        int32_t mode;
        const char* shown;
    };
    const Case cases[] = {
        {ZT_PropertyDescriptor::makeFloat("fine", &fine, 0, 1, 0.5f, 0.005f), 8, "0.2500"},
        {ZT_PropertyDescriptor::makeFloat("coarse", &coarse, 0, 1, 0.5f, 0.1f), 8, "0.50"},
        {ZT_PropertyDescriptor::makeBoolean("flag", &flag, false), 8, "NO"},
        {ZT_PropertyDescriptor::makeInteger("choice", &choice, 0, 3, 0, 1, kNames), 0, "low"},
        {ZT_PropertyDescriptor::makeText("text", text, sizeof text), 4, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property.name);
        field->setPropertyTarget(owner, c.property);
        EXPECT_EQ(field->getMode(), c.mode);
        EXPECT_STREQ(field->getShownText(), c.shown);
    }
    // "choice": two names for 0..3; value 2 has none.
    field->setPropertyTarget(owner, cases[3].property);
    field->mouseWheel(2, 0);
    EXPECT_EQ(choice, 2);
    EXPECT_STREQ(field->getShownText(), "2");

    // A float: the wheel adds steps x step within the range and tells the
    // owner the property's name; a double click resets the default.
    field->setPropertyTarget(owner, cases[1].property);
    field->mouseWheel(3, 0);
    EXPECT_FLOAT_EQ(coarse, 0.8f);
    EXPECT_EQ(owner->lastTextCommand, "coarse");
    field->mouseWheel(9, 0);
    EXPECT_FLOAT_EQ(coarse, 1.0f);
    field->mouseDoubleClick({310, 15}, 0);
    EXPECT_FLOAT_EQ(coarse, 0.5f);
    e.vm->undo();
    EXPECT_FLOAT_EQ(coarse, 1.0f);
    e.vm->undo();
    EXPECT_FLOAT_EQ(coarse, 0.8f);

    // On/off: a click toggles; undone as one step.
    field->setPropertyTarget(owner, cases[2].property);
    field->mouseDown({310, 15}, 0);
    e.vm->closeUndoGroup();
    EXPECT_TRUE(flag);
    EXPECT_STREQ(field->getShownText(), "YES");
    e.vm->undo();
    EXPECT_FALSE(flag);

    // A text: a double click opens the one-line field, Return takes it.
    field->setPropertyTarget(owner, cases[4].property);
    e.vm->answerTextInputWith("a much longer text");
    field->mouseDoubleClick({310, 15}, 0);
    EXPECT_STREQ(text, "a much longer t");  // cut to the buffer
    e.vm->undo();
    EXPECT_STREQ(text, "abc");
}

// Colour and graphic slots, a parameter port and a layer of a pane: the
// field names the object, a click opens the target's own menu whose choice
// changes the target (nothing for a slot it lacks).
TEST(InspectorFields, SlotPortAndLayerFields) {
    ToolsEditor e;
    const int32_t tune = e.rig.door.addParameter("Osc", "Tune", k_float, 0, 1, 0.5f);
    ZT_View_EditMenus* field = addField(e, "Slot");
    ZT_ViewControl* owner = e.add("TestControl", {20, 20, 40, 30}, "Owner", false);
    auto* pane = dynamic_cast<ZT_View_Pane*>(e.add("Pane", {100, 100, 80, 80}, "Layers", false));
    auto* colour = new ZT_Colour(e.vm, "ink", 0x102030FF);
    e.vm->addColour(colour);
    pane->setColour(colour, 1);

    // The menu's choice is the pane's own command.
    field->setColourSlotTarget(pane, 1);
    EXPECT_STREQ(field->getShownText(), "ink");
    e.choose("None", [&] { field->mouseDown({310, 15}, 0); });
    EXPECT_EQ(lastMenu(*e.vm)[0], "None");
    EXPECT_EQ(pane->getColour(1), nullptr);
    EXPECT_STREQ(field->getShownText(), ZT_View_EditMenus::kNothingShown);
    field->setColourSlotTarget(owner, 5);
    const size_t menus = e.vm->getShownMenus().size();
    field->mouseDown({310, 15}, 0);
    EXPECT_EQ(e.vm->getShownMenus().size(), menus) << "no menu for a slot the target lacks";
    field->setColourSlotTarget(nullptr, 0);

    field->setGraphicSlotTarget(owner, 0);
    e.vm->answerMenuWithNothing();
    field->mouseDown({310, 15}, 0);
    EXPECT_EQ(lastMenu(*e.vm)[0], "Paste Copied");

    field->setParameterPortTarget(owner, 0);
    EXPECT_STREQ(field->getShownText(), ZT_View_EditMenus::kNothingShown);
    owner->connectParameterPort(0, e.rig.door.getParamInfo(tune, false));
    field->timer();
    EXPECT_STREQ(field->getShownText(), "Osc: Osc Tune");

    pane->setLayerName(0, "front");
    pane->addLayer();
    pane->setLayerName(1, "back");
    pane->setLayer(0);
    field->setLayerTarget(pane, 1);
    EXPECT_STREQ(field->getShownText(), "back");
    field->mouseDown({310, 15}, 0);
    EXPECT_EQ(pane->getCurrentLayer(), 1);
    EXPECT_STREQ(field->getShownText(), "* back");
}

// The inspector: rows the script lacks are cloned 20 points apart, rows
// the selected control does not need are hidden, riders stack; a deleted
// control leaves no field pointing at it.
TEST(InspectorFields, TheInspectorFillsClonesAndHidesRows) {
    ZT_View_Pane* inspector = nullptr;
    ToolsEditor e([&](ZT_Test::TestViewMan& v, ZT_ViewControl* main) {
        auto pane = [&](const char* name, ZT_Rect b, ZT_ViewControl* parent) {
            auto* p = dynamic_cast<ZT_View_Pane*>(v.createControl("Pane", &b));
            p->setName(name);
            parent->addControl(p, ZT_ViewControl::kAllLayers, false);
            return p;
        };
        auto field = [&](const char* name, ZT_Rect b, ZT_ViewControl* parent) {
            ZT_ViewControl* f = v.createControl("EditMenus", &b);
            f->setName(name);
            parent->addControl(f, ZT_ViewControl::kAllLayers, false);
        };
        inspector = pane("*i*Inspector", {250, 0, 150, 300}, main);
        ZT_View_Pane* colours = pane("*i*ColoursRider", {250, 0, 150, 20}, inspector);
        field("*i*CtrlColour0", {300, 20, 90, 16},
              pane("*i*CtrlColours", {250, 20, 150, 20}, colours));
        ZT_View_Pane* props = pane("*i*CtrlRider", {250, 100, 150, 20}, inspector);
        field("*i*CtrlName", {300, 120, 90, 16}, pane("*i*CtrlProps", {250, 120, 150, 20}, props));
    });
    auto control = [&](const std::string& name) {
        return dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(e.vm->getRootControl(), name.c_str()));
    };
    ZT_ViewControl* owner = e.add("TestControl", {20, 20, 40, 30}, "Owner", false);
    owner->showInInspector();
    // Two colour slots: row 1 cloned below row 0.
    ASSERT_NE(control("*i*CtrlColour1"), nullptr);
    EXPECT_EQ(control("*i*CtrlColour1")->getBounds().y, 40.0f);
    EXPECT_EQ(control("*i*CtrlColour2"), nullptr);
    EXPECT_EQ(dynamic_cast<ZT_View_EditMenus*>(control("*i*CtrlColour1"))->getSlot(), 1);
    // Three properties after the name row.
    auto* name = dynamic_cast<ZT_View_EditMenus*>(control("*i*CtrlName"));
    EXPECT_STREQ(name->getShownText(), "Owner");
    auto* level = dynamic_cast<ZT_View_EditMenus*>(control("*i*CtrlProperty0"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getMode(), ZT_View_EditMenus::kModeProperty);
    ASSERT_NE(control("*i*CtrlProperty2"), nullptr);
    EXPECT_EQ(control("*i*CtrlProperty2")->getBounds().y, name->getBounds().y + 60);
    // Riders: 2 colour rows + title = 60 high; the properties' rider below
    // it, 4 rows + title; the inspector holds both.
    ZT_ViewControl* coloursRider = control("*i*ColoursRider");
    ZT_ViewControl* propsRider = control("*i*CtrlRider");
    EXPECT_EQ(coloursRider->getBounds().h, 60.0f);
    EXPECT_EQ(propsRider->getBounds().y, 62.0f);
    EXPECT_EQ(propsRider->getBounds().h, 100.0f);
    EXPECT_EQ(inspector->getBounds().h, 164.0f);

    // A control without properties (a field itself) hides their rows.
    ZT_ViewControl* plain = e.add("EditMenus", {100, 100, 80, 12}, "Plain", false);
    plain->showInInspector();
    EXPECT_FALSE(level->isVisible(false));
    EXPECT_EQ(level->getLayerMask(), 4u);
    EXPECT_EQ(propsRider->getBounds().h, 40.0f);

    // The owner deleted for good: its fields forget it.
    owner->showInInspector();
    owner->unlink();
    delete owner;
    EXPECT_EQ(level->getTarget(), nullptr);
    EXPECT_EQ(name->getTarget(), nullptr);
    level->timer();
    name->timer();
}

// The colour swatches beside the colour rows: each shows its slot of the
// inspected control (a missing one is cloned below the one before, the
// ones past the slots are hidden), and a colour chosen in a swatch goes to
// that control's slot as one undo step. An empty slot shows no colour and
// takes its choice for the control now shown, not for the one before.
TEST(InspectorFields, TheColourSwatchesShowAndSetTheControlsSlots) {
    ToolsEditor e([&](ZT_Test::TestViewMan& v, ZT_ViewControl* main) {
        auto add = [&](const char* type, const char* name, ZT_Rect b, ZT_ViewControl* parent) {
            ZT_ViewControl* c = v.createControl(type, &b);
            c->setName(name);
            parent->addControl(c, ZT_ViewControl::kAllLayers, false);
            return c;
        };
        ZT_ViewControl* inspector = add("Pane", "*i*Inspector", {250, 0, 150, 300}, main);
        ZT_ViewControl* rider = add("Pane", "*i*ColoursRider", {250, 0, 150, 20}, inspector);
        ZT_ViewControl* list = add("Pane", "*i*CtrlColours", {250, 20, 150, 20}, rider);
        add("EditMenus", "*i*CtrlColour0", {300, 22, 80, 16}, list);
        add("ColourView", "*i*Ctrl_Co1", {382, 22, 16, 16}, list);
    });
    ZT_Test::LogCapture log;  // after the editor: its home is the log's
    auto swatch = [&](int n) {
        return dynamic_cast<ZT_View_ColourView*>(ZT_ViewMan::findViewNode(
            e.vm->getRootControl(), ("*i*Ctrl_Co" + std::to_string(n)).c_str()));
    };
    auto* red = new ZT_Colour(e.vm, "swatch red", 0xFF0000FF);
    auto* blue = new ZT_Colour(e.vm, "swatch blue", 0x0000FFFF);
    e.vm->addColour(red);
    e.vm->addColour(blue);
    // Controls being edited: a colour set from the inspector is an undo step.
    ZT_ViewControl* owner = e.add("TestControl", {20, 20, 40, 30}, "Owner", true);
    ASSERT_EQ(owner->getNumColours(), 2);
    owner->setColour(red, 0);
    owner->setColour(nullptr, 1);
    owner->showInInspector();
    ASSERT_NE(swatch(1), nullptr);
    ASSERT_NE(swatch(2), nullptr) << "cloned for the second slot";
    EXPECT_EQ(swatch(3), nullptr);
    EXPECT_EQ(swatch(2)->getBounds().y, swatch(1)->getBounds().y + 20);
    EXPECT_EQ(swatch(1)->getEditedColour(), red);
    EXPECT_EQ(swatch(2)->getEditedColour(), nullptr);
    EXPECT_NE(log.text().find("UpdateInspector Colour on existing View"), std::string::npos);
    EXPECT_NE(log.text().find("creating clone!"), std::string::npos);

    // A plain click on the empty swatch opens its colour menu: blue goes to
    // the owner's slot 1, one undo step.
    e.choose("swatch blue", [&] { swatch(2)->mouseDown({390, 50}, 0); });
    e.vm->closeUndoGroup();
    EXPECT_EQ(owner->getColour(1), blue);
    EXPECT_EQ(swatch(2)->getEditedColour(), blue);
    e.vm->undo();
    EXPECT_EQ(owner->getColour(1), nullptr);

    // A field with more slots, the first empty: its first swatch shows no
    // colour (not the owner's red) and a choice in it goes to the field.
    ZT_ViewControl* field = e.add("EditMenus", {100, 100, 80, 12}, "Plain", true);
    const int32_t slots = field->getNumColours();
    ASSERT_GE(slots, 3);
    field->setColour(nullptr, 0);
    field->showInInspector();
    ASSERT_NE(swatch(slots), nullptr);
    EXPECT_EQ(swatch(slots + 1), nullptr);
    EXPECT_EQ(swatch(1)->getEditedColour(), nullptr);
    e.choose("swatch blue", [&] { swatch(1)->mouseDown({390, 30}, 0); });
    e.vm->closeUndoGroup();
    EXPECT_EQ(field->getColour(0), blue);
    EXPECT_EQ(owner->getColour(0), red);

    // The owner again: the swatches past its two slots are hidden.
    owner->showInInspector();
    EXPECT_TRUE(swatch(2)->isVisible(false));
    EXPECT_FALSE(swatch(3)->isVisible(false));
    EXPECT_EQ(swatch(3)->getLayerMask(), 4u);

    // The owner deleted for good: its swatches forget it, and a colour
    // chosen in one afterwards goes nowhere (the sanitizer watches).
    owner->unlink();
    delete owner;
    e.choose("swatch red", [&] { swatch(1)->mouseDown({390, 30}, ZT_Modifier::Control); });
    e.vm->closeUndoGroup();
    EXPECT_EQ(swatch(1)->getEditedColour(), red);
}
