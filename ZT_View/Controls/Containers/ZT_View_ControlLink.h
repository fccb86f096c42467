// ZT_View_ControlLink ("ControlLink"): a control laid over two others
// (knobs, rotary switches or sliders) that hands every mouse action on to
// both, so one gesture moves two parameters. The first control can move
// the other way (mirrored drags: Command XOR "switchProportionalCtrl"; the
// wheel turns it backwards with "switchProportionalCtrl"), and a right
// click can be passed on ("forwardRightClick") instead of opening the
// link's parameter menu. On the modulation handle of a linked control
// that shows a modulation, only that control takes the gesture. For the
// parameter menu and MIDI learn the link stands for both controls.
//
// The active-state graphic shows while a press lasts and for 3 timer
// ticks after the last press, drag or wheel step: the pressed mark ends
// with the release, the countdown keeps the graphic a moment longer.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <vector>

class ZT_View_ControlLink : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "ControlLink";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_ControlLink(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // The deepest visible control under the link's centre, the link left
    // out.
    virtual ZT_ViewControl* getControlBeneath();

    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void setParameterValue(int32_t, void*) override {}
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void addParameterMenuItems(int32_t subMenu) override;
    void addMidiLearnMenu(int32_t subMenu) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return m_midiLearnable; }
    void getLearnableParameters(std::vector<ZT_parameter*>& parameters) override;
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    void setLinkedControl(int32_t which, ZT_ViewControl* control);
    ZT_ViewControl* getLinkedControl(int32_t which) const { return which == 0 ? m_link1 : m_link2; }
    bool isPressed() const { return m_pressed; }
    int32_t getCountdown() const { return m_countdown; }
    bool skips(int32_t which) const { return which == 0 ? m_skip1 : m_skip2; }
    bool showsActiveState() const { return m_pressed || m_countdown > 0; }

protected:
    ZT_ViewControl* filterHit(ZT_ViewControl* hit) override;

private:
    void hitModHandles(const vec2& point);
    // The port-0 parameters of the linked knobs and sliders, ordered by
    // long name.
    int32_t collectMenuParameters(ZT_parameter** out);

    ZT_ViewControl* m_link1 = nullptr;
    ZT_ViewControl* m_link2 = nullptr;
    vec2 m_pressPointLink = {0, 0};
    vec2 m_currentPoint = {0, 0};
    bool m_pressed = false;
    int32_t m_countdown = 0;
    bool m_mirror = false;
    bool m_skip1 = false;
    bool m_skip2 = false;
    bool m_hitBypass = false;
    bool m_midiLearnable = true;
    bool m_switchProportional = false;
    bool m_forwardRightClick = false;
    int32_t m_subMenus[2] = {-1, -1};
};
