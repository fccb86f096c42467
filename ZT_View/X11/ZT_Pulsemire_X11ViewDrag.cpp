// ZT_Pulsemire_X11View: drag and drop between the window system and the
// clipboard model (ZT_Files/ZT_Clipboard.h).
//
// Destination. A drag of another program's files enters: the clipboard is
// refilled from its files (ZT_ViewMan::addFilesToClipboard), the session
// is handed to the view manager (state 2), and every position asks the
// receiver under the pointer for its info (ZT_ViewMan::dragUpdated); its
// operation is the window's answer. A drag this editor started that comes
// back over it is answered the same way, without the protocol.
//
// Source. A control announces a drag (ZT_X11_ViewMan::startDragSession);
// once the pointer has moved 10 points and 0.25 s have passed the
// initiator fills the clipboard and the window's drag starts. It offers
// text/uri-list (the files as they are, and promised files written into a
// private folder of ours when a target asks for them), and the product's
// own types "application/x-vorn-preset" and "application/x-vorn-preset-dir"
// with the same list. Inside the editor the drag stays internal.
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"

#include "Platform/ZT_FileUri.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kPresetType = "application/x-vorn-preset";
constexpr const char* kPresetFolderType = "application/x-vorn-preset-dir";

std::string lastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void ZT_SessionCoreX11::reset() {
    ZT_DragDrop::Session::reset();
}

// --- Source ---

ZT_DragDrop::Session* ZT_Pulsemire_X11View::setInitiator(ZT_Clipboard::Initiator* initiator,
                                                         const vec2& point) {
    m_sessionCore.mClipboard.items.clear();
    m_sessionCore.mClipboard.operations = ZT_Clipboard::kOperationNone;
    m_sessionCore.mClipboard.initiator = initiator;
    m_sessionCore.mInitiatorCache = initiator;
    m_sessionCore.mLocalPointX = point.x;
    m_sessionCore.mLocalPointY = point.y;
    m_sessionCore.mState = 1;
    return &m_sessionCore;
}

ZT_Platform::DragImage ZT_Pulsemire_X11View::dragImageFor(const ZT_Clipboard::Item& item) {
    // The name on a grey label (the icon the initiator names before it),
    // as the drag shows it: white text on 50 % grey at 80 % opacity.
    std::string name = item.getString("DropName").value_or(std::string());
    if (name.empty() && item.content == ZT_Clipboard::Item::Content::kPaths && !item.paths.empty())
        name = lastComponent(item.paths.front());
    ZT_Graphic* icon = nullptr;
    if (ZT_Clipboard::Initiator* initiator = m_sessionCore.mInitiatorCache) {
        const ZT_Clipboard::DragItemLook look = initiator->getDragItemLook(
            item.content == ZT_Clipboard::Item::Content::kPaths && !item.paths.empty()
                ? item.paths.front()
                : std::string(),
            item.kind);
        if (!look.text.empty()) name = look.text;
        if (!look.iconName.empty() && m_viewMan != nullptr)
            icon = m_viewMan->getGraphic(look.iconName.c_str());
    }
    ZT_Cairo_Context measure(ZT_Cairo_Context::Kind::Offscreen);
    measure.setFont(nullptr);
    measure.setFontSize(12.0f);
    const int iconSide = icon != nullptr ? 20 : 0;
    const int labelWidth = static_cast<int>(std::ceil(measure.getTextWidth(name.c_str()))) + 4;
    const int width = iconSide + labelWidth, height = std::max(iconSide, 18);
    ZT_Cairo_Context canvas(ZT_Cairo_Context::Kind::View);
    canvas.setSize(width, height);
    canvas.setFont(nullptr);
    canvas.setFontSize(12.0f);
    if (icon != nullptr) {
        ZT_Rect r = {0, 0, static_cast<float>(iconSide), static_cast<float>(iconSide)};
        icon->paintSimple(&canvas, &r, 0.0f);
    }
    ZT_Rect label = {static_cast<float>(iconSide), 0, static_cast<float>(labelWidth),
                     static_cast<float>(height)};
    canvas.setColourRGBA(0.5f, 0.5f, 0.5f, 0.8f);
    canvas.fillRect(&label);
    canvas.setColourRGBA(1, 1, 1, 1);
    ZT_Rect text = {label.x + 2, 0, label.w - 2, label.h};
    canvas.drawText(name.c_str(), &text, 0, 1);
    ZT_Platform::DragImage image;
    image.width = width;
    image.height = height;
    image.hotX = -12;  // beside the pointer, not under it
    image.hotY = -4;
    const uint8_t* pixels = canvas.getBackingStore();
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    return image;
}

