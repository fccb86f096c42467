#include "ZT_VST3/ZT_VST3_ViewInterface.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_PlatformWindow.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ZT_Vst3;

namespace {

// The editor's timer on the host's loop fires at the frame interval (33 ms
// at the default 30 frames a second): finer would only wake the host for
// nothing (a 10 ms timer woke it 100 times a second), and the engine's
// 50 ms housekeeping, which it also serves, comes at most one frame late.
// Never under 5 ms, whatever the frame-rate preference says.
constexpr uint64 kMinimumTimerMilliseconds = 5;
// While the window cannot be seen the frame timer does no work; the
// process's main run loop (file-system events, finished searches) and the
// engine's housekeeping at rest (ZT_AudioMan::kRestInterval) wait at most
// this long. A hidden editor woke its host 30 times a second.
constexpr uint64 kHiddenTimerMilliseconds = 250;
// An editor that painted nothing and heard no event for a second of ticks
// rests: its timer comes 10 times a second until the next paint or event,
// which brings back the frame interval. Each timer call wakes the host's
// loop, whose round costs the host as much as the idle tick costs us: in
// Ardour 7 under Xvfb, +0.70 % of a core on its GUI thread with the editor
// open at 30 calls a second (machine load 25 to 34).
constexpr uint32_t kQuietTicksBeforeResting = 30;
constexpr uint64 kRestingTimerMilliseconds = 100;

}  // namespace

ZT_VST3_ViewInterface::ZT_VST3_ViewInterface(ZT_VST3_Processor* processor)
    : m_processor(processor),
      m_viewFace(&Bind::kPlugView<ZT_VST3_ViewInterface>, this),
      m_scaleFace(&Bind::kPlugViewContentScaleSupport<ZT_VST3_ViewInterface>, this),
      m_timerFace(&Bind::kTimerHandler<ZT_VST3_ViewInterface>, this),
      m_eventFace(&Bind::kEventHandler<ZT_VST3_ViewInterface>, this) {
    m_roundIntegers = true;
    addFace(IPlugView::iid, &m_viewFace);
    addFace(IPlugViewContentScaleSupport::iid, &m_scaleFace);
    addFace(ITimerHandler::iid, &m_timerFace);
    addFace(IEventHandler::iid, &m_eventFace);
}

ZT_VST3_ViewInterface::~ZT_VST3_ViewInterface() {
    removed();
    m_frame.reset();
}

void ZT_VST3_ViewInterface::processorGone() {
    removed();
    m_processor = nullptr;
}

ZT_AudioMan* ZT_VST3_ViewInterface::getAudioMan() {
    return m_processor != nullptr ? m_processor->audioMan() : nullptr;
}

// ---------------------------------------------------------------- IPlugView

tresult ZT_VST3_ViewInterface::isPlatformTypeSupported(FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                                    : kResultFalse;
}

tresult ZT_VST3_ViewInterface::attached(void* parent, FIDString) {
    if (m_processor == nullptr) return kResultFalse;
    tresult answer = kResultFalse;
    if (m_processor->editorCall("attached", [&] { answer = attachEditor(parent); })) return answer;
    // Failed half way (logged): nothing of it stays, the host sees an
    // editor that did not open.
    m_processor->editorCall("attached", [&] { removeEditor(); });
    return kInternalError;
}

tresult ZT_VST3_ViewInterface::attachEditor(void* parent) {
    ZT_STD::printv("ZT_VST3_ViewInterface::attached");
    if (isAttached()) {
        // A second window would take the editor out of the first one.
        ZT_STD::printv("ZT_VST3_ViewInterface::attached: already attached, refused");
        return kResultFalse;
    }
    if (getAudioMan() == nullptr) return kResultFalse;
    buildEditor();
    ZT_Rect rect = {0, 0, m_viewRect[2], m_viewRect[3]};
    // The child window carries its XEmbed information from the start and
    // maps itself.
    if (!m_nativeView->embed(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent)), rect))
        ZT_STD::printv("ZT_VST3_ViewInterface::attached: no window, the editor stays hidden");
    m_viewManager->windowAttached();
    m_viewRect[0] = m_viewRect[1] = 0;
    m_attached.store(true, std::memory_order_release);
    registerWithRunLoop();
    if (m_processor != nullptr) m_processor->editorOpened();
    requestHostSize(static_cast<int32_t>(rect.w), static_cast<int32_t>(rect.h));

    const std::string name = ZT_PresetLists::currentPresetName(findModulePresetList("Presets"));
    ZT_STD::printv("presentPresetChanged(); from attach Editor %s", name.c_str());
    presentPresetChanged();
    m_viewManager->handlePresetNameChanged();
    ZT_STD::printv("/ handlePresetNameChanged(); from attach Editor %s", name.c_str());
    return kResultOk;
}

