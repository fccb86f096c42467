// ZT_VST3_ViewInterface: what a VST3 host gets from createView("editor"),
// the IPlugView through which it places the editor in its window, sizes
// it, forwards keys and removes it; and the editor's door to the engine
// (the ZT_Base_View_Interface part), which reaches the engine and the host
// through the processor that made it.
//
// On Linux the view is an X11 child window ("X11EmbedWindowID"): attached
// makes the native view (ZT_Pulsemire_X11View) in the host's window and
// the view manager (ZT_X11_ViewMan) over it, and removed tears both down.
// The child window maps itself: hosts that speak XEmbed would map it, many
// (Ardour, Qtractor) only hand over a parent. Hosts own the GUI thread and
// its loop, so the editor runs from the host's run loop (Linux IRunLoop,
// asked of the plug-in frame, else of the host context): one event handler
// on the X connection's file descriptor and one timer at the editor's frame
// interval, which runs the editor's frame timer, the process's main run
// loop and, while the editor is open, the engine's housekeeping
// (ZT_VST3_Processor::editorTick). While the window cannot be seen (hosts
// hide a closed plug-in window) the timer comes 4 times a second instead:
// the frame timer does nothing then, and the rest waits that long at
// most; the event handler hears the window shown again. removed
// unregisters both. Without a run loop the editor is shown but never
// served (logged).
//
// Sizes: getSize is the editor's real size from the first question on: a
// getSize before the first attached builds the editor without a window
// (its script read, its size known) and attached then only puts it into
// the host's window, so a host opens its frame at the full size at once
// (a default of 1200 x 600 before the first opening made hosts that trust
// getSize clip the editor). After removed the size stays what it was.
// onSize takes the host's rectangle (before attached it is only recorded);
// canResize answers false (the editor has the size its GUI script and GUI
// scale give), and checkSizeConstraint answers that size whatever the host
// proposes. A GUI scale change asks the host for the new size
// (resizeView). The content scale factor (IPlugViewContentScaleSupport, a
// HiDPI screen) multiplies the pixels per point on top of the GUI scale
// and asks for the new size too.
//
// Calls at the wrong time are answered, never obeyed half: attached while
// attached is refused (kResultFalse, logged: the open editor stays where
// it is); removed without attached tears down what a getSize built and
// answers kResultOk. attached, removed, onSize, getSize, the timer and the
// event handler run like every main-thread entry point of the processor
// (ZT_VST3_Processor::editorCall: the housekeeping lock held, exceptions
// caught and logged); an attached that fails answers kInternalError and
// leaves no editor behind.
//
// Edits: view_setParameter sets the engine, then tells the host
// (performEdit with the published number and the normalised value);
// gestures are beginEdit and endEdit. Host automation and engine changes
// reach the controls only through the door's queue (extern_setParameter,
// any thread), delivered by the next frame tick, and only while attached.
//
// The processor keeps one reference from the first createView on. It hands
// the object to one host holder at a time: while a host holds it (or it is
// attached), a further createView is refused (ZT_VST3_Processor::createView),
// so that no two windows share one view; once the host released it, the
// next createView hands it out again.
//
// Thread contract: every IPlugView call, the timer and the event handler
// on the host's main thread; addRef and release on any thread;
// extern_setParameter and presentPresetChanged on any thread (queued).
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"
#include "ZT_View/Interface/ZT_Base_View_Interface.h"

#include <atomic>
#include <memory>

class ZT_VST3_Processor;
class ZT_Pulsemire_X11View;
class ZT_X11_ViewMan;

class ZT_VST3_ViewInterface : public ZT_Vst3::Object, public ZT_Base_View_Interface {
public:
    using tresult = ZT_Vst3::tresult;

    // With one reference (the processor's).
    explicit ZT_VST3_ViewInterface(ZT_VST3_Processor* processor);

    ZT_Vst3::IPlugView* plugView() { return &m_viewFace; }

    // ---- IPlugView ----
    tresult isPlatformTypeSupported(ZT_Vst3::FIDString type);
    // `parent`: the host window's XID.
    tresult attached(void* parent, ZT_Vst3::FIDString type);
    tresult removed();
    tresult onWheel(float) { return ZT_Vst3::kResultOk; }
    tresult onKeyDown(ZT_Vst3::char16 key, ZT_Vst3::int16 keyCode, ZT_Vst3::int16 modifiers);
    tresult onKeyUp(ZT_Vst3::char16, ZT_Vst3::int16, ZT_Vst3::int16) { return ZT_Vst3::kResultOk; }
    tresult getSize(ZT_Vst3::ViewRect* size);
    tresult onSize(ZT_Vst3::ViewRect* newSize);
    tresult onFocus(ZT_Vst3::TBool) { return ZT_Vst3::kResultOk; }
    tresult setFrame(ZT_Vst3::IPlugFrame* frame);
    tresult canResize() { return ZT_Vst3::kResultFalse; }
    tresult checkSizeConstraint(ZT_Vst3::ViewRect* rect);

