#include "ZT_View/Controls/GuiEditor/ZT_CompositeView.h"

#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"
#include "ZT_View/Controls/Sliders/ZT_View_Slider.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "Platform/ZT_EditorKeys.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>

namespace {

const int32_t kCompositeListenerTypes[] = {k_integer, k_float, k_xyAxis};
const ZT_PortDescriptor kCompositeListeners[ZT_CompositeView::kNumListeners] = {
    {0, "Prev Graphic", 3, kCompositeListenerTypes},
    {1, "Next Graphic", 3, kCompositeListenerTypes},
    {2, "Background", 3, kCompositeListenerTypes},
    {3, "Value", 3, kCompositeListenerTypes},
    {4, "Exposure", 3, kCompositeListenerTypes},
    {5, "Offset", 3, kCompositeListenerTypes},
    {6, "Gamma", 3, kCompositeListenerTypes},
    {7, "Hue", 3, kCompositeListenerTypes},
    {8, "Saturation", 3, kCompositeListenerTypes},
    {9, "Brightness", 3, kCompositeListenerTypes},
};
const char kCompositeColours[3][32] = {"CompositeViewBackground", "Text", "Highlight"};
const char kCompositeGraphics[2][32] = {"Alpha", "Shape"};

// The sliders' set-up for the six adjustments, in listener order.
struct AdjustmentRange {
    float minimum, maximum, defaultValue, step;
};
constexpr AdjustmentRange kAdjustmentRanges[ZT_Graphic::kNumAdjustments] = {
    {-12, 12, 0, 0.01f}, {-50, 50, 0, 1},   {-2, 2, 0, 0.01f},
    {0, 360, 0, 1},      {-100, 100, 0, 1}, {-100, 100, 0, 1},
};

// The adjustments copied by "Copy Adjustments" in any composite view.
struct CopiedAdjustments {
    float values[ZT_Graphic::kNumAdjustments] = {};
    bool copied = false;
};
CopiedAdjustments g_copiedAdjustments;

}  // namespace

ZT_ViewControl* ZT_CompositeView::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_CompositeView(viewMan, bounds);
    view->setFactory(&ZT_CompositeView::create);
    return view;
}

ZT_CompositeView::ZT_CompositeView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, kNumListeners, kCompositeListeners, 3, kCompositeColours, 2,
                 kCompositeGraphics, true);
}

ZT_Rect ZT_CompositeView::fittedRect(float gw, float gh) const {
    const float bw = m_bounds.w, bh = m_bounds.h;
    if (gw > bw) {
        gh = gh * bw / gw;
        gw = bw;
    }
    if (gh > bh) {
        gw = gw * bh / gh;
        gh = bh;
    }
    const float w = std::floor(gw + 0.5f), h = std::floor(gh + 0.5f);
    return {std::floor((bw - w) * 0.5f + m_bounds.x + 0.5f),
            std::floor((bh - h) * 0.5f + m_bounds.y + 0.5f), w, h};
}

void ZT_CompositeView::showGraphic(ZT_Graphic* graphic) {
    m_shown = graphic;
    refreshAdjustmentControls();
    if (m_shown != nullptr) setLabelText(m_shown->getName());
    redraw();
}

void ZT_CompositeView::showNext() {
    ZT_Graphic* next = m_shown != nullptr ? m_shown->getNextGraphic() : nullptr;
    if (next == nullptr && m_viewMan != nullptr) next = m_viewMan->getGraphicsList();
    showGraphic(next);
}

void ZT_CompositeView::showPrevious() {
    ZT_Graphic* previous =
        m_shown != nullptr ? dynamic_cast<ZT_Graphic*>(m_shown->getPrevSibling()) : nullptr;
    if (previous == nullptr && m_viewMan != nullptr) {
        previous = m_viewMan->getGraphicsList();
        while (previous != nullptr && previous->getNextGraphic() != nullptr)
            previous = previous->getNextGraphic();
    }
    showGraphic(previous);
}

void ZT_CompositeView::refreshAdjustmentControls() {
    for (int32_t a = 0; a < ZT_Graphic::kNumAdjustments; ++a) {
        ZT_ViewControl_PortInstance* source = getListener(kFirstAdjustment + a);
        if (source == nullptr || source->owner == nullptr || source->descriptor == nullptr)
            continue;
        const AdjustmentRange& row = kAdjustmentRanges[a];
        if (auto* slider = dynamic_cast<ZT_View_Slider*>(source->owner))
            slider->setRange(row.minimum, row.maximum, row.defaultValue);
        float shown = m_shown != nullptr ? m_shown->getAdjustment(a) : row.defaultValue;
        source->owner->setParameterValue(source->descriptor->portId, &shown);
    }
}

