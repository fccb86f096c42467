// The editor side of the in-tree host, as a Linux host shows a plug-in's
// editor: the controller's "editor" view in a top-level X window of the
// host, through the plug-in frame (HostPlugFrame), which also offers the
// host's run loop (Linux IRunLoop: timers and file-descriptor handlers,
// served with poll on the host's thread when the host runs).
//
// Two kinds of host (Style). XEmbed, like the reference host: it reads the
// XEmbed information of every child window the moment the child appears
// (CreateNotify) and refuses a child without _XEMBED_INFO (never maps it);
// a child with it is embedded (XEMBED_EMBEDDED_NOTIFY, then mapped by the
// host). Plain, like Ardour and Qtractor: it hands over its window and
// speaks no XEmbed, maps no child and refuses none; a plug-in whose child
// does not map itself stays invisible there. Either way a view's
// resizeView resizes the host window and answers with onSize.
//
// Thread contract: one thread, the host's main thread; the host has an X
// connection of its own.
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace ZT_Vst3 {

class HostPlugFrame : public Object {
public:
    HostPlugFrame();
    ~HostPlugFrame() override;
    IPlugFrame* face() { return &m_frameFace; }

    // IPlugFrame: recorded, then handed to onResize (which answers).
    tresult resizeView(IPlugView* view, ViewRect* newSize);
    std::function<tresult(IPlugView*, const ViewRect&)> onResize;
    const std::vector<ViewRect>& resizes() const { return m_resizes; }

    // IRunLoop: handlers and timers are kept with a reference.
    tresult registerEventHandler(IEventHandler* handler, int fd);
    tresult unregisterEventHandler(IEventHandler* handler);
    tresult registerTimer(ITimerHandler* handler, uint64 milliseconds);
    tresult unregisterTimer(ITimerHandler* handler);
    int timerCount() const { return static_cast<int>(m_timers.size()); }
    int handlerCount() const { return static_cast<int>(m_handlers.size()); }
    // How many timer callbacks (onTimer) and event handler callbacks
    // (onFDIsSet) run has made so far: what a waiting test counts instead
    // of time, e.g. that the plug-in read its input and ticked once since.
    uint64_t timerCallbacks() const { return m_timerCallbacks; }
    uint64_t handlerCallbacks() const { return m_handlerCallbacks; }
    // Whether a handler's descriptor has something to read now (the next
    // run calls that handler).
    bool inputPending() const;

    // Serves the handlers whose descriptor is readable and the due timers
    // for `seconds`, or until `done` answers true (checked after every
    // round); `extraFd` (the host's own connection) wakes the loop too and
    // `extra` runs in the first round and in each round after it was
    // readable (a host's own reads cost it, not the plug-in, and read
    // nothing in between).
    void run(double seconds, const std::function<bool()>& done = {}, int extraFd = -1,
             const std::function<void()>& extra = {});

private:
    struct Timer {
        ITimerHandler* handler;
        uint64 milliseconds;
        double due;  // seconds
    };
    struct Handler {
        IEventHandler* handler;
        int fd;
    };
    std::vector<Timer> m_timers;
    std::vector<Handler> m_handlers;
    std::vector<ViewRect> m_resizes;
    uint64_t m_timerCallbacks = 0, m_handlerCallbacks = 0;
    Face<IPlugFrame> m_frameFace;
    Face<IRunLoop> m_runLoopFace;
};

class HostEditor {
public:
    enum class Verdict { Unseen, Embedded, Refused };
    enum class Style { XEmbed, Plain };

    // Creates the controller's editor view, gives it the frame, makes the
    // host window of the view's size on `display` ("": $DISPLAY), attaches
    // the view and serves until its child window appeared (at most 5 s).
    // Null and a reason on failure.
    static std::unique_ptr<HostEditor> open(IEditController* controller, std::string& error,
                                            const std::string& display = "",
                                            Style style = Style::XEmbed);
    // The same in two steps, for a host that asks for its views first and
    // attaches them later (one window per view, as a host's "second
    // window" option does): `prepare` takes a view the controller made
    // (its reference adopted; null gives null), gives it the frame and
    // makes the host window; `attach` attaches the view and serves until
    // its child window appeared, false and a reason on failure.
    static std::unique_ptr<HostEditor> prepare(IPlugView* view, std::string& error,
                                               const std::string& display = "",
                                               Style style = Style::XEmbed);
    bool attach(std::string& error);
    // removed, the frame taken back, the view released, the window gone
    // (attached or not, as hosts close their windows).
    ~HostEditor();
    HostEditor(const HostEditor&) = delete;
    HostEditor& operator=(const HostEditor&) = delete;

    IPlugView* view() const { return m_view.get(); }
    HostPlugFrame& frame() { return *m_frame; }
    // The host's window (the view's parent) and the plug-in's child.
    uint64_t window() const { return m_window; }
    uint64_t child() const { return m_child; }
    Verdict verdictOf(uint64_t child) const;
    // The flags word of a child's _XEMBED_INFO (-1: none was read).
    long xembedFlagsOf(uint64_t child) const;
    // The host window's size now.
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Whether the plug-in's child can be seen (it and the host window
    // mapped: the server's map state IsViewable), and its size.
    bool childViewable() const;
    bool childSize(int* width, int* height) const;
    // Hides and shows the host window as hosts hide a closed plug-in
    // window (unmapped, the view stays attached).
    void hideWindow();
    void showWindow();

    // Serves the plug-in's handlers and timers and the host's own events.
    void run(double seconds, const std::function<bool()>& done = {});

private:
    HostEditor() = default;
    void serveHostEvents();
    void check(unsigned long child);
    tresult resize(IPlugView* view, const ViewRect& r);

    _XDisplay* m_display = nullptr;
    Style m_style = Style::XEmbed;
    unsigned long m_window = 0, m_child = 0;
    unsigned long m_xembed = 0, m_xembedInfo = 0;
    int m_width = 0, m_height = 0;
    Ptr<IPlugView> m_view;
    HostPlugFrame* m_frame = nullptr;  // one reference held
    std::map<uint64_t, Verdict> m_verdicts;
    std::map<uint64_t, long> m_flags;
};

}  // namespace ZT_Vst3
