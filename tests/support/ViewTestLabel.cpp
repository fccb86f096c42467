/*
 * Supplies a control that draws one line of text, and two ways to make it available. registerType
 * adds a row under the type's own name to one view manager's registrar, while ScopedLabelType
 * offers the same factory under the name "Label" for as long as the object lives.
 */
#include "tests/support/ViewTestLabel.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"

#include <cstdio>

namespace ZT_Test {

namespace {

const char kLabelColourSlots[][32] = {"Text"};

}  // namespace

void TestLabel::registerType(ZT_ViewMan& viewMan) {
    ZT_ControlTypeInfo row = {};
    std::snprintf(row.name, sizeof row.name, "%s", kTypeName);
    row.defaultWidth = 64;
    row.defaultHeight = 12;
    row.factory = &TestLabel::create;
    row.objectSize = static_cast<int32_t>(sizeof(TestLabel));
    ZT_View_ControlsRegistrar* registrar = viewMan.getRegistrar();
    // A name already present is left as it is, so repeated calls do no harm.
    if (registrar != nullptr && registrar->findEntry(kTypeName) == nullptr)
        registrar->registerControlType(row);
}

ZT_ViewControl* TestLabel::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* label = new TestLabel(viewMan, bounds);
    char name[48];
    std::snprintf(name, sizeof name, "%s %d", kTypeName, label->getInstanceNumber());
    label->setName(name);
    label->setFactory(&TestLabel::create);
    return label;
}

TestLabel::TestLabel(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : ZT_FontControl(viewMan, bounds) {
    declareSlots(0, 0, nullptr, 0, nullptr, 1, kLabelColourSlots, 0, nullptr, false);
}

void TestLabel::draw(ZT_Context* context) {
    // An empty "Text" slot falls back to white.
    if (ZT_Colour* colour = getColour(0))
        context->setColour(colour);
    else
        context->setColourRGBA32(0xFFFFFFFF);
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    // The offset goes into a copy: with bounds at y 10 and an offset of 2, each draw lands at 12
    // instead of creeping down.
    ZT_Rect r = m_bounds;
    r.y += m_fontVOffset;
    context->drawText(text.c_str(), &r, m_fontAlignment, m_fontVAlignment);
}

ScopedLabelType::ScopedLabelType() {
    ZT_View_ControlsRegistrar::provideFactory("Label", &TestLabel::create,
                                              static_cast<int32_t>(sizeof(TestLabel)));
}

ScopedLabelType::~ScopedLabelType() {
    // Hands in null, not whatever was provided before, so two of these scopes should not overlap.
    ZT_View_ControlsRegistrar::provideFactory("Label", nullptr, 0);
}

}  // namespace ZT_Test
