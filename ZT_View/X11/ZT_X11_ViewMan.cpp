// ZT_X11_ViewMan: life cycle, the frame timer, invalidating and painting.
//
// The base's tick paints its dirty rectangles through paint(), which here
// paints nothing: each rectangle is scaled to view pixels, widened by one
// pixel and snapped outward (so antialiased edges repaint), and handed to
// the native view. At the end of the tick the view paints what it
// collected into the backing store through paintRegion and presents it.
#include "ZT_View/X11/ZT_X11_ViewMan.h"

#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/Graphics/ZT_ImageFolderScan.h"
#include "ZT_View/ZT_LayoutClient.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Counts the view managers alive in the process: the constructor raises it, the destructor lowers
// it, and runDueTimers ticks only while it is above zero.
int32_t ZT_X11_ViewMan::s_liveCount = 0;
int32_t ZT_X11_ViewMan::s_strategy = ZT_ViewUpdate_Eco;

namespace {

// The comparisons are inclusive, so two rectangles that only share an edge count as touching: x 0
// to 10 and x 10 to 20 touch.
bool rectsTouch(const ZT_Rect& a, const ZT_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

}  // namespace

ZT_X11_ViewMan::ZT_X11_ViewMan(ZT_View_Interface* viewInterface, ZT_ViewHostCallback hostCallback,
                               void* owner, ZT_Pulsemire_X11View* view)
    : ZT_ViewMan(viewInterface, hostCallback, owner),
      m_context(std::make_unique<ZT_Cairo_Context>(ZT_Cairo_Context::Kind::View)),
      m_view(view),
      m_textInput(std::make_unique<ZT_X11_TextInput>(*this)) {
    m_context->setName("X11View");
    m_imageLoadRequestedDefault = false;
    ++s_liveCount;
}

uint64_t ZT_X11_ViewMan::openPanelParentWindow() const {
    ZT_Platform::Window* window = m_view != nullptr ? m_view->getWindow() : nullptr;
    return window != nullptr ? window->topLevelId() : 0;
}

// The tear-down happens here and not in the base's destructor, because by then this class's
// members are gone and virtual calls no longer reach its overrides. The order matters: menu,
// waiting press, timer, alerts, text fields, and beforeDelete last.
ZT_X11_ViewMan::~ZT_X11_ViewMan() {
    // The base's destructor ends the model without knowing our windows.
    m_popupMenu.reset();
    // A press that waited for the menu's answer ends now, its host
    // gestures with it, while its control still exists.
    finishPressAwaitingMenu();
    if (m_timerRunning) {
        m_timerRunning = false;
        ZT_STD::printv("ViewTimer removed!");
    }
    registerForAlerts(false);
    // The tear-down runs while our context and text fields still exist.
    m_textInput->closeWithoutTelling();
    beforeDelete();
    --s_liveCount;
}

// --- Set-up ---

void ZT_X11_ViewMan::setUpGUI(const ZT_ProcessDescription* product, ZT_Rect* rect) {
    ZT_STD::printv("setUpGUI");
    // Looked for, never made: the data folder belongs to an installation
    // (or to the plug-in's own bundle), and opening an editor writes
    // nothing into a system folder.
    const ZT_ProcessDescription* d = product != nullptr ? product : &getProcessDescription();
    // MustExist makes the look-up answer empty when the folder is absent. That is no reason to
    // stop: the places searched are logged and kept, and set-up goes on with an empty folder name.
    const ZT_OptionalPath folder = SFindDirectoryForProduct(
        ZT_FolderType::ProductData, ZT_FolderDomain::Local, d, ZT_FolderCreateMode::MustExist);
    if (!folder) {
        using ZT_FolderLocatorDetail::nameField;
        std::vector<std::string> places;
        std::string list;
        for (const boost::filesystem::path& place : SFindSearchedPlaces(
                 ZT_FolderType::ProductData, nameField(d->manufacturer, sizeof d->manufacturer),
                 nameField(d->main, sizeof d->main), nameField(d->sub, sizeof d->sub))) {
            places.push_back(place.string());
            list += (list.empty() ? "" : ", ") + place.string();
        }
        ZT_STD::printv(
            "ALERT Installation Issue: the product's data folder (its GUI scripts) "
            "is in none of: %s",
            list.c_str());
        setMissingDataPlaces(std::move(places));
    }
    setUpGUI(folder ? folder->string() : std::string(), rect);
}

// The steps build on each other: the data folders are registered before initialize runs,
// initialize settles the rectangle, and the context and the view's frame then take their size from
// it. The timer starts last, when there is something to tick.
void ZT_X11_ViewMan::setUpGUI(const std::string& dataFolder, ZT_Rect* rect) {
    ZT_AssertOwnerThread(m_ownerThread);
    registerDataFolders(dataFolder);
    ZT_Rect fallback = {0, 0, 0, 0};
    if (rect == nullptr) rect = &fallback;
    // Only the origin comes from the caller; 2048 by 1024 is a starting size that initialize may
    // replace. The result is written back through rect, or into the local fallback when the caller
    // passed null.
    ZT_Rect host = {rect->x, rect->y, 2048, 1024};
    initialize(&host);
    *rect = host;
    ZT_STD::printv("guiBounds: %d %d", static_cast<int>(host.w), static_cast<int>(host.h));
    m_context->setScaleFactor(getGuiScale(), static_cast<int>(host.w), static_cast<int>(host.h));
    if (m_view != nullptr) m_view->initFrame(host);
    // Offscreen there is no window to hang an alert on, so joining is left to windowAttached.
    if (m_view != nullptr && m_view->getWindow() != nullptr) registerForAlerts(true);
    startFrameTimer();
}

void ZT_X11_ViewMan::windowAttached() {
    if (m_view != nullptr && m_view->getWindow() != nullptr) registerForAlerts(true);
}

void ZT_X11_ViewMan::startFrameTimer() {
    // Reads the preferences first, so that the rate logged below is the current one and not the
    // member's initial value.
    followPreferences();
    const int32_t rate = m_frameRate;
    m_nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    m_timerRunning = true;
    ZT_STD::printv("ViewTimer started (%d FPS).", rate);
}

// --- The fd-and-timer interface ---

int ZT_X11_ViewMan::getFileDescriptor() const {
    ZT_Platform::Window* window = m_view != nullptr ? m_view->getWindow() : nullptr;
    return window != nullptr ? window->fileDescriptor() : -1;
}

// The conditions for -1 are the same as those under which runDueTimers refuses to tick, and the
// two must stay alike. If this answered 0 while runDueTimers did nothing, a caller such as runFor
// would poll with no wait and spin.
double ZT_X11_ViewMan::secondsUntilNextTimer() const {
    if (!m_timerRunning || m_popupMenu != nullptr || m_timerHeld > 0) return -1.0;
    if (m_view != nullptr && m_view->isHidden()) return -1.0;
    const double left =
        std::chrono::duration<double>(m_nextTick - std::chrono::steady_clock::now()).count();
    return std::max(left, 0.0);
}

void ZT_X11_ViewMan::processEvents() {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_view == nullptr || m_view->getWindow() == nullptr) return;
    m_view->getWindow()->dispatchEvents();
    // Asked only after the dispatch has returned, so the menu is not taken down while its own
    // events are still being handled.
    answerPopupMenuIfDone();
}