void ZT_VST3_ViewInterface::buildEditor() {
    if (m_viewManager != nullptr) return;
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr) return;
    ZT_ProcessDescription description;
    std::memcpy(&description, engine->getProcessDescription(), sizeof description);

    // The value controls live above the editor core; their types are
    // filled into the registry before the first script is read.
    ZT_ControlFactories::provideControlFactories();
    m_nativeView = std::make_unique<ZT_Pulsemire_X11View>();
    m_viewManager = new ZT_X11_ViewMan(this, nullptr, this, m_nativeView.get());
    m_nativeView->setViewMan(m_viewManager, false);
    m_viewManager->setProcessDescription(&description);
    ZT_Rect rect = {0, 0, m_viewRect[2], m_viewRect[3]};
    m_viewManager->setUpGUI(&description, &rect);
    // The image loader waits for the first load of the preset lists; an
    // editor that keeps none lets it start at once.
    if (getNumModulePresetLists() == 0) m_viewManager->setImagesMayLoad(true);
    if (m_contentScale != 1.0f) m_viewManager->setContentScale(m_contentScale);
    m_viewRect[2] = m_nativeView->getFrameWidth();
    m_viewRect[3] = m_nativeView->getFrameHeight();
    m_sizeKnown = true;
}

tresult ZT_VST3_ViewInterface::removed() {
    if (m_processor == nullptr) {
        removeEditor();  // the processor went: nothing to lock against
        return kResultOk;
    }
    m_processor->editorCall("removed", [&] { removeEditor(); });
    return kResultOk;
}

void ZT_VST3_ViewInterface::removeEditor() {
    const bool wasAttached = m_attached.exchange(false, std::memory_order_acq_rel);
    if (m_nativeView == nullptr && m_viewManager == nullptr && !wasAttached) {
        ZT_STD::printv("ZT_VST3_ViewInterface::removed: but there is no cocoaview");
        return;
    }
    ZT_STD::printv("ZT_VST3_ViewInterface::removed ()");
    unregisterFromRunLoop();
    if (m_processor != nullptr && wasAttached) m_processor->editorClosed();
    tearDownEditor();
    ZT_STD::printv("ZT_VST3_ViewInterface::removed: delete cocoaView");
}

void ZT_VST3_ViewInterface::tearDownEditor() {
    if (m_nativeView != nullptr) m_nativeView->setViewMan(nullptr, false);
    if (m_viewManager != nullptr) {
        clearModulePresetLists();
        // The destructor runs the tear-down (beforeDelete).
        delete m_viewManager;
        m_viewManager = nullptr;
        m_viewMan = nullptr;
    }
    m_nativeView.reset();
}

int32_t ZT_VST3_ViewInterface::editorKey(int16 keyCode) {
    if (keyCode >= VKEY_FIRST_ASCII) return keyCode - 80;
    switch (keyCode) {
        case KEY_SPACE:
            return ' ';
        case KEY_RETURN:
            return ZT_Key::Return;
        case KEY_ESCAPE:
            return ZT_Key::Escape;
        case KEY_LEFT:
            return ZT_Key::Left;
        case KEY_UP:
            return ZT_Key::Up;
        case KEY_RIGHT:
            return ZT_Key::Right;
        case KEY_DOWN:
            return ZT_Key::Down;
        case KEY_F1:
            return 'g';
        case KEY_F2:
            return 'c';
        case KEY_F3:
            return 's';
        case KEY_F4:
            return 'i';
        case KEY_F5:
            return 'h';
        default:
            return ZT_Key::NoCode;
    }
}