void ZT_CompositeView::listenerValueChanged(int32_t i, void* value) {
    const float v = value != nullptr ? *static_cast<const float*>(value) : 0.0f;
    ZT_STD::printv("ZT_CompositeView::listenerValueChanged %d %f", i, static_cast<double>(v));
    if (i < 0 || i >= kNumListeners) return;
    switch (i) {
        case kPrevGraphic:
            if (v != 0.0f) {
                ZT_STD::printv("PREVIOUS Graphic");
                showPrevious();
            }
            return;
        case kNextGraphic:
            if (v != 0.0f) {
                ZT_STD::printv("NEXT Graphic");
                showNext();
            }
            return;
        case kBackground:
            m_background = v;
            break;
        case kFrameValue:
            m_frame = v;
            break;
        default:
            if (m_shown == nullptr) return;
            m_shown->setAdjustment(i - kFirstAdjustment, v);
            m_shown->reload(false);
            break;
    }
    redraw();
}

void ZT_CompositeView::mouseDoubleClick(const vec2&, uint32_t) {
    showNext();
}

bool ZT_CompositeView::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) == 0) {
        showNext();
        return false;
    }
    if (m_viewMan == nullptr) return false;
    m_viewMan->beginMenu(this, &point, 0);
    if (m_shown != nullptr) {
        const bool adjusted = m_shown->hasAdjustments();
        const uint32_t ifAdjusted = adjusted ? 0u : uint32_t{ZT_MenuItem::kDisabled};
        auto item = [this](const char* text, int32_t argument, uint32_t flags) {
            m_viewMan->addMenuItem(0, (argument << 16) | ZT_MenuCommand::Action, text, nullptr,
                                   flags, nullptr);
        };
        item("Copy Graphic", kCopyGraphic, 0);
        item("Edit Copied", kEditCopied, 0);
        item("Copy Adjustments", kCopyAdjustments, ifAdjusted);
        item("Paste Adjustments", kPasteAdjustments,
             g_copiedAdjustments.copied ? 0u : uint32_t{ZT_MenuItem::kDisabled});
        item("Reset Adjustments", kResetAdjustments, ifAdjusted);
        m_viewMan->addMenuItem(0, 0, "", nullptr, ZT_MenuItem::kSeparator, nullptr);
    }
    m_viewMan->addGraphicsMenu(0, ZT_EditCommand::SetGraphic);
    m_viewMan->showPopupMenu(0, 0);
    return false;
}

bool ZT_CompositeView::keyDown(int32_t character, uint32_t) {
    if (character == ZT_Key::Left) {
        showPrevious();
        return true;
    }
    if (character == ZT_Key::Right) {
        showNext();
        return true;
    }
    return false;
}

bool ZT_CompositeView::menuCommand(const vec2& point, int32_t value, int32_t index,
                                   ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (value == ZT_MenuValue::GuiEdit && command == ZT_MenuCommand::Action) return true;
    if (value != 0) return ZT_ViewControl::menuCommand(point, value, index, item);
    if (command == ZT_EditCommand::SetGraphic) {
        ZT_Graphic* chosen =
            item->icon != nullptr ? item->icon : static_cast<ZT_Graphic*>(item->data);
        ZT_STD::printv("setting EditGraphic: %s", chosen != nullptr ? chosen->getName() : "");
        showGraphic(chosen);
        return true;
    }
    if (command != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    switch (argument) {
        case kCopyAdjustments:
            if (m_shown == nullptr) break;
            for (int32_t a = 0; a < ZT_Graphic::kNumAdjustments; ++a)
                g_copiedAdjustments.values[a] = m_shown->getAdjustment(a);
            g_copiedAdjustments.copied = true;
            break;
        case kPasteAdjustments:
        case kResetAdjustments:
            if (m_shown == nullptr ||
                (argument == kPasteAdjustments && !g_copiedAdjustments.copied))
                break;
            for (int32_t a = 0; a < ZT_Graphic::kNumAdjustments; ++a)
                m_shown->setAdjustment(
                    a, argument == kPasteAdjustments ? g_copiedAdjustments.values[a] : 0.0f);
            m_shown->reload(false);
            refreshAdjustmentControls();
            redraw();
            break;
        case kCopyGraphic:
            if (m_viewMan != nullptr) m_viewMan->setCopiedGraphic(m_shown);
            break;
        case kEditCopied:
            if (m_viewMan != nullptr && m_viewMan->getCopiedGraphic() != nullptr)
                showGraphic(m_viewMan->getCopiedGraphic());
            break;
        default:
            break;
    }
    return true;
}

void ZT_CompositeView::draw(ZT_Context* context) {
    context->setColourRGBA(m_background, m_background, m_background, 1.0f);
    ZT_Rect back = m_bounds;
    context->fillRect(&back);
    if (m_shown == nullptr) return;
    ZT_Rect target = fittedRect(m_shown->getWidth(), m_shown->getHeight());
    m_shown->paintSimple(context, &target, m_frame);
}
