#include "ZT_View/X11/ZT_Pulsemire_X11View.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_PlatformFactory.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/ZT_LayoutClient.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using ZT_Platform::WindowEvent;
using ZT_Platform::WindowEventType;

namespace {

vec2 pointOf(const WindowEvent& e) {
    return {static_cast<float>(e.x), static_cast<float>(e.y)};
}

}  // namespace

ZT_Pulsemire_X11View::ZT_Pulsemire_X11View() = default;

ZT_Pulsemire_X11View::~ZT_Pulsemire_X11View() {
    forgetWindow();
    if (!m_promiseFolder.empty()) {
        boost::system::error_code error;
        boost::filesystem::remove_all(m_promiseFolder, error);
    }
    if (m_ownsViewMan && m_viewMan != nullptr) {
        if (m_viewInterface != nullptr) m_viewInterface->clearModulePresetLists();
        m_viewMan->beforeDelete();
        delete m_viewMan;
    }
    m_viewMan = nullptr;
    if (m_ownsViewInterface) delete m_viewInterface;
    m_viewInterface = nullptr;
}

void ZT_Pulsemire_X11View::forgetWindow() {
    if (m_window == nullptr) return;
    if (m_viewMan != nullptr) m_viewMan->closePopupMenu();
    m_window->setListener(nullptr);
    m_window->setDropTarget(nullptr);
    if (m_viewMan != nullptr) m_viewMan->prepareForWindowRemoval();
    if (m_ownsViewInterface && m_viewInterface != nullptr)
        m_viewInterface->removeNativeConnections();
    m_window.reset();
}

bool ZT_Pulsemire_X11View::embed(uint64_t parent, const ZT_Rect& bounds) {
    ZT_Platform::WindowOptions options;
    options.parent = parent;
    options.width = std::max(1, static_cast<int>(bounds.w));
    options.height = std::max(1, static_cast<int>(bounds.h));
    m_window = ZT_Platform::platformFactory().createWindow(options);
    if (m_window == nullptr) {
        ZT_STD::printv("ERROR: no window for the editor (no X display?)");
        return false;
    }
    m_window->setListener(this);
    m_window->setDropTarget(this);
    if (m_ownsViewInterface && m_viewInterface != nullptr)
        m_viewInterface->buildNativeConnections();
    initFrame(bounds);
    // Its XEmbed information went out with it ("not mapped"); mapped by us
    // now, whatever the host does.
    m_window->map();
    return true;
}

bool ZT_Pulsemire_X11View::openTopLevel(const std::string& title, const ZT_Rect& bounds) {
    ZT_Platform::WindowOptions options;
    options.width = std::max(1, static_cast<int>(bounds.w));
    options.height = std::max(1, static_cast<int>(bounds.h));
    options.title = title;
    m_window = ZT_Platform::platformFactory().createWindow(options);
    if (m_window == nullptr) {
        ZT_STD::printv("ERROR: no window for the editor (no X display?)");
        return false;
    }
    m_window->setListener(this);
    m_window->setDropTarget(this);
    initFrame(bounds);
    m_window->map();
    return true;
}

void ZT_Pulsemire_X11View::initFrame(const ZT_Rect& rect) {
    m_frameWidth = std::max(rect.w, 0.0f);
    m_frameHeight = std::max(rect.h, 0.0f);
    if (m_window != nullptr && m_frameWidth >= 1 && m_frameHeight >= 1)
        m_window->setSize(static_cast<int>(m_frameWidth), static_cast<int>(m_frameHeight));
    m_updateRects.reset();
    flippedUpdateRegion({0, 0, m_frameWidth, m_frameHeight});
}

void ZT_Pulsemire_X11View::setViewMan(ZT_X11_ViewMan* viewMan, bool responsibleForFree) {
    if (m_viewMan != nullptr && m_viewMan != viewMan && m_ownsViewMan) {
        m_viewMan->beforeDelete();
        delete m_viewMan;
    }
    m_viewMan = viewMan;
    m_ownsViewMan = responsibleForFree;
}