bool ZT_Pulsemire_X11View::createDragSession(const ZT_Platform::WindowEvent& event) {
    ZT_Clipboard::Initiator* initiator = m_sessionCore.mInitiatorCache;
    if (m_window == nullptr || initiator == nullptr) return false;
    m_sessionCore.mLocalPathsInClipboard.clear();
    m_sessionCore.mPathsDroppedOnTarget = false;
    initiator->fillClipboard(m_sessionCore.mClipboard);
    m_sessionCore.mClipboard.operations = initiator->getDragOperations();
    const ZT_Clipboard::Item* shown = nullptr;
    for (const ZT_Clipboard::Item& item : m_sessionCore.mClipboard.items) {
        if (item.kind != ZT_Clipboard::kFileItem) continue;
        if (!item.promised && item.content == ZT_Clipboard::Item::Content::kPaths)
            m_sessionCore.mLocalPathsInClipboard = item.paths;
        if (shown == nullptr &&
            (item.promised || item.content == ZT_Clipboard::Item::Content::kPaths))
            shown = &item;
    }
    if (shown == nullptr) return false;  // nothing the window system can carry
    return m_window->startDrag(this, m_sessionCore.mClipboard.operations, dragImageFor(*shown));
}

std::vector<std::string> ZT_Pulsemire_X11View::dragTypes() {
    std::vector<std::string> types = {kUriList};
    bool folders = false, presets = false;
    for (const ZT_Clipboard::Item& item : m_sessionCore.mClipboard.items) {
        if (item.contentType == ZT_Clipboard::kDirectory ||
            item.contentType == ZT_Clipboard::kZipArchive)
            folders = true;
        else if (item.kind == ZT_Clipboard::kFileItem)
            presets = true;
    }
    if (presets) types.push_back(kPresetType);
    if (folders) types.push_back(kPresetFolderType);
    return types;
}

std::string ZT_Pulsemire_X11View::dragData(const std::string& type) {
    std::vector<std::string> paths;
    for (ZT_Clipboard::Item& item : m_sessionCore.mClipboard.items) {
        if (item.kind != ZT_Clipboard::kFileItem) continue;
        if (!item.promised && item.content == ZT_Clipboard::Item::Content::kPaths) {
            paths.insert(paths.end(), item.paths.begin(), item.paths.end());
            continue;
        }
        if (!item.promised || item.getPromiser() == nullptr) continue;
        // A promise is kept now, into a folder of ours the target copies
        // from (the target names no folder in this protocol).
        if (m_promiseFolder.empty()) m_promiseFolder = ZT_Clipboard::makePromiseFolder();
        if (m_promiseFolder.empty()) continue;
        try {
            const std::vector<std::string> written = item.getStringList(m_promiseFolder);
            paths.insert(paths.end(), written.begin(), written.end());
        } catch (const std::exception& e) {
            ZT_STD::printv("ERROR: promised files not written: %s", e.what());
        }
    }
    (void)type;  // every type offered carries the same list
    return ZT_Platform::uriListForPaths(paths);
}

int ZT_Pulsemire_X11View::internalDragMoved(double x, double y, uint32_t modifiers) {
    // A drag of this editor over itself: answered from the view manager,
    // as a drag from outside is after its first position.
    return dragMoved(x, y, modifiers);
}

void ZT_Pulsemire_X11View::internalDragExited(double x, double y) {
    moveSession(x, y, m_sessionCore.mModifierKeys);
    if (m_viewMan != nullptr) m_viewMan->dragExited(m_sessionCore);
    tellInfoText();
}

bool ZT_Pulsemire_X11View::internalDragDropped(double x, double y) {
    return dragDropped(x, y);
}