uint32_t ZT_VST3_ViewInterface::editorModifiers(int16 modifiers) {
    uint32_t mask = 0;
    if (modifiers & kShiftKey) mask |= ZT_Modifier::Shift;
    if (modifiers & kControlKey) mask |= ZT_Modifier::Control;
    if (modifiers & kAlternateKey) mask |= ZT_Modifier::Option;
    if (modifiers & kCommandKey) mask |= ZT_Modifier::Command;
    return mask;
}

tresult ZT_VST3_ViewInterface::onKeyDown(char16, int16 keyCode, int16 modifiers) {
    if (m_viewManager == nullptr || m_processor == nullptr) return kResultFalse;
    bool used = false;
    m_processor->editorCall("onKeyDown", [&] {
        used = m_viewManager != nullptr &&
               m_viewManager->handleKeyEvent(editorKey(keyCode), editorModifiers(modifiers));
    });
    return used ? kResultTrue : kResultFalse;
}

tresult ZT_VST3_ViewInterface::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    // The first question builds the editor (offscreen) to learn its size;
    // a failure leaves the size as it was.
    if (!m_sizeKnown && m_processor != nullptr &&
        !m_processor->editorCall("getSize", [&] { buildEditor(); }))
        m_processor->editorCall("getSize", [&] { tearDownEditor(); });
    size->left = static_cast<int32>(m_viewRect[0]);
    size->top = static_cast<int32>(m_viewRect[1]);
    size->right = static_cast<int32>(m_viewRect[0] + m_viewRect[2]);
    size->bottom = static_cast<int32>(m_viewRect[1] + m_viewRect[3]);
    return kResultOk;
}

tresult ZT_VST3_ViewInterface::onSize(ViewRect* r) {
    if (r == nullptr) return kInvalidArgument;
    auto body = [&] {
        ZT_STD::printv("onSize. %d %d %d %d", r->left, r->right, r->top, r->bottom);
        m_viewRect[0] = static_cast<float>(r->left);
        m_viewRect[1] = static_cast<float>(r->top);
        m_viewRect[2] = static_cast<float>(r->right - r->left);
        m_viewRect[3] = static_cast<float>(r->bottom - r->top);
        // Before attached the host's rectangle is only recorded: the
        // editor keeps its own size until it is in a window.
        if (m_nativeView != nullptr && isAttached())
            m_nativeView->initFrame(
                {0, 0, std::max(m_viewRect[2], 1.0f), std::max(m_viewRect[3], 1.0f)});
    };
    if (m_processor == nullptr) {
        body();
        return kResultOk;
    }
    return m_processor->editorCall("onSize", body) ? kResultOk : kInternalError;
}

tresult ZT_VST3_ViewInterface::setFrame(IPlugFrame* frame) {
    if (frame == m_frame.get()) return kResultOk;
    m_frame = Ptr<IPlugFrame>::share(frame);
    return kResultOk;
}

tresult ZT_VST3_ViewInterface::checkSizeConstraint(ViewRect* rect) {
    // The editor's size is its script's times the scale; a host proposing
    // another learns it here.
    const float w = m_nativeView != nullptr ? m_nativeView->getFrameWidth() : m_viewRect[2];
    const float h = m_nativeView != nullptr ? m_nativeView->getFrameHeight() : m_viewRect[3];
    rect->right = rect->left + static_cast<int32>(w);
    rect->bottom = rect->top + static_cast<int32>(h);
    return kResultOk;
}

tresult ZT_VST3_ViewInterface::setContentScaleFactor(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return kInvalidArgument;
    m_contentScale = factor;
    if (m_viewManager != nullptr && m_processor != nullptr)
        m_processor->editorCall("setContentScaleFactor", [&] {
            m_viewManager->setContentScale(factor);
            // Not yet in a window: getSize answers the new size.
            if (!isAttached() && m_nativeView != nullptr) {
                m_viewRect[2] = m_nativeView->getFrameWidth();
                m_viewRect[3] = m_nativeView->getFrameHeight();
            }
        });
    return kResultOk;
}