void ZT_X11_ViewMan::processQueuedEvents() {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_view == nullptr || m_view->getWindow() == nullptr) return;
    m_view->getWindow()->dispatchQueuedEvents();
    answerPopupMenuIfDone();
}

void ZT_X11_ViewMan::flushAndProcessQueued() {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_view == nullptr || m_view->getWindow() == nullptr) return;
    m_view->getWindow()->flush();
    processQueuedEvents();
}

double ZT_X11_ViewMan::frameInterval() {
    followPreferences();
    // getFrameRate is virtual, so an override could answer 0 or less; the floor of 1 keeps the
    // division valid. At 30 frames the interval is about 0.033 s.
    return 1.0 / std::max(m_frameRate, 1);
}

void ZT_X11_ViewMan::runDueTimers() {
    runDueTimers(std::chrono::steady_clock::now());
}

void ZT_X11_ViewMan::runDueTimers(std::chrono::steady_clock::time_point now) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (!m_timerRunning || m_popupMenu != nullptr || m_timerHeld > 0) return;
    // Hidden or iconified: no work at all. The tick that is due stays due,
    // so the first one after the window shows again comes at once.
    if (m_view != nullptr && m_view->isHidden()) return;
    if (now < m_nextTick) return;
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frameInterval()));
    // Late ticks are not caught up: the next one is a whole interval away.
    m_nextTick += interval;
    if (m_nextTick <= now) m_nextTick = now + interval;
    if (s_liveCount > 0)
        timerUpdate(now);
    else
        ZT_STD::printv("BAD TIMER AFTER ALL VIEWS CLOSED");
}

