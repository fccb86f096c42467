// A modulation assigner as the modulation views will be, for the
// controls' tests: a control holding a client table that broadcasts
// message 29 (show the modulation of a target's depth parameter, or end
// the display with -1 and no data).
#pragma once

#include "ZT_View/Controls/Modulation/ZT_View_ModClientTable.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"

namespace ZT_ControlsTest {

class ControlsTestAssigner final : public ZT_ViewControl, public ZT_View_ModClientTable {
public:
    explicit ControlsTestAssigner(ZT_ViewMan* viewMan) : ZT_ViewControl(viewMan, nullptr) {
        nameAfterType("TestAssigner");
    }
    const char* getTypeName() const override { return "TestAssigner"; }
    ZT_Colour* getModColour() const override { return nullptr; }
    ZT_Colour* getBeamHighlight() const override { return nullptr; }
    bool isShowMatrixOn() const override { return true; }
    ZT_ViewMan* getAssignerViewMan() const override { return m_viewMan; }
    void show(int32_t target, ZT_parameter* depth) {
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowModulation, target, depth);
    }
};

}  // namespace ZT_ControlsTest