// ---------------------------------------------------------------- the host's run loop

void ZT_VST3_ViewInterface::registerWithRunLoop() {
    m_runLoop = Ptr<IRunLoop>::query(m_frame.get());
    if (!m_runLoop && m_processor != nullptr)
        m_runLoop = Ptr<IRunLoop>::query(m_processor->hostContext());
    if (!m_runLoop) {
        ZT_STD::printv("ERROR: the host offers no run loop (IRunLoop): the editor is not served");
        return;
    }
    const int fd = m_viewManager != nullptr ? m_viewManager->getFileDescriptor() : -1;
    if (fd >= 0)
        m_handlerRegistered = m_runLoop->registerEventHandler(&m_eventFace, fd) == kResultOk;
    m_timerForHidden = m_nativeView != nullptr && m_nativeView->isHidden();
    m_timerResting = false;
    m_quietTicks = 0;
    m_timerRegistered = m_runLoop->registerTimer(&m_timerFace, timerMilliseconds()) == kResultOk;
    if (!m_timerRegistered) ZT_STD::printv("ERROR: the host's run loop refused the editor's timer");
}

uint64 ZT_VST3_ViewInterface::timerMilliseconds() {
    if (m_timerForHidden) return kHiddenTimerMilliseconds;
    const double frame = m_viewManager != nullptr ? m_viewManager->frameInterval() : 1.0 / 30.0;
    const uint64 interval =
        std::max<uint64>(kMinimumTimerMilliseconds, static_cast<uint64>(frame * 1000.0));
    return m_timerResting ? std::max(interval, kRestingTimerMilliseconds) : interval;
}

void ZT_VST3_ViewInterface::followTimerPace() {
    if (!m_runLoop || !m_timerRegistered || m_nativeView == nullptr) return;
    const bool hidden = m_nativeView->isHidden();
    const bool resting = !hidden && m_quietTicks >= kQuietTicksBeforeResting;
    if (hidden == m_timerForHidden && resting == m_timerResting) return;
    m_runLoop->unregisterTimer(&m_timerFace);
    m_timerForHidden = hidden;
    m_timerResting = resting;
    m_timerRegistered = m_runLoop->registerTimer(&m_timerFace, timerMilliseconds()) == kResultOk;
    if (!m_timerRegistered) ZT_STD::printv("ERROR: the host's run loop refused the editor's timer");
}

void ZT_VST3_ViewInterface::unregisterFromRunLoop() {
    if (m_runLoop) {
        if (m_handlerRegistered) m_runLoop->unregisterEventHandler(&m_eventFace);
        if (m_timerRegistered) m_runLoop->unregisterTimer(&m_timerFace);
    }
    m_handlerRegistered = m_timerRegistered = false;
    m_runLoop.reset();
}

void ZT_VST3_ViewInterface::onTimer() {
    if (m_processor == nullptr) return;
    m_processor->editorCall("onTimer", [&] {
        // One reading of the clock serves the frame timer and both loops.
        const auto now = std::chrono::steady_clock::now();
        // The connection is read by the event handler when the host sees
        // it readable: the timer reads nothing (an idle tick made six empty
        // reads), unless the host took no handler.
        if (m_viewManager != nullptr) {
            if (m_handlerRegistered)
                m_viewManager->processQueuedEvents();
            else
                m_viewManager->processEvents();
            m_viewManager->runDueTimers(now);
        }
        // Quiet: nothing painted since the last call and nothing waits.
        if (m_nativeView != nullptr) {
            const uint64_t painted = m_nativeView->getPaintedRegionCount();
            const bool quiet =
                painted == m_paintedAtLastTimer && m_nativeView->getUpdateRects().empty();
            m_paintedAtLastTimer = painted;
            m_quietTicks = quiet ? m_quietTicks + 1 : 0;
        }
        // The file-system event streams and the preset layer's timers.
        ZT_Platform::RunLoop::main().runDue(now);
        m_processor->editorTick(now);
        if (m_viewManager != nullptr) m_viewManager->flushAndProcessQueued();
        followTimerPace();
    });
}