// Each round serves events, then timers, then the output those caused, and asks done before it
// sleeps. Even with zero seconds one full round runs.
void ZT_X11_ViewMan::runFor(double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool readable = true;  // the first round reads what is there
    for (;;) {
        // As a host serves it: a read only when the descriptor said so.
        if (readable)
            processEvents();
        else
            processQueuedEvents();
        runDueTimers();
        flushAndProcessQueued();
        if (done && done()) return;
        const double left =
            std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        double wait = left;
        const double timer = secondsUntilNextTimer();
        // A negative answer means that no tick is coming, so the wait is then limited only by the
        // time left.
        if (timer >= 0) wait = std::min(wait, timer);
        const int fd = getFileDescriptor();
        // Rounded up: a wait of 0.4 ms becomes 1 ms. Rounded down it would be 0, and the loop
        // would spin until the tick was due.
        const int ms = static_cast<int>(std::ceil(wait * 1000.0));
        if (fd >= 0) {
            pollfd p = {fd, POLLIN, 0};
            readable = poll(&p, 1, ms) > 0;
        } else {
            // With no descriptor, poll serves as a plain sleep.
            poll(nullptr, 0, ms);
            readable = false;
        }
    }
}

// --- Painting ---

ZT_Context* ZT_X11_ViewMan::getGraphicsContext() {
    return m_context.get();
}

// The new context is not kept here; the raw pointer handed back is the only one this method
// leaves.
ZT_Context* ZT_X11_ViewMan::createGraphicsContext(int32_t width, int32_t height) {
    auto* context = new ZT_Cairo_Context(ZT_Cairo_Context::Kind::Offscreen);
    context->setSize(width, height);
    return context;
}

void ZT_X11_ViewMan::setGuiScale(float scale) {
    ZT_ViewMan::setGuiScale(scale);
    if (m_view != nullptr && m_rootControl != nullptr) {
        // The frame is computed from the root control's unscaled bounds each time, so repeated
        // scale changes do not build up rounding errors.
        const ZT_Rect& root = m_rootControl->getBounds();
        m_view->initFrame({0, 0, static_cast<float>(scaledPixels(root.w, getGuiScale())),
                           static_cast<float>(scaledPixels(root.h, getGuiScale()))});
    }
}

void ZT_X11_ViewMan::requestGuiScale(float scale) {
    // The scale held by the base is always the product with the content scale; setContentScale
    // relies on that when it divides the old factor out again.
    ZT_ViewMan::requestGuiScale(scale * m_contentScale);
}

void ZT_X11_ViewMan::setContentScale(float factor) {
    // The negated test also turns away NaN, and keeping the factor above zero keeps the division
    // below valid.
    if (!(factor > 0.0f) || factor == m_contentScale) return;
    // Must be worked out before m_contentScale is overwritten. With a GUI scale of 1.5 at content
    // scale 1, a factor of 2 asks for 3.0; going back to 1 divides 3.0 by 2 and asks for 1.5
    // again.
    const float base = getGuiScale() / m_contentScale;
    m_contentScale = factor;
    setGuiScale(base * factor);
}

// Cuts the bands above and below at full width first, then the left and right pieces from what
// remains. For {0,0,100,100} around {20,30,40,10} it sends {0,0,100,30}, {0,40,100,60},
// {0,30,20,10} and {60,30,40,10}. A rectangle wholly inside the excluded one sends nothing.
void ZT_X11_ViewMan::invalidateAroundExcluded(const ZT_Rect& rect) {
    const ZT_Rect& e = m_inputExcludedRect;
    if (!(e.w > 0.0f) || !rectsTouch(rect, e)) {
        invalidateRegion(rect);
        return;
    }
    ZT_Rect r = rect;
    if (e.y > r.y) {
        invalidateRegion({r.x, r.y, r.w, e.y - r.y});
        r.h -= e.y - r.y;
        r.y = e.y;
    }
    if (r.y + r.h > e.y + e.h) {
        const float h = (r.y + r.h) - (e.y + e.h);
        invalidateRegion({r.x, e.y + e.h, r.w, h});
        r.h -= h;
    }
    if (e.x > r.x) {
        invalidateRegion({r.x, r.y, e.x - r.x, r.h});
        r.w -= e.x - r.x;
        r.x = e.x;
    }
    if (r.x + r.w > e.x + e.w) invalidateRegion({e.x + e.w, r.y, (r.x + r.w) - (e.x + e.w), r.h});
}

