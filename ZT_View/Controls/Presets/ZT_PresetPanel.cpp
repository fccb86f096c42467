/*
 * Keeps a tall stack of collapsible headers scrolled, clipped and laid out inside a panel. Content
 * is built with makeMainStack and makeHeader, and a header that is toggled comes back through
 * headersToggled to applyHeaderStates. Mouse handlers change only m_scrollBar.position and let
 * placeStack move the stack. The rest waits for paintTree, whose updateScrollRange refreshes the
 * geometry, lays out a dirty stack, limits the position to the new height and places the stack
 * before anything is drawn. The rule throughout is that the stack's top equals m_contentRect.y
 * minus the scroll position.
 */
#include "ZT_View/Controls/Presets/ZT_PresetPanel.h"

#include <string>

#include "ZT_Files/ZT_UserDataMixIn.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"

#include <algorithm>
#include <cmath>

namespace {

// The index is the property's value, 0 for left to 2 for right, the range given in
// getPropertyList. Reordering the names would change what a stored number means.
const char kPresetPanelAlignNames[][32] = {"left", "center", "right", ""};
const char kPresetPanelTriangleNames[][32] = {"none", "left", "right", ""};

// True when `c` lies below `tree` (not `tree` itself).
bool presetPanelHolds(const ZT_ViewControl* tree, const ZT_ViewControl* c) {
    // The walk starts at the parent, so a control does not hold itself, and a null `c` gives
    // false.
    for (const ZT_ViewControl* p = c != nullptr ? c->getParentControl() : nullptr; p != nullptr;
         p = p->getParentControl())
        if (p == tree) return true;
    return false;
}

bool presetPanelRectsMeet(const ZT_Rect& a, const ZT_Rect& b) {
    // The comparisons are strict, so rectangles that only share an edge do not meet: with a from x
    // 0 to 10 and b starting at x 10, 10 < 10 fails.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

ZT_PresetPanel::ZT_PresetPanel(ZT_ViewMan* viewMan, const ZT_Rect* bounds, const Slots& slots)
    : ZT_ViewControl(viewMan, bounds), m_slots(slots) {
    m_scrollBar.orientation = ZT_ScrollBar::kVertical;
    m_scrollBar.step = kScrollBarWidth;
    if (viewMan != nullptr) viewMan->addLayoutClient(this);
}

ZT_PresetPanel::~ZT_PresetPanel() {
    if (m_viewMan != nullptr) m_viewMan->removeLayoutClient(this);
}

ZT_PresetPanel::OwnControls::OwnControls(ZT_ViewMan* viewMan) : m_viewMan(viewMan) {
    // Reading the counter takes a number; the destructor gives it back.
    if (m_viewMan != nullptr) m_counter = m_viewMan->nextObjectNumber();
}

ZT_PresetPanel::OwnControls::~OwnControls() {
    // The guard must be declared before the first control is made and leave scope after the last
    // one, since a number taken once it is gone stays counted.
    if (m_viewMan != nullptr)
        m_viewMan->setViewProperty("ObjectInstance", 0, std::to_string(m_counter).c_str());
}

int ZT_PresetPanel::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    // The caller's array needs room for the fourteen entries and for those appendProperties adds
    // behind them. The return value is the combined count. Each descriptor is given the address of
    // a member, so the panel has to outlive the list.
    int n = 0;
    list[n++] = D::makeFloat("layout line height", &layoutLineHeight, 0, 99, 16, 1);
    list[n++] = D::makeFloat("tag item spacing", &tagItemSpacing, 0, 99, 4, 1);
    list[n++] = D::makeFloat("tag item height", &tagItemHeight, 0, 99, 14, 1);
    list[n++] = D::makeFloat("tag text marginH", &tagTextMarginH, 0, 99, 2, 1);
    list[n++] = D::makeFloat("tag text marginV", &tagTextMarginV, 0, 99, 2, 1);
    // The descriptor's default (2) is not the initial size (9): a saved
    // script always keeps the 9.
    list[n++] = D::makeFloat("tag font size", &tagFontSize, 0, 99, 2, 1);
    list[n++] = D::makeFloat("tag font v offset", &tagFontVOffset, -50, 50, -2, 1);
    list[n++] = D::makeFloat("tag separator line size", &tagSeparatorLineSize, 0, 99, 1, 1);
    list[n++] = D::makeInteger("tag separator line align", &tagSeparatorLineAlign, 0, 2, 0, 1,
                               kPresetPanelAlignNames);
    list[n++] =
        D::makeInteger("header alignment", &headerAlignment, 0, 2, 0, 1, kPresetPanelAlignNames);
    list[n++] = D::makeInteger("header triangle position", &headerTrianglePosition, 0, 2, 0, 1,
                               kPresetPanelTriangleNames);
    list[n++] = D::makeFloat("header font size", &headerFontSize, 0, 99, 10, 1);
    list[n++] = D::makeFloat("header font v offset", &headerFontVOffset, -50, 50, -2, 1);
    list[n++] = D::makeFloat("header line size", &headerLineSize, 0, 99, 1, 1);
    return appendProperties(list, n);
}

// --- Helpers ---

ZT_Layout::Stack* ZT_PresetPanel::getMainStack() const {
    // Null before any content is built, or when the first child is not a stack. The methods below
    // test for that, so they can be called on an empty panel.
    return dynamic_cast<ZT_Layout::Stack*>(getFirstChildControl());
}

void ZT_PresetPanel::deleteChildrenOf(ZT_ViewControl* parent) {
    if (parent == nullptr) return;
    // A state button among the children that holds the key focus loses it;
    // one elsewhere (being pressed now) keeps it.
    if (m_viewMan != nullptr &&
        dynamic_cast<ZT_StateButton::Control*>(m_viewMan->getFocusControl()) != nullptr &&
        presetPanelHolds(parent, m_viewMan->getFocusControl()))
        m_viewMan->setFocusControl(nullptr);
    // The first child is asked for again on every turn. Unlinking before the delete is what moves
    // the parent on to the next one and ends the loop.
    while (ZT_ViewControl* child = parent->getFirstChildControl()) {
        child->unlink();
        delete child;
    }
}

int64_t ZT_PresetPanel::userId(const ZT_ViewControl* control, const char* key) {
    // A null control, one without user data and one without the key all end in -1, because the
    // cast of a null pointer is null as well.
    const auto* data = dynamic_cast<const ZT_UserDataMixIn*>(control);
    const boost::any* value = data != nullptr ? data->findUserData(key) : nullptr;
    return value != nullptr ? ZT_UserDataMixIn::userDataAs<long long>(*value) : -1;
}

std::string ZT_PresetPanel::upperAscii(std::string text) {
    // Works on single bytes and without the locale, so the bytes of a multi-byte UTF-8 character,
    // which all lie outside a-z, pass through intact.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool ZT_PresetPanel::canMeasureText() const {
    ZT_Context* context = m_viewMan != nullptr ? m_viewMan->getGraphicsContext() : nullptr;
    if (context == nullptr) return false;
    const auto* cairo = dynamic_cast<const ZT_Cairo_Context*>(context);
    return context->hasNativeContext() ||
           (cairo != nullptr && cairo->getKind() == ZT_Cairo_Context::Kind::Offscreen);
}

float ZT_PresetPanel::measureText(const std::string& text, float size,
                                  ZT_ViewControl* control) const {
    ZT_Context* context = m_viewMan != nullptr ? m_viewMan->getGraphicsContext() : nullptr;
    if (context == nullptr) return 0.0f;
    auto* font = dynamic_cast<ZT_FontControl*>(control);
    // The font and size are set on the view manager's own context and not put back, so painting
    // code has to choose its font itself; paintTree resets it for that reason.
    context->setFont(font != nullptr ? font->getFont() : nullptr);
    context->setFontSize(size);
    return std::ceil(context->getTextWidthUnscaled(text));
}

void ZT_PresetPanel::computeGeometry() {
    // For bounds 200 wide and 100 high the content is 184 wide, the track takes the last 16, and
    // the viewport inside it, inset by 2.5 on each side, is 11 by 95.
    m_contentRect = {m_bounds.x, m_bounds.y, m_bounds.w - kScrollBarWidth, m_bounds.h};
    m_scrollBar.track = {m_bounds.x + m_bounds.w - kScrollBarWidth, m_bounds.y, kScrollBarWidth,
                         m_bounds.h};
    m_scrollBar.viewport = {m_scrollBar.track.x + 2.5f, m_scrollBar.track.y + 2.5f,
                            kScrollBarWidth - 5.0f, m_bounds.h - 5.0f};
    m_scrollBar.thumbStale = true;
}

ZT_Layout::Stack* ZT_PresetPanel::makeMainStack(float spacing) {
    // The focus has to move before deleteChildrenOf runs, while the focus control still exists and
    // can be traced up to this panel. The scroll position is left alone, so a rebuilt list stays
    // where it was until updateScrollRange finds it too far down.
    if (ZT_ViewControl* old = getFirstChildControl()) {
        // Only a control of the old content hands the key focus to the
        // root: a press elsewhere (a knob turned, a cable dragged while the
        // lists refresh) keeps its focus control and goes on.
        if (m_viewMan != nullptr && presetPanelHolds(this, m_viewMan->getFocusControl()))
            m_viewMan->setFocusControl(m_viewMan->getRootControl());
        old->redraw();
    }
    deleteChildrenOf(this);
    auto* stack =
        static_cast<ZT_Layout::Stack*>(ZT_Layout::Stack::create(m_viewMan, &m_contentRect));
    stack->setEditFlags(0);
    stack->setBuiltInFlags(false, true, false);
    stack->spacing = spacing;
    stack->fitToContent = true;
    // The old children are gone by now, so the stack becomes the first child, which is where
    // getMainStack looks for it.
    addControl(stack, kAllLayers, false);
    return stack;
}

ZT_View_Header* ZT_PresetPanel::makeHeader(const std::string& title, ZT_ViewControl* content) {
    const ZT_Rect b = {m_contentRect.x, m_contentRect.y, m_contentRect.w, layoutLineHeight};
    // The header is returned outside the tree: the caller has to add it to the main stack, or
    // applyHeaderStates and layoutPanel will not reach it.
    auto* header = static_cast<ZT_View_Header*>(ZT_View_Header::create(m_viewMan, &b));
    header->setEditFlags(0);
    header->setTitle(upperAscii(title));
    header->setColour(getColour(m_slots.headerBackground), 0);
    header->setColour(getColour(m_slots.headerText), 2);
    header->setColour(getColour(m_slots.headerLine), 5);
    header->setGraphic(getGraphic(m_slots.triangleOpen), 2);
    header->setGraphic(getGraphic(m_slots.triangleClosed), 3);
    header->setFontAlignment(headerAlignment);
    header->collapsed = false;
    header->trianglePosition = headerTrianglePosition;
    header->headerHeight = layoutLineHeight;
    header->setFontSize(headerFontSize);
    header->setFontVOffset(headerFontVOffset);
    // The listener keeps a plain pointer to the panel, so a header must not be toggled after its
    // panel is destroyed.
    header->collapseListener = [this](ZT_View_Header*) { headersToggled(); };
    // The content becomes the header's first child, the one applyHeaderStates shows and hides. A
    // header made without content is passed over there.
    if (content != nullptr) header->addControl(content, kAllLayers, false);
    return header;
}

void ZT_PresetPanel::applyHeaderStates() {
    ZT_Layout::Stack* stack = getMainStack();
    if (stack == nullptr) return;
    for (ZT_ViewControl* c = stack->getFirstChildControl(); c != nullptr; c = c->getNextControl()) {
        auto* header = dynamic_cast<ZT_View_Header*>(c);
        ZT_ViewControl* content = header != nullptr ? header->getFirstChildControl() : nullptr;
        if (content == nullptr) continue;
        // Visibility is set only where it disagrees with the header's state. Content of an
        // expanded header stays hidden while the header itself is hidden.
        if (header->collapsed && content->isVisible(false))
            content->setVisible(false, kAllLayers, false);
        else if (!header->collapsed && !content->isVisible(false) && header->isVisible(false))
            content->setVisible(true, kAllLayers, false);
    }
    layoutPanel();
    redraw();
}

void ZT_PresetPanel::layoutPanel() {
    ZT_Layout::Stack* stack = getMainStack();
    if (stack == nullptr) return;
    const ZT_Rect b = stack->getBounds();
    // With the content rectangle at y 50 and a scroll position of 30 the stack's top is 20, above
    // the panel's visible part.
    const float top = m_contentRect.y - m_scrollBar.position;
    // Moving first carries the rows along; setBounds then fixes the left edge and width and keeps
    // the height the stack has until layout works it out again.
    if (b.y != top) stack->moveBy(false, false, 0.0f, top - b.y);
    stack->setBounds({m_contentRect.x, top, m_contentRect.w, stack->getBounds().h});
    stack->layout(m_viewMan != nullptr ? m_viewMan->getGraphicsContext() : nullptr, &m_bounds);
    // This follows the layout because a header places its content relative to where the stack has
    // just put the header.
    for (ZT_ViewControl* c = stack->getFirstChildControl(); c != nullptr; c = c->getNextControl())
        if (auto* header = dynamic_cast<ZT_View_Header*>(c)) header->updateHeight();
}

void ZT_PresetPanel::markStackDirty() {
    // Only marks: the layout itself runs in the next updateScrollRange, so several changes before
    // a paint cost one layout.
    if (ZT_Layout::Stack* stack = getMainStack()) ZT_Layout::Base::markDirty(stack);
}

// The stack's top follows the scroll position; the whole content moves
// with it.
void ZT_PresetPanel::placeStack() {
    ZT_Layout::Stack* stack = getMainStack();
    if (stack == nullptr) return;
    // The move is the difference from where the stack is now, so calling this twice does nothing
    // the second time. Content at y 100, position 40 and a stack still at 100 give -40.
    const float dy = m_contentRect.y - m_scrollBar.position - stack->getBounds().y;
    if (dy != 0.0f) stack->moveBy(false, false, 0.0f, dy);
}

void ZT_PresetPanel::updateScrollRange() {
    ZT_Layout::Stack* stack = getMainStack();
    if (stack == nullptr) return;
    const ZT_Rect& c = m_contentRect;
    // The content rectangle serves as a record of the bounds last used: any difference means the
    // panel was moved or resized since, and both the scroll bar and the rows have to follow.
    if (c.x != m_bounds.x || c.y != m_bounds.y || c.w != m_bounds.w - kScrollBarWidth ||
        c.h != m_bounds.h) {
        computeGeometry();
        markStackDirty();
    }
    if (stack->isDirty()) layoutPanel();
    // The height is read after the layout, since a dirty stack still has its old one.
    const float content = stack->getBounds().h;
    if (content != m_scrollBar.contentSize) {
        m_scrollBar.contentSize = content;
        const float inner = m_scrollBar.viewport.h;
        // When rows vanish the position is pulled back: content 300 high in a viewport of 195
        // allows at most 105, so a position of 250 becomes 105. Content shorter than the viewport
        // gives 0.
        if (m_scrollBar.position > content - inner)
            m_scrollBar.position = std::max(0.0f, content - inner);
        m_scrollBar.thumbStale = true;
    }
    // layoutPanel placed the stack by the position from before the limit above, so it has to be
    // placed once more.
    placeStack();
}

// --- Mouse ---

void ZT_PresetPanel::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    // The second press of a quick pair counts as an ordinary press, so fast clicks on the scroll
    // bar are not lost.
    mouseDown(point, modifiers);
}

