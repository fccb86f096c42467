// The runtime menus (Control-click) of the knob, the rotary switch and the
// radius dial carry the parameter items (lock, MIDI learn, the wheel
// raster) and, for the knob and the dial, "assign to" the meta parameters,
// as the slider, the display, the button and the radio group do; the
// items reach the parameter through the control.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Knobs/ZT_View_KnobInt.h"
#include "ZT_View/Controls/Knobs/ZT_View_RadiusDial.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <algorithm>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

bool menuHas(const std::vector<std::string>& shown, const std::string& title) {
    return std::find(shown.begin(), shown.end(), title) != shown.end();
}

}  // namespace

TEST(ParameterMenus, KnobSwitchAndDialOfferTheParameterItemsAndAssignTo) {
    const struct {
        const char* type;
        bool nameMenu;  // the knob's port 1 bound: its value names come first
        bool assign;    // "assign to" (the rotary switch's Part has none)
        const char* first;
    } rows[] = {
        {"Knob", false, true, "Lock"},
        {"Knob", true, true, "none"},
        {"Rotary Switch", false, false, "v0"},
        {"RadiusDial", false, true, "Lock"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.nameMenu ? " with a name menu" : ""));
        ControlsEditor e;
        const bool integer = std::string(row.type) == "Rotary Switch";
        const int32_t value = e.door().addParameter("Mod", "Cut", integer ? k_integer : k_float, 0,
                                                    integer ? 2 : 100, 1, ZT_ParamFlag_Modulatable);
        if (integer) e.door().setValueNames(value, {"v0", "v1", "v2"});
        const int32_t second = e.door().addParameter("Mod", "Res", k_float, 0, 100, 1);
        const int32_t names = e.door().addParameter("Mod", "Mode", k_integer, 0, 2, 1);
        e.door().setValueNames(names, {"none", "Saw", "Sqr"});
        // One meta parameter with one target slot.
        e.door().addParameter("Meta", "Macro", k_xyAxis, 0, 1, 0);
        const int32_t slot = e.door().addParameter("PCore", "MT11", k_integer, -1, 65535, -1);
        ZT_ViewControl* control = nullptr;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            control = ControlsEditor::make<ZT_ViewControl>(v, root, row.type, {20, 20, 48, 48});
            control->connectParameterPort(0, e.parameter(value));
            if (std::string(row.type) == "RadiusDial")
                control->connectParameterPort(1, e.parameter(second));
            if (row.nameMenu) control->connectParameterPort(1, e.parameter(names));
        });
        ASSERT_NE(control, nullptr);

        e.vm->answerMenuWith("Lock");
        e.press({44, 44}, ZT_Modifier::Control);
        ASSERT_FALSE(e.vm->getShownMenus().empty());
        const std::vector<std::string> shown = e.vm->getShownMenus().back();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), row.first);
        for (const char* item : {"Lock", "MidiLearn", "MidiUnLearn", "MouseWheel is rastered"})
            EXPECT_TRUE(menuHas(shown, item)) << item << " in " << ::testing::PrintToString(shown);
        EXPECT_EQ(menuHas(shown, "assign to"), row.assign) << ::testing::PrintToString(shown);
        EXPECT_EQ(menuHas(shown, "Meta Macro"), row.assign);
        EXPECT_NE(e.parameter(value)->flags & ZT_ParamFlag_Locked, 0u) << "the choice was made";

        if (row.assign) {
            e.vm->answerMenuWith("Meta Macro");
            e.press({44, 44}, ZT_Modifier::Control);
            EXPECT_FLOAT_EQ(e.door().value(slot), float(e.parameter(value)->ParamID))
                << "the meta parameter's first target is the control's parameter";
        }
    }
}