void ZT_X11_ViewMan::paint(const ZT_Rect* rect) {
    // A given rectangle goes straight to the view and leaves the ring of dirty rectangles
    // untouched.
    if (rect != nullptr) {
        invalidateAroundExcluded(*rect);
        return;
    }
    // The ring of 8, in up to 8 passes from the ring index; a rectangle of
    // area 1 or less is dropped.
    int32_t index =
        m_paintStartIndex >= 0 && m_paintStartIndex < kNumDirtyRects ? m_paintStartIndex : 0;
    for (int32_t pass = 0; pass < kNumDirtyRects; ++pass) {
        bool found = false;
        ZT_Rect next = {0, 0, 0, 0};
        int32_t slot = index;
        for (int32_t k = 0; k < kNumDirtyRects && !found; ++k) {
            slot = (index + k) % kNumDirtyRects;
            next = m_dirtyRects[slot];
            // Each slot is emptied as it is read, so a rectangle is handed over once and those too
            // small to count are cleared as well.
            m_dirtyRects[slot] = {0, 0, 0, 0};
            found = next.w * next.h > 1.0f;
        }
        if (!found) {
            // A scan that finds nothing ends one slot before its start, so this gives the starting
            // index back. With slots 2 and 5 filled and a start at 2, the passes take 2, then 5,
            // then nothing, and 5 is kept for the next call.
            index = (slot + 1) % kNumDirtyRects;
            break;
        }
        index = slot;
        invalidateAroundExcluded(next);
    }
    m_paintStartIndex = index;
}

void ZT_X11_ViewMan::redrawAll() {
    if (m_rootControl == nullptr) return;
    redrawRect(&m_rootControl->getBounds());
}

void ZT_X11_ViewMan::invalidateRegion(const ZT_Rect& rect) {
    if (m_view == nullptr) return;
    const float g = getGuiScale();
    const float x = rect.x * g, y = rect.y * g, w = rect.w * g, h = rect.h * g;
    // At scale 1.5, x 10.5 and width 20 become 15.75 to 45.75 in pixels, sent as 14 to 46. The
    // near edges stop at 0 and the far ones at the root control's scaled size.
    const float left = std::max(0.0f, std::floor(x) - 1.0f);
    const float top = std::max(0.0f, std::floor(y) - 1.0f);
    float right = std::floor(x + w) + 1.0f;
    float bottom = std::floor(y + h) + 1.0f;
    if (m_rootControl != nullptr) {
        const ZT_Rect& root = m_rootControl->getBounds();
        right = std::min(right, std::ceil(g * (root.x + root.w)));
        bottom = std::min(bottom, std::ceil(g * (root.y + root.h)));
    }
    m_view->flippedUpdateRegion({left, top, right - left, bottom - top});
}

void ZT_X11_ViewMan::runLayoutClients() {
    m_layoutInProgress = true;
    // Loops over a copy of the list, so a layout() that adds or removes clients does not
    // invalidate the iteration.
    for (ZT_LayoutClient* client : std::vector<ZT_LayoutClient*>(getLayoutClients()))
        client->layout();
    m_layoutInProgress = false;
}

void ZT_X11_ViewMan::paintRegion(const ZT_Rect& rect) {
    if (m_context == nullptr) return;
    followPreferences();
    m_context->setTextAntialiasing(m_textAntialiasing);
    // The view asks in pixels while the controls paint in GUI units: at scale 2, {20,40,100,60}
    // becomes {10,20,50,30}.
    const float inverse = 1.0f / getGuiScale();
    const ZT_Rect region = {rect.x * inverse, rect.y * inverse, rect.w * inverse, rect.h * inverse};
    paintSnapped(m_context.get(), region);
    // Painted after the controls, so that the text fields lie on top of them.
    m_textInput->paint(m_context.get(), region);
    if (!m_firstPaintRegionLogged) {
        m_firstPaintRegionLogged = true;
        ZT_STD::printv("ZT_X11_ViewMan::paintRegion time since ViewMan started %f",
                       millisecondsSinceStart());
        ZT_STD::printv("%s: %f %f %f %f", "bounds", region.x, region.y, region.w, region.h);
    }
}

int32_t ZT_X11_ViewMan::getViewUpdateStrategy() {
    followPreferences();
    return s_strategy;
}

void ZT_X11_ViewMan::readViewUpdateStrategy() {
    // A hook for subclasses, called before each reading of the preference; here it does nothing
    // and its result is not used.
    viewUpdateHook();
    const char* value = getOrCreatePreference("AllViews", "Cocoa View Updates", 0, "ECO", 1);
    const std::string text = value != nullptr ? value : "";
    if (text == "SMOOTH") {
        if (s_strategy == ZT_ViewUpdate_Eco)
            ZT_STD::printv("Cocoa draws optimized (artifacts? issues?)");
        s_strategy = ZT_ViewUpdate_Smooth;
    } else if (text == "ECO" || text == "AUTO") {
        if (s_strategy == ZT_ViewUpdate_Smooth) ZT_STD::printv("Cocoa schedules rectangles itself");
        s_strategy = ZT_ViewUpdate_Eco;
    } else {
        // An unknown text changes nothing: the strategy in force, shared by every editor in the
        // process, stays.
        ZT_STD::printv("Unknown COCOA_VIEW_UPDATE_STRATEGY: %s", text.c_str());
    }
}