bool ZT_PresetPanel::mouseDown(const vec2& point, uint32_t) {
    bool onThumb = false;
    if (ZT_ScrollBar::mouseDown(m_scrollBar, point, &onThumb)) {
        placeStack();
        redraw();
    }
    // True only for a press on the thumb. A press that scrolls without hitting the thumb moves the
    // content but returns false.
    return onThumb;
}

void ZT_PresetPanel::mouseDrag(const vec2& point, uint32_t) {
    if (ZT_ScrollBar::dragTo(m_scrollBar, point)) {
        placeStack();
        redraw();
    }
}

void ZT_PresetPanel::mouseUp(const vec2&, uint32_t) {
    m_scrollBar.dragging = false;
}

void ZT_PresetPanel::mouseWheel(float delta, uint32_t) {
    const float track = m_scrollBar.track.h;
    // Besides ignoring content that fits, this keeps the upper limit of the clamp below above
    // zero, as std::clamp needs a range that is not reversed.
    if (m_scrollBar.contentSize <= track) return;
    // A positive delta scrolls towards the top: from position 20 a delta of 1 gives 4, and a delta
    // of 2 would give -12 and stops at 0.
    m_scrollBar.position = std::clamp(m_scrollBar.position - delta * kScrollBarWidth, 0.0f,
                                      m_scrollBar.contentSize - track);
    m_scrollBar.thumbStale = true;
    ZT_ScrollBar::updateThumb(m_scrollBar);
    placeStack();
    redraw();
}