    // ---- IPlugViewContentScaleSupport ----
    tresult setContentScaleFactor(float factor);

    // ---- ITimerHandler, IEventHandler (the host's run loop) ----
    void onTimer();
    void onFDIsSet(int fd);

    // ---- the editor's door ----
    ZT_AudioMan* getAudioMan() override;
    // Asks the host for the new size (pixels) while a frame is held.
    void setSize(int32_t width, int32_t height) override;
    void view_setParameter(int32_t index, void* value) override;
    void extern_setParameter(int32_t index, void* value, bool published) override;
    void setParameterGesture(int32_t index, bool begin) override;
    void* getNativeView() override;
    void nativePresetChanged(const char* name) override;
    void setStateInfo(const void* data, int32_t size, const char* moduleName,
                      int32_t flags = 0) override;

    // The processor goes: the editor closes and nothing reaches it again.
    void processorGone();
    // Whether the editor exists (attached, or built by getSize).
    bool isEditorBuilt() const { return m_viewManager != nullptr; }
    bool isAttached() const { return m_attached.load(std::memory_order_acquire); }
    // Whether anyone but the processor holds a reference: a host's view,
    // or the host's run loop while the editor is attached.
    bool isHeldByHost() const { return refCount() > 1; }
    ZT_X11_ViewMan* viewMan() const { return m_viewManager; }
    ZT_Pulsemire_X11View* nativeView() const { return m_nativeView.get(); }
    float contentScale() const { return m_contentScale; }

    // The key and modifier tables of onKeyDown: the editor's key
    // (ZT_EditorKeys.h; ZT_Key::NoCode for none) for a VST3 virtual key code,
    // and the editor's mask (ZT_Modifier) for VST3 modifiers.
    static int32_t editorKey(ZT_Vst3::int16 keyCode);
    static uint32_t editorModifiers(ZT_Vst3::int16 modifiers);

private:
    ~ZT_VST3_ViewInterface() override;
    // The bodies of the IPlugView calls, run inside editorCall.
    tresult attachEditor(void* parent);
    void removeEditor();
    // Builds the editor without a window (native view offscreen, view
    // manager, GUI script) unless it exists; its size into m_viewRect.
    void buildEditor();
    // Deletes the editor, attached or not.
    void tearDownEditor();
    void registerWithRunLoop();
    void unregisterFromRunLoop();
    // The timer's interval for the window as it is now: the frame interval
    // while it can be seen (kRestingTimerMilliseconds at least while it
    // rests), kHiddenTimerMilliseconds while not.
    ZT_Vst3::uint64 timerMilliseconds();
    // After each tick and event: the timer registered again when the
    // window was shown or hidden, or began or ended resting, since.
    void followTimerPace();
    void requestHostSize(int32_t width, int32_t height);

    ZT_VST3_Processor* m_processor;
    ZT_Vst3::Ptr<ZT_Vst3::IPlugFrame> m_frame;
    ZT_Vst3::Ptr<ZT_Vst3::IRunLoop> m_runLoop;
    bool m_timerRegistered = false, m_handlerRegistered = false;
    bool m_timerForHidden = false;            // registered at the hidden interval
    bool m_timerResting = false;              // registered at the resting interval
    uint32_t m_quietTicks = 0;                // timer calls in a row that painted nothing
    uint64_t m_paintedAtLastTimer = 0;        // the view's painted regions then
    float m_viewRect[4] = {0, 0, 1200, 600};  // x, y, width, height
    bool m_sizeKnown = false;                 // m_viewRect holds the editor's own size
    std::atomic<bool> m_attached{false};
    std::unique_ptr<ZT_Pulsemire_X11View> m_nativeView;
    ZT_X11_ViewMan* m_viewManager = nullptr;  // owned while attached
    float m_contentScale = 1.0f;
    ZT_Vst3::Face<ZT_Vst3::IPlugView> m_viewFace;
    ZT_Vst3::Face<ZT_Vst3::IPlugViewContentScaleSupport> m_scaleFace;
    ZT_Vst3::Face<ZT_Vst3::ITimerHandler> m_timerFace;
    ZT_Vst3::Face<ZT_Vst3::IEventHandler> m_eventFace;
};
