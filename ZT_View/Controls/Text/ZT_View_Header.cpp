#include "ZT_View/Controls/Text/ZT_View_Header.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Controls/Text/ZT_TextEditing.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <cmath>

namespace {

const char kHeaderColours[][32] = {
    "Background", "Background disabled", "Text", "Text disabled", "Triangle", "Line"};
const char kHeaderGraphics[][32] = {"Background", "Background disabled", "Triangle enflated",
                                    "Triangle deflated"};
const char kHeaderTruncationNames[][32] = {"none", "left", ""};
const char kRenderStyleNames[][32] = {"none", "undeline", ""};
const char kTriangleNames[][32] = {"none", "left", "right", ""};

enum HeaderColour {
    kHeaderBackground = 0,
    kHeaderBackgroundDisabled,
    kHeaderText,
    kHeaderTextDisabled,
    kHeaderTriangle,
    kHeaderLine
};
enum HeaderGraphic {
    kHeaderGraphicBackground = 0,
    kHeaderGraphicBackgroundDisabled,
    kHeaderExpanded,
    kHeaderCollapsed
};

}  // namespace

struct ZT_View_Header::ScriptKeys {
    using H = ZT_View_Header;
    static constexpr ZT_ControlScriptKey<H> rows[] = {
        // The title a script gives is written back, or a saved script
        // would lose every header's title.
        {"labeltext", [](H& h, const char* v) { h.setTitle(v); },
         [](const H& h, std::string& v) {
             v = h.getTitle();
             return !v.empty();
         }},
        // A new header shortens at the front, and "none" is the
        // descriptor's default, which the base does not write: without
        // this line a header set to "none" would read back as "left".
        {"text truncation", nullptr,
         [](const H& h, std::string& v) {
             v = "none";
             return h.m_textTruncation == 0;
         }},
    };
};

ZT_ViewControl* ZT_View_Header::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* header = new ZT_View_Header(viewMan, bounds);
    header->setFactory(&ZT_View_Header::create);
    return header;
}

ZT_View_Header::ZT_View_Header(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 6, kHeaderColours, 4, kHeaderGraphics, false);
    if (getColour(kHeaderText) != nullptr && viewMan != nullptr)
        setColour(viewMan->getColour("black"), kHeaderText);
}

// --- Layout ---

void ZT_View_Header::updateHeight() {
    ZT_ViewControl* content = getFirstChildControl();
    if (collapsed || content == nullptr) {
        m_bounds.h = headerHeight;
        return;
    }
    ZT_Rect c = content->getBounds();
    const float top = m_bounds.y + headerHeight;
    if (c.x != m_bounds.x || c.w != m_bounds.w || c.y != top) {
        if (c.x != m_bounds.x || c.y != top)
            content->moveBy(false, false, m_bounds.x - c.x, top - c.y);
        c = content->getBounds();
        c.w = m_bounds.w;
        content->setBounds(c);
        if (dynamic_cast<ZT_Layout::Base*>(content) != nullptr) ZT_Layout::Base::markDirty(content);
    }
    m_bounds.h = headerHeight + c.h;
}

bool ZT_View_Header::layout(void* context, void* rect) {
    if (auto* layouter = dynamic_cast<ZT_Layout::ILayouter*>(getFirstChildControl()))
        layouter->layout(context, rect);
    updateHeight();
    return true;
}

void ZT_View_Header::layoutContent() {
    ZT_ViewControl* content = getFirstChildControl();
    if (content == nullptr) return;
    const ZT_Rect c = content->getBounds();
    const float dx = m_bounds.x - c.x, dy = m_bounds.y + headerHeight - c.y;
    // Moving redraws: only a real move, never from inside a paint that
    // changed nothing.
    if (dx != 0.0f || dy != 0.0f) content->moveBy(false, false, dx, dy);
    if (auto* layouter = dynamic_cast<ZT_Layout::ILayouter*>(content)) layouter->reposition();
}

// --- Title ---

void ZT_View_Header::setTitle(const std::string& title) {
    m_shortenedTitle.clear();
    m_title = title;
    redraw();
}

void ZT_View_Header::clearTitle() {
    m_shortenedTitle.clear();
    m_title.clear();
    redraw();
}

// --- Drawing ---