bool ZT_PresetPanel::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Painting ---

void ZT_PresetPanel::draw(ZT_Context* context) {
    // Nothing is painted, not even the background, until the content has been built.
    if (getMainStack() == nullptr) return;
    context->saveState();
    ZT_Rect clip = m_contentRect;
    context->setClipRect(&clip);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Colour* c = getColour(0)) {
        context->setColour(c);
        context->fillRect(&m_contentRect);
    }
    // The clip is lifted first because the scroll bar lies in the strip to the right of the
    // content rectangle. The handle colour decides whether the bar is drawn at all.
    context->restoreState();
    if (getColour(m_slots.scrollHandle) != nullptr)
        ZT_ScrollBar::draw(m_scrollBar, context, getColour(m_slots.scrollBackground),
                           getColour(m_slots.scrollFrame), getColour(m_slots.scrollHandle));
}

void ZT_PresetPanel::paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf,
                               bool drawOverlays, bool withSiblings) {
    if (isVisible(true)) {
        // Runs even when the dirty rectangle misses the panel, so the stack is laid out and in
        // place before the children are asked to paint.
        updateScrollRange();
        if (dirty == nullptr || presetPanelRectsMeet(m_bounds, *dirty)) {
            // Clears a font left behind by a sibling or by measureText, and the same is done again
            // after the children.
            context->setFont(nullptr);
            if (drawSelf) draw(context);
            if (drawOverlays) drawOverlay(context);
            if (ZT_ViewControl* child = getFirstChildControl()) {
                // A scrolled row never paints over the scroll bar or
                // outside the panel.
                context->saveState();
                ZT_Rect clip = m_contentRect;
                context->setClipRect(&clip);
                child->paintTree(context, dirty, drawSelf, drawOverlays, true);
                context->restoreState();
            }
            context->setFont(nullptr);
            if (drawOverlays) drawAfterChildren(context);
        }
    }
    // Outside the visibility test on purpose: a hidden panel still has to pass the paint on to the
    // siblings after it.
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl())
            next->paintTree(context, dirty, drawSelf, drawOverlays, true);
}
