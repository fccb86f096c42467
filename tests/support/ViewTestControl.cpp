/*
 * Gives view manager tests a control that paints simple shapes and leaves a trace of the calls it
 * gets. Controls come from create, whether through the registered row or through make, and the
 * constructor declares the slots that the other methods address by index. Painting, dragging and
 * the wheel meet at port 0: the last two change its parameter, and draw sizes the disc by it. Most
 * other overrides bump a counter or store an argument, and some then pass the call on to the base
 * class.
 */
#include "tests/support/ViewTestControl.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ZT_Test {

namespace {

// The number in each descriptor is the length of its type array, so the two have to change
// together.
const int32_t kValueTypes[] = {k_integer, k_float, k_xyAxis, k_meter};
const ZT_PortDescriptor kPorts[] = {{0, "Value", 4, kValueTypes}};
const int32_t kFollowTypes[] = {k_float};
const ZT_PortDescriptor kListeners[] = {{0, "Follow", 1, kFollowTypes}};
const char kColourSlots[][32] = {"Fill", "Frame"};
const char kGraphicSlots[][32] = {"Picture"};
// The position is the mode's value: 0 is "plain" and 1 is "ring", which draw tests for.
const char kModeNames[][32] = {"plain", "ring", ""};

}  // namespace

void TestControl::registerType(ZT_ViewMan& viewMan) {
    ZT_ControlTypeInfo row = {};
    std::snprintf(row.name, sizeof row.name, "%s", kTypeName);
    row.defaultWidth = 40;
    row.defaultHeight = 30;
    row.factory = &TestControl::create;
    row.objectSize = static_cast<int32_t>(sizeof(TestControl));
    ZT_View_ControlsRegistrar* registrar = viewMan.getRegistrar();
    // Looking the name up first lets a test register the type again on the same view manager
    // without adding a second row.
    if (registrar != nullptr && registrar->findEntry(kTypeName) == nullptr)
        registrar->registerControlType(row);
}

ZT_ViewControl* TestControl::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* control = new TestControl(viewMan, bounds);
    char name[48];
    std::snprintf(name, sizeof name, "%s %d", kTypeName, control->getInstanceNumber());
    control->setName(name);
    control->setFactory(&TestControl::create);
    return control;
}

TestControl* TestControl::make(ZT_ViewMan& viewMan, const ZT_Rect& bounds, bool container,
                               bool wantsTimer) {
    // The cast holds because create builds nothing but a TestControl.
    auto* control = static_cast<TestControl*>(create(&viewMan, &bounds));
    control->setContainer(container);
    control->setTimerEnabled(wantsTimer);
    return control;
}

TestControl::TestControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    // The order in these arrays fixes the indexes used below: colour 0 is "Fill", colour 1 is
    // "Frame", graphic 0 is "Picture".
    declareSlots(0, 1, kPorts, 1, kListeners, 2, kColourSlots, 1, kGraphicSlots, false);
}

void TestControl::draw(ZT_Context* context) {
    ++draws;
    ZT_Rect r = m_bounds;
    if (ZT_Colour* fill = getColour(0))
        context->setColour(fill);
    else
        context->setColourRGBA32(fillRgba);
    context->fillRect(&r);
    // With no parameter on the port, the "Level" property drives the disc instead.
    const float value = m_ports[0].parameter != nullptr ? m_ports[0].cachedValue : level;
    vec2 centre = {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    // The clamp keeps the disc visible at 0 and inside the bounds above 1. At 40 x 30, a value of
    // 1 or more gives a radius of 30 * 0.45 = 13.5, and 0 gives 0.675.
    const float radius = std::min(r.w, r.h) * 0.45f * std::clamp(value, 0.05f, 1.0f);
    context->setColourRGBA32(0xF0E0C0C0);
    if (mode == 1)
        context->strokeCircle(&centre, radius, 1.5f);
    else
        context->fillCircle(&centre, radius);
    if (ZT_Colour* frame = getColour(1)) {
        context->setColour(frame);
        // Moved in by one on each side, so a 40 x 30 control gets a 38 x 28 frame.
        ZT_Rect inner = {r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f};
        context->strokeRect(&inner, 1.0f);
    }
    if (ZT_Graphic* picture = getGraphic(0)) picture->paintSimple(context, &r, 0.0f);
}

void TestControl::timer() {
    ++timers;
    if (onTimer) onTimer(*this);
}

void TestControl::endWheelEdit() {
    ++wheelEnds;
    ZT_ViewControl::endWheelEdit();
}

bool TestControl::mouseDown(const vec2& point, uint32_t modifiers) {
    // Stored even when the press is not tracked; mouseDrag measures from it.
    m_valueAtPress = getValue(0);
    return dragsValue;
}

void TestControl::mouseDrag(const vec2& point, uint32_t modifiers) {
    // Worked out from the press and not from the last step, so steps do not add up. Pressed at y
    // 20 with value 0.5 and dragStep 0.1, a pointer at y 17 gives 0.5 + 3 * 0.1 = 0.8.
    float value = m_valueAtPress - (point.y - m_pressPoint.y) * dragStep;
    changeParameterValue(0, &value);
}

void TestControl::mouseWheel(float delta, uint32_t modifiers) {
    ++wheelSteps;
    // Without a parameter there is nothing to change, so the base class gets the step; it has been
    // counted by then.
    if (getPort(0) == nullptr || getPort(0)->parameter == nullptr) {
        ZT_ViewControl::mouseWheel(delta, modifiers);
        return;
    }
    float value = getValue(0) + delta * wheelStep;
    changeParameterValue(0, &value);
}

bool TestControl::mouseEnter(const vec2&, const vec2&) {
    ++mouseEnters;
    return wantsHover;
}

void TestControl::listenerValueChanged(int32_t i, void* value) {
    lastListener = i;
    // Reads a float, the one type the "Follow" listener declares; null is recorded as 0.
    lastListenerValue = value != nullptr ? *static_cast<const float*>(value) : 0.0f;
}

void TestControl::paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) {
    ++topLayerPaints;
    context->setColourRGBA32(0xFF000080);
    ZT_Rect r = m_bounds;
    context->fillRect(&r);
}

void TestControl::topLayerListChanged(ZT_ViewControl**, void**, bool inserted, bool) {
    lastInserted = inserted;
}

void TestControl::outputControl(FILE* file) {
    ++outputs;
    ZT_ViewControl::outputControl(file);
}

bool TestControl::menuCommand(const vec2&, int32_t, int32_t index, ZT_MenuItem*) {
    // Stored before the answer, so a refused index (0 or below) can be seen too.
    lastMenuIndex = index;
    return index > 0;
}

// The caller's list needs room for three descriptors. They are given the addresses of this
// control's own fields, so they must not be used after it is gone.
int TestControl::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("Level", &level, 0.0f, 1.0f, 0.5f, 0.01f);
    list[1] = ZT_PropertyDescriptor::makeInteger("Mode", &mode, 0.0f, 1.0f, 0.0f, 1.0f, kModeNames);
    list[2] = ZT_PropertyDescriptor::makeText("Caption", caption, sizeof caption);
    return 3;
}

void TestControl::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_TextInputEnded) lastTextInputEnd = argument;
    if (id == ZT_ViewMessage_ScriptCommand) ++scriptCommands;
    if (id == ZT_ViewMessage_InterCom) ++interComBroadcasts;
    // Every message goes on to the base class, including the ones noted above.
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

}  // namespace ZT_Test