void ZT_Pulsemire_X11View::setViewInterface(ZT_View_Interface* viewInterface,
                                            bool responsibleForFree) {
    m_viewInterface = viewInterface;
    m_ownsViewInterface = responsibleForFree;
}

// --- Dirty rectangles and drawing ---

void ZT_Pulsemire_X11View::flippedUpdateRegion(const ZT_Rect& rect) {
    const int32_t strategy =
        m_viewMan != nullptr ? m_viewMan->getViewUpdateStrategy() : ZT_ViewUpdate_Eco;
    m_updateRects.report(rect, m_frameWidth, m_frameHeight, strategy);
}

void ZT_Pulsemire_X11View::doTimerBasedUpdate() {
    if (m_updateRects.empty()) {
        m_redrawDebugCounter = 0;
        return;
    }
    // Wholly covered: the rectangles wait for the Expose of the uncovering.
    if (m_window != nullptr && m_window->isObscured()) return;
    drawNow();
    if (!m_updateRects.empty() && ++m_redrawDebugCounter >= 100 && !m_redrawDebugLogged) {
        m_redrawDebugLogged = true;
        ZT_STD::printv(
            "Looks like the rectangle collection aka optimized drawing does not "
            "work... switch to classic rectangles?");
    }
}

void ZT_Pulsemire_X11View::paintRects(const std::vector<ZT_Rect>& rects) {
    ZT_Cairo_Context* context = m_viewMan != nullptr ? m_viewMan->getViewContext() : nullptr;
    if (context == nullptr || rects.empty()) return;
    m_redrawDebugCounter = 0;
    m_viewMan->runLayoutClients();
    context->beginPaint();
    for (const ZT_Rect& r : rects) m_viewMan->paintRegion(r);
    context->endPaint();
    m_paintedRegions += rects.size();
}

