// ZT_X11_ViewMan: the clipboard through the window (the CLIPBOARD
// selection; an editor without a window keeps its text in memory) and the
// drag sessions of the view.
#include "ZT_View/X11/ZT_X11_ViewMan.h"

#include "ZT_View/X11/ZT_Pulsemire_X11View.h"

namespace {

// How long a paste waits for the selection's owner.
constexpr double kPasteTimeoutSeconds = 0.5;

}  // namespace

bool ZT_X11_ViewMan::copyToClipboard(const char* text) {
    const std::string value = text != nullptr ? text : "";
    ZT_Platform::Window* window = m_view != nullptr ? m_view->getWindow() : nullptr;
    if (window == nullptr) {
        m_offscreenClipboard = value;
        return true;
    }
    return window->setClipboardText(value);
}

std::string ZT_X11_ViewMan::pasteFromClipboard() {
    ZT_Platform::Window* window = m_view != nullptr ? m_view->getWindow() : nullptr;
    if (window == nullptr) return m_offscreenClipboard;
    return window->clipboardText(kPasteTimeoutSeconds);
}

ZT_DragDrop::Session* ZT_X11_ViewMan::startDragSession(ZT_Clipboard::Initiator* initiator,
                                                       const vec2& point) {
    if (m_view == nullptr) return nullptr;
    m_dragSession = m_view->setInitiator(initiator, point);
    return m_dragSession;
}

void ZT_X11_ViewMan::receiveDragSession(ZT_DragDrop::Session* session) {
    m_dragSession = session;
    if (session != nullptr) createArchiveReceiver(*session);
}