void ZT_VST3_ViewInterface::onFDIsSet(int) {
    if (m_processor == nullptr) return;
    m_processor->editorCall("onFDIsSet", [&] {
        if (m_viewManager == nullptr) return;
        m_viewManager->processEvents();
        m_viewManager->flushAndProcessQueued();
        m_quietTicks = 0;  // input, or the window shown: the frame interval again
        followTimerPace();
    });
}

// ---------------------------------------------------------------- sizes

void ZT_VST3_ViewInterface::setSize(int32_t width, int32_t height) {
    requestHostSize(width, height);
}

void ZT_VST3_ViewInterface::requestHostSize(int32_t width, int32_t height) {
    if (!m_frame || width <= 0 || height <= 0) return;
    ViewRect r = {0, 0, width, height};
    m_frame->resizeView(&m_viewFace, &r);
}

void* ZT_VST3_ViewInterface::getNativeView() {
    return m_nativeView.get();
}

// ---------------------------------------------------------------- the engine and the host

void ZT_VST3_ViewInterface::view_setParameter(int32_t index, void* value) {
    if (getParamInfo(index, false) == nullptr || value == nullptr) return;
    float normalized = 0.0f;
    const int32_t number = setEngineValue(index, value, &normalized);
    IComponentHandler* handler = m_processor != nullptr ? m_processor->componentHandler() : nullptr;
    if (number >= 0 && handler != nullptr)
        handler->performEdit(static_cast<ParamID>(number), normalized);
    ZT_Base_View_Interface::view_setParameter(index, value);
}

void ZT_VST3_ViewInterface::extern_setParameter(int32_t index, void* value, bool published) {
    if (isAttached()) ZT_Base_View_Interface::extern_setParameter(index, value, published);
}

void ZT_VST3_ViewInterface::setParameterGesture(int32_t index, bool begin) {
    const int32_t number = automatableNumber(index);
    IComponentHandler* handler = m_processor != nullptr ? m_processor->componentHandler() : nullptr;
    if (number < 0 || handler == nullptr) return;
    const ParamID id = static_cast<ParamID>(number);
    if (begin)
        handler->beginEdit(id);
    else
        handler->endEdit(id);
}

void ZT_VST3_ViewInterface::nativePresetChanged(const char*) {
    ZT_STD::printv("ZT_VST3_ViewInterface::nativePresetChanged");
    presentPresetChanged();
}

void ZT_VST3_ViewInterface::setStateInfo(const void* data, int32_t size, const char* moduleName,
                                         int32_t) {
    ZT_STD::printv("ZT_VST3_ViewInterface::setStateInfo called! inModuleName %s",
                   moduleName != nullptr ? moduleName : "");
    ZT_AudioMan* engine = getAudioMan();
    if (engine == nullptr || data == nullptr || size < 0) return;
    ModulePresetList* list =
        moduleName != nullptr && moduleName[0] != 0 ? findModulePresetList(moduleName) : nullptr;
    const bool moduleList = list != nullptr && ZT_PresetLists::kind(list) == 2;
    const ZT_parameter* select = moduleList ? findParameter("PCore", "SelMod") : nullptr;
    if (select != nullptr)
        if (const ZT_parameterModuleInfo* m = findModuleByLongName(moduleName))
            engine->setParameterValue(select->ParamID, false, static_cast<float>(m->moduleIndex));
    engine->setStateInfo(static_cast<const char*>(data), size, 0);
    if (select != nullptr) engine->setParameterValue(select->ParamID, false, 0.0f);
    if (!isAttached()) return;
    for (int32_t i = 0; i < m_numParams; ++i) {
        const ZT_parameter& p = m_paramInfos[i];
        if (p.type == k_meter || (p.flags & (0x100 | 0x400 | 0x10000000)) != 0) continue;
        if (void* current = getParameterValue(i))
            ZT_View_Interface::extern_setParameter(i, current, false);
    }
}