void ZT_View_Header::draw(ZT_Context* context) {
    updateHeight();
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    const bool active = isActive();
    ZT_Graphic* background = !active && getGraphic(kHeaderGraphicBackgroundDisabled) != nullptr
                                 ? getGraphic(kHeaderGraphicBackgroundDisabled)
                                 : getGraphic(kHeaderGraphicBackground);
    if (background != nullptr) background->paintSimple(context, &m_bounds, 1.0f);
    ZT_Colour* fill = !active && getColour(kHeaderBackgroundDisabled) != nullptr
                          ? getColour(kHeaderBackgroundDisabled)
                          : getColour(kHeaderBackground);
    if (fill != nullptr) {
        context->setColour(fill);
        context->fillRect(&m_bounds);
    }
    if (!active && getColour(kHeaderTextDisabled) != nullptr)
        context->setColour(getColour(kHeaderTextDisabled));
    else if (getColour(kHeaderText) != nullptr)
        context->setColour(getColour(kHeaderText));
    else
        context->setColourRGBA32(0x000000FF);

    if (ZT_ViewControl* content = getFirstChildControl()) {
        layoutContent();
        if (auto* flow = dynamic_cast<ZT_Layout::LineFlow*>(content))
            ZT_Layout::Base::markDirty(flow);
    }
    const float hh = headerHeight;
    const float x = trianglePosition == kTriangleLeft ? m_bounds.x + hh : m_bounds.x;
    const float w = trianglePosition == kTriangleRight ? m_bounds.w - hh : m_bounds.w;
    ZT_Rect clip = {x, m_bounds.y, w, 1.5f * hh};
    ZT_Rect textRect = {x, m_bounds.y + m_fontVOffset, w, hh};
    // Kept until the title changes: a later change of the width does not
    // shorten it again.
    if (m_textTruncation != 0 && m_shortenedTitle.empty())
        m_shortenedTitle = context->shortenTextFront(
            m_title.c_str(), std::trunc(w * context->getScaleFactor() * 0.9f));
    const std::string& text = m_shortenedTitle.empty() ? m_title : m_shortenedTitle;
    context->saveState();
    context->setClipRect(&clip);
    context->drawTextNative(text.c_str(), &textRect, m_fontAlignment, m_fontVAlignment);
    context->restoreState();

    if (trianglePosition == kTriangleLeft || trianglePosition == kTriangleRight) {
        ZT_Rect r = {trianglePosition == kTriangleRight ? m_bounds.x + m_bounds.w - hh : m_bounds.x,
                     m_bounds.y, hh, hh};
        if (ZT_Graphic* g = getGraphic(collapsed ? kHeaderCollapsed : kHeaderExpanded))
            g->paintSimple(context, &r, 1.0f);
    }
    if (ZT_Colour* line = getColour(kHeaderLine)) {
        vec2 from = {m_bounds.x, m_bounds.y + hh - 3.0f};
        vec2 to = {m_bounds.x + m_bounds.w, m_bounds.y + hh - 3.0f};
        context->setColour(line);
        context->drawLine(&from, &to, 1.0f);
    }
}

// --- Input ---

bool ZT_View_Header::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0 && mouseDownInterceptor) {
        bool result = false;
        if (mouseDownInterceptor(this, point, modifiers, &result)) return result;
    }
    const float hh = headerHeight;
    const ZT_Rect& b = m_bounds;
    bool hit = false;
    if (trianglePosition == kTriangleRight)
        hit = b.x + b.w - hh <= point.x && point.x <= b.x + b.w;
    else if (trianglePosition == kTriangleLeft)
        hit = b.x <= point.x && point.x <= b.x + hh;
    hit = hit && b.y <= point.y && point.y <= b.y + hh;
    if (!hit) return false;
    collapsed = !collapsed;
    auto* container = dynamic_cast<ZT_Layout::Base*>(getParentControl());
    if (container != nullptr) ZT_Layout::Base::markDirty(container);
    if (collapseListener) collapseListener(this);
    redraw();
    if (container != nullptr) {
        ZT_Layout::Base::markDirty(container);
        container->redraw();
    }
    return false;
}

bool ZT_View_Header::keyDown(int32_t character, uint32_t modifiers) {
    return ZT_TextEditing::fontSizeKey(*this, character);
}

bool ZT_View_Header::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    ZT_ControlMenus::addAlignItems(m_viewMan, m_fontAlignment);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Header::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    if (ZT_ControlMenus::alignCommand(value, item, &m_fontAlignment)) return true;
    return ZT_FontControl::menuCommand(point, value, index, item);
}

// --- Script ---

int ZT_View_Header::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    list[n++] = ZT_PropertyDescriptor::makeInteger("text truncation", &m_textTruncation, 0, 1, 0, 1,
                                                   kHeaderTruncationNames);
    list[n++] = ZT_PropertyDescriptor::makeInteger("render style", &m_renderStyle, 0, 1, 0, 1,
                                                   kRenderStyleNames);
    list[n++] = ZT_PropertyDescriptor::makeInteger("triangle position", &trianglePosition, 0, 2, 0,
                                                   1, kTriangleNames);
    return appendProperties(list, n);
}

void ZT_View_Header::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
    ZT_ControlScriptKeys::readOlderTextKey(*this, name, value);
}

void ZT_View_Header::outputControl(FILE* file) {
    ZT_FontControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Header::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
}