int32_t ZT_X11_ViewMan::getFrameRate() {
    const char* value = getOrCreatePreference("AllViews", "Editor Frame Rate", 0, "30", 1);
    int rate = 0;
    if (value == nullptr || std::sscanf(value, "%d", &rate) != 1) rate = 20;
    // So "200" gives 120, "5" gives 12, and "60 fps" gives 60, since the scan stops after the
    // number.
    return std::clamp(rate, 12, 120);
}

void ZT_X11_ViewMan::followPreferences() {
    // One comparison per call while nothing changed: the idle frame timer
    // reads no preference (reading the frame rate at every tick and the
    // antialiasing at every paint cost a look-up each).
    if (getPreferenceChangeCount() == m_preferencesReadAt) return;
    m_frameRate = getFrameRate();
    const char* antialiasing = getOrCreatePreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    m_textAntialiasing = antialiasing != nullptr && std::strcmp(antialiasing, "YES") == 0;
    readViewUpdateStrategy();
    // After the reads: creating a missing preference is a change too.
    m_preferencesReadAt = getPreferenceChangeCount();
}

// --- Pointer, size, activity ---

vec2 ZT_X11_ViewMan::getMouseLocation() {
    vec2 point = {0, 0};
    // When the view reports the pointer as not inside, the point is returned as that call left it,
    // without scaling.
    if (m_view == nullptr || !m_view->pointerInView(&point)) return point;
    const float scale = m_context->getScaleFactor();
    return {point.x / scale, point.y / scale};
}

vec2 ZT_X11_ViewMan::getSafeViewSize() {
    if (m_view == nullptr) return {0, 0};
    const vec2 size = m_view->viewSafeSize();
    // A width of -1 is the view's sign for no size, passed on as {0, 0}.
    return size.x == -1.0f ? vec2{0, 0} : size;
}

void ZT_X11_ViewMan::setEditorActive(bool active) {
    // Only the step from inactive to active looks for outside changes to the presets, so further
    // presses in an active editor do not repeat the check.
    if (active && !m_editorActive && m_viewInterface != nullptr)
        if (ModulePresetList* list = m_viewInterface->findModulePresetList("Presets"))
            ZT_PresetLists::checkExternalChanges(list);
    m_editorActive = active;
}

// --- Frame timer and input ---

void ZT_X11_ViewMan::timerUpdate(std::chrono::steady_clock::time_point now) {
    // The base's tick comes first because it collects the invalid rectangles that the view then
    // draws; the other way round they would wait for the next tick.
    ZT_ViewMan::timerUpdate(now);
    if (m_view != nullptr) m_view->doTimerBasedUpdate();
}

bool ZT_X11_ViewMan::handleMouseDown(vec2* point, uint32_t modifiers) {
    setEditorActive(true);
    // A press elsewhere ends an inline field without taking its text.
    if (m_textInput->isInlineOpen()) abortTextInput(true);
    return ZT_ViewMan::handleMouseDown(point, modifiers);
}

void ZT_X11_ViewMan::handleMouseMove(vec2* point, uint32_t modifiers) {
    // While an inline field is open, pointer moves do not reach the controls.
    if (m_textInput->isInlineOpen()) return;
    ZT_ViewMan::handleMouseMove(point, modifiers);
}

void ZT_X11_ViewMan::handlePresetNameChanged() {
    if (m_displayChain == nullptr) {
        ZT_STD::printv("void ZT_X11_ViewMan::handlePresetNameChanged displayChain == NULL");
        return;
    }
    if (m_viewInterface == nullptr) return;
    ModulePresetList* list = m_viewInterface->findModulePresetList("Presets");
    if (list == nullptr) return;
    std::string name = ZT_PresetLists::currentPresetName(list);
    // The message carries a pointer into the local string, valid only during this call; a receiver
    // that needs the name later has to copy it.
    m_displayChain->receiveMessage(this, 63, 0, name.data());
}

void ZT_X11_ViewMan::loadImageFolder(const std::string& folder, int32_t flag) {
    ZT_scanImageFolder(*this, folder, 0);
}

void ZT_X11_ViewMan::loadMultiFrameGraphics(const std::string& folder, int32_t pathId) {
    ZT_scanImageFolder(*this, folder, pathId);
}
