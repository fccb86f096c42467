// The editor tests' own control type, "TestControl": a control with one
// value port, one listener port, two colour slots, one graphic slot and
// three properties, that paints a few anti-aliased shapes and records what
// the view manager does to it. Tests build trees of it under a view
// manager (see registerType).
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZT_ViewMan;

namespace ZT_Test {

class TestControl : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "TestControl";
    // Registry row: 40 x 30, no caption.
    static void registerType(ZT_ViewMan& viewMan);
    // The registry's factory: named "TestControl %d".
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    // Made through create, then made a container and/or a timer client.
    static TestControl* make(ZT_ViewMan& viewMan, const ZT_Rect& bounds, bool container = false,
                             bool wantsTimer = false);

    TestControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }
    void setContainer(bool container) { m_container = container; }

    // A rectangle in the "Fill" colour (or fillRgba), a disc whose radius
    // follows the port's value and a frame in the "Frame" colour; the
    // "Picture" graphic on top when there is one.
    void draw(ZT_Context* context) override;
    void timer() override;
    void endWheelEdit() override;
    void listenerValueChanged(int32_t i, void* value) override;
    bool isKeyReceiver() override { return keyReceiver; }
    bool coversRect(const ZT_Rect* rect) override { return covers; }
    void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) override;
    void topLayerListChanged(ZT_ViewControl** controls, void** data, bool inserted,
                             bool notify) override;
    void outputControl(FILE* file) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    // "Level" (float 0..1, step 0.01), "Mode" (integer with the names
    // "plain" and "ring"), "Caption" (text).
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void handleTextCommand(const char* name) override { lastTextCommand = name; }
    // With dragsValue a press tracks, and each drag step sets port 0 to
    // the value at the press minus dragStep per point moved down.
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { ++mouseUps; }
    // Each wheel step adds wheelStep times the step to port 0.
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseOver(const vec2& previous, const vec2& point) override { ++mouseOvers; }
    void mouseExit() override { ++mouseExits; }
    void receiveCom(const char* subject, const char* body) override {
        lastComSubject = subject != nullptr ? subject : "";
        lastComBody = body != nullptr ? body : "";
    }
    const std::vector<ZT_ValueString>* getValueStrings(int32_t n) override {
        return valueNames.empty() ? nullptr : &valueNames;
    }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    uint32_t fillRgba = 0x3366CCFF;
    bool keyReceiver = false;
    bool covers = false;
    float level = 0.5f;
    int32_t mode = 0;
    char caption[32] = {};
    std::function<void(TestControl&)> onTimer;
    bool dragsValue = false;
    float dragStep = 1.0f;
    float wheelStep = 1.0f;
    bool wantsHover = false;
    std::vector<ZT_ValueString> valueNames;
    int32_t mouseUps = 0, mouseEnters = 0, mouseOvers = 0, mouseExits = 0, wheelSteps = 0;

    int32_t draws = 0, timers = 0, wheelEnds = 0, topLayerPaints = 0, outputs = 0;
    int32_t lastListener = -1;
    float lastListenerValue = 0.0f;
    bool lastInserted = false;
    int32_t lastMenuIndex = -1;
    int32_t lastTextInputEnd = -1;  // the argument of message 67
    int32_t scriptCommands = 0;     // messages 189 (script lines beginning with ".")
    std::string lastTextCommand;
    std::string lastComSubject, lastComBody;
    int32_t interComBroadcasts = 0;  // messages 8

private:
    float m_valueAtPress = 0.0f;
};

}  // namespace ZT_Test