void ZT_Pulsemire_X11View::dragEnded(int action, bool onSourceWindow) {
    m_currentMouseButton = 0;
    m_mouseDragType = 0;
    ZT_SessionCoreX11& core = m_sessionCore;
    if (action == ZT_Platform::kDragMove && core.mInitiatorCache != nullptr &&
        !core.mPathsDroppedOnTarget && !core.mLocalPathsInClipboard.empty())
        core.mInitiatorCache->itemsMoved(core.mLocalPathsInClipboard, false);
    else
        core.mPathsDroppedOnTarget = false;
    (void)onSourceWindow;
    endSession();
}

void ZT_Pulsemire_X11View::endSession() {
    // Dropped, refused, cancelled or released elsewhere: the receiver last
    // under the drag is told it left (its drop outline goes) and the info
    // display hears the emptied text before the session forgets the drag.
    if (m_viewMan != nullptr && m_sessionCore.mState != 0) {
        m_viewMan->dragExited(m_sessionCore);
        tellInfoText();
    }
    m_sessionCore.reset();
}

// --- Destination ---

void ZT_Pulsemire_X11View::moveSession(double x, double y, uint32_t modifiers) {
    const float inverse = m_viewMan != nullptr ? 1.0f / m_viewMan->getGuiScale() : 1.0f;
    m_sessionCore.mPointX = std::round(static_cast<float>(x) * inverse);
    m_sessionCore.mPointY = std::round(static_cast<float>(y) * inverse);
    m_sessionCore.mModifierKeys = modifiers;
}

void ZT_Pulsemire_X11View::tellInfoText() {
    if (!m_sessionCore.mInfoTextUpdated || m_viewMan == nullptr) return;
    m_sessionCore.mInfoTextUpdated = false;
    if (ZT_ViewControl* root = m_viewMan->getRootControl())
        root->sendMessage(ZT_ViewMask_All, ZT_ViewMessage_DragInfoChanged, 0, &m_sessionCore);
}

void ZT_Pulsemire_X11View::dragEntered(const std::vector<std::string>& paths, int allowedActions) {
    if (m_viewMan == nullptr || m_sessionCore.mState != 0) return;  // a drag of ours, known
    m_sessionCore.mLocalPathsInClipboard.clear();
    m_sessionCore.mPathsDroppedOnTarget = false;
    m_sessionCore.mClipboard.items.clear();
    m_sessionCore.mClipboard.initiator = nullptr;
    if (paths.empty()) return;  // nothing the editor takes: it stays idle
    m_viewMan->addFilesToClipboard(paths, m_sessionCore.mClipboard);
    m_sessionCore.mState = 2;
    m_sessionCore.mClipboard.operations = allowedActions;
    m_sessionCore.mInfo.mAffectedItems =
        ZT_Clipboard::countAffectedItems(m_sessionCore.mClipboard.items);
    m_viewMan->receiveDragSession(&m_sessionCore);
}

int ZT_Pulsemire_X11View::dragMoved(double x, double y, uint32_t modifiers) {
    if (m_viewMan == nullptr || m_sessionCore.mState == 0) return 0;
    moveSession(x, y, modifiers);
    const int32_t operation = m_viewMan->dragUpdated(m_sessionCore);
    tellInfoText();
    // What a drop would do, within what the drag allows.
    const int32_t allowed =
        m_sessionCore.mState == 1 ? operation : m_sessionCore.mClipboard.operations;
    return operation & (allowed | ZT_Clipboard::kOperationUnpack);
}

void ZT_Pulsemire_X11View::dragExited(double x, double y) {
    if (m_viewMan == nullptr || m_sessionCore.mState == 0) return;
    moveSession(x, y, m_sessionCore.mModifierKeys);
    m_viewMan->dragExited(m_sessionCore);
    tellInfoText();
}

bool ZT_Pulsemire_X11View::dragDropped(double x, double y) {
    if (m_viewMan == nullptr || m_sessionCore.mState == 0) return false;
    moveSession(x, y, m_sessionCore.mModifierKeys);
    if (m_sessionCore.mInfo.mOperation == 0) return false;  // prepareForDragOperation
    const bool taken = m_viewMan->performDrop(m_sessionCore);
    m_sessionCore.mPathsDroppedOnTarget = taken;
    m_sessionCore.mWasDroppedOnTarget = taken;
    return taken;
}

void ZT_Pulsemire_X11View::dragEnded() {
    m_currentMouseButton = 0;
    if (m_sessionCore.mState == 2) endSession();
}
