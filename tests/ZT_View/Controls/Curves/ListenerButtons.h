// A row of "Button On-Off" controls, 16 x 8 points every 20 points along
// y = 150, each watched by one listener port of a control under test (the
// shape buttons of a segment envelope, the row buttons of a segment
// selector); which of them are lit, as a string of 0 and 1.
#pragma once

#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <string>
#include <vector>

namespace ZT_ControlsTest {

struct ListenerButtons {
    std::vector<ZT_View_Button*> buttons;
    ListenerButtons(ControlsEditor& e, ZT_ViewControl& watcher, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            auto* b = ControlsEditor::make<ZT_View_Button>(
                *e.vm, e.vm->getRootControl(), "Button On-Off", {float(20 * i), 150, 16, 8});
            b->setEditFlags(0);
            watcher.setListener(i, b->findPort("Button Value"));
            buttons.push_back(b);
        }
    }
    // The middle of button i.
    static vec2 at(int32_t i) { return {float(20 * i + 4), 154}; }
    std::string lit() const {
        std::string s;
        for (const ZT_View_Button* b : buttons) s += b->getButtonValue() != 0.0f ? '1' : '0';
        return s;
    }
};

}  // namespace ZT_ControlsTest