void ZT_Pulsemire_X11View::presentRects(const std::vector<ZT_Rect>& rects) {
    ZT_Cairo_Context* context = m_viewMan != nullptr ? m_viewMan->getViewContext() : nullptr;
    if (m_window == nullptr || context == nullptr || context->getBackingStore() == nullptr) return;
    std::vector<ZT_Platform::PixelRect> pixels;
    for (const ZT_Rect& r : rects) {
        const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
        const int x1 = static_cast<int>(std::ceil(r.x + r.w));
        const int y1 = static_cast<int>(std::ceil(r.y + r.h));
        pixels.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    m_window->present(context->getBackingStore(), context->getBackingStride(),
                      context->getPixelWidth(), context->getPixelHeight(), pixels.data(),
                      static_cast<int>(pixels.size()));
}

void ZT_Pulsemire_X11View::drawNow() {
    if (m_viewMan == nullptr) return;
    const int32_t strategy = m_viewMan->getViewUpdateStrategy();
    const std::vector<ZT_Rect> rects = m_updateRects.take(strategy, m_frameWidth, m_frameHeight);
    paintRects(rects);
    presentRects(rects);
}

void ZT_Pulsemire_X11View::paintWholeFrame() {
    m_updateRects.reset();
    paintRects({{0, 0, m_frameWidth, m_frameHeight}});
}

vec2 ZT_Pulsemire_X11View::viewSafeSize() const {
    if (m_window == nullptr) return {-1, -1};
    const ZT_Platform::PixelRect safe = m_window->safeSize();
    if (safe.width < 0) return {-1, -1};
    return {static_cast<float>(safe.width), static_cast<float>(safe.height)};
}

bool ZT_Pulsemire_X11View::pointerInView(vec2* point) const {
    double x = 0, y = 0;
    if (m_window == nullptr || !m_window->pointerPosition(&x, &y)) return false;
    *point = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// --- Events ---

void ZT_Pulsemire_X11View::windowEvent(const WindowEvent& event) {
    if (event.type == WindowEventType::CloseRequested || event.type == WindowEventType::Destroyed) {
        // A menu open over a window that goes ends now, with no choice.
        if (m_viewMan != nullptr) m_viewMan->closePopupMenu();
        if (onCloseRequested) onCloseRequested();
        return;
    }
    if (m_viewMan == nullptr) return;
    if (event.type == WindowEventType::VisibilityChanged) {
        if (!event.viewable) m_viewMan->closePopupMenu();
        return;
    }
    switch (event.type) {
        case WindowEventType::ButtonDown:
            if (event.button == 1) mouseDown(event);
            if (event.button == 3) rightMouseDown(event);
            return;
        case WindowEventType::ButtonUp:
            if (event.button == 1) mouseUp(event);
            if (event.button == 3) rightMouseUp(event);
            return;
        case WindowEventType::PointerMoved:
            if (m_currentMouseButton == 1) {
                mouseDragged(event);
            } else if (m_currentMouseButton == 2) {
                if (m_mouseDragType == 1) {
                    vec2 p = pointOf(event);
                    m_viewMan->handleMouseDrag(&p, event.modifiers | ZT_Modifier::Control);
                }
            } else {
                mouseMoved(event);
            }
            return;
        case WindowEventType::WheelTurned:
            scrollWheel(event);
            return;
        case WindowEventType::KeyDown:
            keyDown(event);
            return;
        case WindowEventType::FocusGained:
        case WindowEventType::EmbedActivate:
        case WindowEventType::EmbedFocusIn:
            windowDidBecomeKey();
            return;
        case WindowEventType::FocusLost:
        case WindowEventType::EmbedDeactivate:
        case WindowEventType::EmbedFocusOut:
            windowDidResignKey();
            return;
        case WindowEventType::Exposed:
            // What is still dirty first (the first showing; a window that
            // was covered): the backing store is then current.
            if (!m_updateRects.empty()) drawNow();
            if (ZT_Cairo_Context* context = m_viewMan->getViewContext())
                if (context->getBackingStore() != nullptr && m_window != nullptr)
                    m_window->present(context->getBackingStore(), context->getBackingStride(),
                                      context->getPixelWidth(), context->getPixelHeight(),
                                      &event.area, 1);
            return;
        case WindowEventType::Resized:
            if (event.area.width != static_cast<int>(m_frameWidth) ||
                event.area.height != static_cast<int>(m_frameHeight)) {
                m_frameWidth = static_cast<float>(event.area.width);
                m_frameHeight = static_cast<float>(event.area.height);
                m_updateRects.reset();
                flippedUpdateRegion({0, 0, m_frameWidth, m_frameHeight});
            }
            return;
        default:
            return;
    }
}

void ZT_Pulsemire_X11View::mouseDown(const WindowEvent& event) {
    if (m_currentMouseButton == 2) return;
    ZT_X11_TextInput* text = m_viewMan->getTextInput();
    if (text->isBoxOpen()) {
        const float inverse = 1.0f / m_viewMan->getGuiScale();
        text->mouseDown(
            {static_cast<float>(event.x) * inverse, static_cast<float>(event.y) * inverse});
        return;
    }
    m_currentMouseButton = 1;
    m_mouseDragType = 0;
    m_mouseDownLocation = pointOf(event);
    m_sessionCore.mMouseDownLocation = pointOf(event);
    m_mouseLocDifference = {static_cast<float>(event.x - event.rootX),
                            static_cast<float>(event.y - event.rootY)};
    vec2 p = pointOf(event);
    if (event.clickCount >= 2 && (event.modifiers & ZT_Modifier::Control) == 0) {
        vec2 q = p;
        if (m_viewMan->wantsDoubleClick(&q, event.modifiers)) {
            m_viewMan->handleDoubleClick(&p, event.modifiers);
            return;
        }
    }
    if (m_viewMan->handleMouseDown(&p, event.modifiers))
        m_mouseDragType = 1;
    else
        m_currentMouseButton = 0;
    m_mouseDownTime = event.time;
    m_sessionCore.mMouseDownEventTime = event.time;
}

void ZT_Pulsemire_X11View::mouseDragged(const WindowEvent& event) {
    if (m_currentMouseButton == 2 || m_mouseDragType != 1) return;
    // A control announced a drag: it starts once the pointer is far
    // enough, long enough after the press; the control's own dragging ends.
    if (m_sessionCore.mState == 1 && m_sessionCore.mInitiatorCache != nullptr &&
        m_window != nullptr && !m_window->isDragging() &&
        ZT_dragStartPassed(m_sessionCore.mMouseDownLocation, m_sessionCore.mMouseDownEventTime,
                           pointOf(event), event.time) &&
        createDragSession(event))
        return;
    if (m_window != nullptr && m_window->isDragging()) return;
    // The press's implicit grab reports the pointer in this window's
    // coordinates even outside it: tracking goes on there.
    vec2 p = pointOf(event);
    m_viewMan->handleMouseDrag(&p, event.modifiers);
}

void ZT_Pulsemire_X11View::mouseUp(const WindowEvent& event) {
    // The press that may have announced a drag is over.
    if (m_sessionCore.mState == 1) m_sessionCore.reset();
    if (m_currentMouseButton != 1) return;
    if (m_mouseDragType == 1) {
        vec2 p = pointOf(event);
        m_viewMan->handleMouseUp(&p, event.modifiers);
        m_mouseDragType = 0;
    }
    m_currentMouseButton = 0;
}

void ZT_Pulsemire_X11View::rightMouseDown(const WindowEvent& event) {
    if (m_currentMouseButton == 1) return;
    if (m_viewMan->getTextInput()->isBoxOpen()) return;
    m_currentMouseButton = 2;
    m_mouseDragType = 0;
    vec2 p = pointOf(event);
    // The right button is a Control-click, Control held or not.
    if (m_viewMan->handleMouseDown(&p, event.modifiers | ZT_Modifier::Control))
        m_mouseDragType = 1;
    else
        m_currentMouseButton = 0;
}

void ZT_Pulsemire_X11View::rightMouseUp(const WindowEvent& event) {
    if (m_currentMouseButton != 2) return;
    if (m_mouseDragType == 1) {
        vec2 p = pointOf(event);
        m_viewMan->handleMouseUp(&p, event.modifiers | ZT_Modifier::Control);
    }
    m_currentMouseButton = 0;
    m_mouseDragType = 0;
}

void ZT_Pulsemire_X11View::mouseMoved(const WindowEvent& event) {
    m_mouseLocDifference = {static_cast<float>(event.x - event.rootX),
                            static_cast<float>(event.y - event.rootY)};
    vec2 p = pointOf(event);
    m_viewMan->handleMouseMove(&p, event.modifiers);
}

void ZT_Pulsemire_X11View::scrollWheel(const WindowEvent& event) {
    const char* raster = m_viewMan->getPreference("All", "MouseWheel Raster");
    const std::optional<float> step =
        ZT_wheelStep(event.wheelY, event.wheelX, (event.modifiers & ZT_Modifier::Shift) != 0,
                     raster != nullptr && std::strcmp(raster, "YES") == 0);
    if (!step) return;
    vec2 p = pointOf(event);
    m_viewMan->handleMouseWheel(&p, *step, event.modifiers);
}

void ZT_Pulsemire_X11View::keyDown(const WindowEvent& event) {
    if (m_viewMan->getTextInput()->keyDown(event)) return;
    m_viewMan->handleKeyEvent(event.key, event.modifiers);
}

void ZT_Pulsemire_X11View::windowDidBecomeKey() {
    m_viewMan->setEditorActive(true);
}

void ZT_Pulsemire_X11View::windowDidResignKey() {
    m_viewMan->setEditorActive(false);
    // An open inline field ends without its text being taken.
    if (m_viewMan->getTextInput()->isInlineOpen()) m_viewMan->abortTextInput(true);
}

void ZT_Pulsemire_X11View::mouseDownInWindowOutsideView() {
    windowDidResignKey();
}
