/*
 * Shows a plug-in's editor in an X11 window and drives the plug-in's timers and descriptors while
 * it is open. HostEditor::prepare sets up the connection, the frame and the window; attach then
 * hands the window to the view and runs the loop until a child window is accepted. The loop polls
 * the X connection beside the plug-in's descriptors, so the creation of a child reaches check,
 * which judges it. No lock guards this state, so the calls belong on one thread.
 */
#include "Platform/VST3/Host/ZT_Vst3HostEditor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace ZT_Vst3 {

namespace {

double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// XEmbed's message from the embedder that tells the child it is in.
constexpr long kXEmbedEmbeddedNotify = 0;

}  // namespace

// ---------------------------------------------------------------- HostPlugFrame

HostPlugFrame::HostPlugFrame()
    : m_frameFace(&Bind::kPlugFrame<HostPlugFrame>, this),
      m_runLoopFace(&Bind::kRunLoop<HostPlugFrame>, this) {
    // Both interfaces sit on one object, so a view finds the run loop by querying the frame it was
    // given.
    addFace(IPlugFrame::iid, &m_frameFace);
    addFace(IRunLoop::iid, &m_runLoopFace);
}

HostPlugFrame::~HostPlugFrame() {
    // Gives back the references taken at registration for whatever was not unregistered.
    for (const Timer& t : m_timers) t.handler->release();
    for (const Handler& h : m_handlers) h.handler->release();
}

tresult HostPlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    // Recorded before the callback, so a request counts even when onResize is unset or refuses it.
    m_resizes.push_back(*newSize);
    return onResize ? onResize(view, *newSize) : kResultOk;
}

tresult HostPlugFrame::registerEventHandler(IEventHandler* handler, int fd) {
    if (handler == nullptr || fd < 0) return kInvalidArgument;
    handler->addRef();
    m_handlers.push_back({handler, fd});
    return kResultOk;
}

tresult HostPlugFrame::unregisterEventHandler(IEventHandler* handler) {
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                           [&](const Handler& h) { return h.handler == handler; });
    if (it == m_handlers.end()) return kInvalidArgument;
    // A handler may go in its own callback: the entry goes first.
    IEventHandler* gone = it->handler;
    m_handlers.erase(it);
    gone->release();
    return kResultOk;
}

tresult HostPlugFrame::registerTimer(ITimerHandler* handler, uint64 milliseconds) {
    if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
    handler->addRef();
    // Kept as an absolute due time, one interval ahead, so registering does not fire the timer at
    // once.
    m_timers.push_back({handler, milliseconds, steadyNow() + double(milliseconds) / 1000.0});
    return kResultOk;
}

tresult HostPlugFrame::unregisterTimer(ITimerHandler* handler) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.handler == handler; });
    if (it == m_timers.end()) return kInvalidArgument;
    // The pointer is copied because erase invalidates the iterator, and the release comes last
    // because it may destroy the handler.
    ITimerHandler* gone = it->handler;
    m_timers.erase(it);
    gone->release();
    return kResultOk;
}

void HostPlugFrame::run(double seconds, const std::function<bool()>& done, int extraFd,
                        const std::function<void()>& extra) {
    // A time of zero or less still gives one pass of extra, the due timers and done; the loop then
    // returns before it polls.
    const double end = steadyNow() + std::max(seconds, 0.0);
    bool extraReadable = true;
    // Made once for the whole run: a host's own loop should cost little
    // beside what it serves (the idle bench measures the whole process).
    std::vector<ITimerHandler*> due;
    std::vector<pollfd> fds;
    std::vector<std::pair<IEventHandler*, int>> ready;
    for (;;) {
        // The first pass calls extra unasked: events Xlib has already read into its queue no
        // longer make the descriptor readable. Later passes call it only after poll has reported
        // extraFd.
        if (extra && extraReadable) extra();
        extraReadable = false;
        // Timers due now, each once (copies: a callback may unregister).
        const double now = steadyNow();
        due.clear();
        for (Timer& t : m_timers)
            if (t.due <= now) {
                // The next due time counts from now, so missed intervals are dropped: a 20 ms
                // timer that is 70 ms late fires once and is due again in 20 ms.
                t.due = now + double(t.milliseconds) / 1000.0;
                // Holds the handler until its call, since a callback earlier in the list may
                // unregister it.
                t.handler->addRef();
                due.push_back(t.handler);
            }
        for (ITimerHandler* h : due) {
            ++m_timerCallbacks;
            h->onTimer();
            h->release();
        }
        if (done && done()) return;
        // Read again because the callbacks above took time of their own.
        const double left = end - steadyNow();
        if (left <= 0) return;
        double wait = left;
        // A timer that is already overdue counts as 0; a negative timeout would make poll wait
        // without end.
        for (const Timer& t : m_timers) wait = std::min(wait, std::max(t.due - steadyNow(), 0.0));
        // Rebuilt in each pass, since callbacks may have added or removed handlers.
        fds.clear();
        for (const Handler& h : m_handlers) fds.push_back({h.fd, POLLIN, 0});
        // Goes in last, which is what lets fds.back() below stand for it.
        if (extraFd >= 0) fds.push_back({extraFd, POLLIN, 0});
        // Rounded up: 0.4 ms cut down to 0 would spin through the loop until the timer is due,
        // while 1 ms sleeps past it.
        const int ms = static_cast<int>(std::ceil(wait * 1000.0));
        const int polled = poll(fds.data(), fds.size(), ms);
        // The test of extraFd comes first, so back() is not called on an empty list.
        extraReadable = extraFd >= 0 && fds.back().revents != 0;
        // A timeout or an interrupted poll has no descriptor to serve; the next pass looks at the
        // timers and the end time again.
        if (polled <= 0) continue;
        ready.clear();
        // Entry i of fds still belongs to handler i here, because no callback has run since the
        // list was built. The calls work on copies, as they may change m_handlers.
        for (size_t i = 0; i < m_handlers.size() && i < fds.size(); ++i)
            if (fds[i].revents != 0) {
                // Any result counts, not just POLLIN, so a handler also hears of a hang-up or an
                // error on its descriptor.
                m_handlers[i].handler->addRef();
                ready.emplace_back(m_handlers[i].handler, m_handlers[i].fd);
            }
        for (auto& [h, fd] : ready) {
            ++m_handlerCallbacks;
            h->onFDIsSet(fd);
            h->release();
        }
    }
}

bool HostPlugFrame::inputPending() const {
    std::vector<pollfd> fds;
    for (const Handler& h : m_handlers) fds.push_back({h.fd, POLLIN, 0});
    // A timeout of 0 asks without waiting. Only the plug-in's descriptors are looked at, not the
    // host's X connection.
    return !fds.empty() && poll(fds.data(), fds.size(), 0) > 0;
}

// ---------------------------------------------------------------- HostEditor

std::unique_ptr<HostEditor> HostEditor::open(IEditController* controller, std::string& error,
                                             const std::string& display, Style style) {
    if (controller == nullptr) {
        error = "no controller";
        return nullptr;
    }
    // A null view is passed on as it is; prepare reports it.
    std::unique_ptr<HostEditor> editor =
        prepare(controller->createView("editor"), error, display, style);
    if (!editor || !editor->attach(error)) return nullptr;
    return editor;
}

std::unique_ptr<HostEditor> HostEditor::prepare(IPlugView* view, std::string& error,
                                                const std::string& display, Style style) {
    // Takes over the caller's reference to the view, also when it fails. The view is not attached
    // yet, so a caller can still act between prepare and attach.
    std::unique_ptr<HostEditor> editor(new HostEditor);
    editor->m_style = style;
    editor->m_view = Ptr<IPlugView>::adopt(view);
    if (!editor->m_view) {
        error = "the controller made no editor view";
        return nullptr;
    }
    if (editor->m_view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the view does not take an X11 window";
        return nullptr;
    }
    // A server that was started a moment ago may refuse the first
    // connections: a few tries over a second.
    for (int attempt = 0; attempt < 20 && editor->m_display == nullptr; ++attempt) {
        editor->m_display = XOpenDisplay(display.empty() ? nullptr : display.c_str());
        if (editor->m_display == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (editor->m_display == nullptr) {
        error = "no X display";
        return nullptr;
    }
    Display* d = editor->m_display;
    editor->m_xembed = XInternAtom(d, "_XEMBED", False);
    editor->m_xembedInfo = XInternAtom(d, "_XEMBED_INFO", False);
    editor->m_frame = new HostPlugFrame;
    HostEditor* self = editor.get();
    // The raw pointer stays good when the unique_ptr is moved, since the editor itself stays where
    // it is on the heap.
    editor->m_frame->onResize = [self](IPlugView* view, const ViewRect& r) {
        return self->resize(view, r);
    };
    // Set before the view is attached, because a view on Linux looks for its run loop through the
    // frame.
    editor->m_view->setFrame(editor->m_frame->face());
    ViewRect size = {};
    editor->m_view->getSize(&size);
    // X refuses a window with a side of 0, so an empty or unanswered size becomes 1 by 1.
    editor->m_width = std::max(size.getWidth(), 1);
    editor->m_height = std::max(size.getHeight(), 1);
    editor->m_window =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(editor->m_width),
                            static_cast<unsigned>(editor->m_height), 0, 0, 0x202020);
    XStoreName(d, editor->m_window, "Zentrix VST3 Host");
    // SubstructureNotifyMask is what brings CreateNotify for children. It is selected before the
    // view gets the window, so the first child is not missed.
    XSelectInput(d, editor->m_window, SubstructureNotifyMask | StructureNotifyMask);
    XMapWindow(d, editor->m_window);
    // The server must know the window before its id is handed out, as a plug-in may use it over a
    // connection of its own.
    XSync(d, False);
    return editor;
}

bool HostEditor::attach(std::string& error) {
    if (m_view->attached(reinterpret_cast<void*>(m_window), kPlatformTypeX11EmbedWindowID) !=
        kResultOk) {
        error = "the view refused the host window";
        return false;
    }
    // The child may come only from a later timer or descriptor callback, so the loop runs for up
    // to five seconds and ends once check has set m_child. A refused child does not end the wait.
    run(5.0, [this] { return m_child != 0; });
    if (m_child == 0) {
        error = "the view made no child window";
        return false;
    }
    return true;
}

HostEditor::~HostEditor() {
    if (m_view) {
        // The view goes first, while the window and the frame still exist: it may unregister its
        // timers and destroy its child window in here.
        m_view->removed();
        m_view->setFrame(nullptr);
        m_view.reset();
    }
    // Released, not deleted, because the frame is reference counted and the plug-in may hold
    // references too.
    if (m_frame != nullptr) m_frame->release();
    if (m_display != nullptr) {
        // The window has to go before the connection it was made on.
        if (m_window != 0) XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
}

void HostEditor::run(double seconds, const std::function<bool()>& done) {
    if (m_frame == nullptr) return;
    // With a descriptor of -1 the frame polls only the plug-in's own.
    m_frame->run(seconds, done, m_display != nullptr ? ConnectionNumber(m_display) : -1,
                 [this] { serveHostEvents(); });
    // Picks up events that came in after the last pass had served them, such as a child made by a
    // timer callback.
    if (m_display != nullptr) serveHostEvents();
}

void HostEditor::serveHostEvents() {
    if (m_display == nullptr) return;
    // XPending also flushes the requests still waiting, and XNextEvent cannot block while it
    // answers more than 0.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == m_window)
            check(event.xcreatewindow.window);
    }
}

void HostEditor::check(unsigned long child) {
    // Plain style takes the first child without reading its property or sending a message, so
    // verdictOf keeps answering Unseen for it.
    if (m_style == Style::Plain) {
        // Hands over its window and does nothing more.
        if (m_child == 0) m_child = child;
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for two 32-bit items, the XEmbed version and the flags. The property is read once, when
    // the creation event is served, so a child must have set it by then to be embedded.
    const bool has = XGetWindowProperty(m_display, child, m_xembedInfo, 0, 2, False, m_xembedInfo,
                                        &type, &format, &items, &after, &data) == Success &&
                     type == m_xembedInfo && format == 32 && items >= 2;
    // Xlib hands out items of format 32 as an array of long, also where long has 64 bits, so index
    // 1 is the flags.
    if (has) m_flags[child] = reinterpret_cast<long*>(data)[1];
    // Freed before the verdict, since a property of the wrong type or length may have returned
    // data too.
    if (data != nullptr) XFree(data);
    if (!has) {
        m_verdicts[child] = Verdict::Refused;
        return;
    }
    m_verdicts[child] = Verdict::Embedded;
    // The first embedded child stays the one that childSize and childViewable look at; later ones
    // still get their verdict and the message.
    if (m_child == 0) m_child = child;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = child;
    event.xclient.message_type = m_xembed;
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = kXEmbedEmbeddedNotify;
    // For this message XEmbed puts the embedder's window in the fourth field; the detail and the
    // version stay 0 from the initializer.
    event.xclient.data.l[3] = static_cast<long>(m_window);
    XSendEvent(m_display, child, False, NoEventMask, &event);
    // The host maps the child itself, after telling it that it is embedded.
    XMapWindow(m_display, child);
    XSync(m_display, False);
}

tresult HostEditor::resize(IPlugView* view, const ViewRect& r) {
    // Only the size of the request counts, not its position: left 10, top 10, right 310, bottom
    // 210 becomes 0, 0, 300, 200 for onSize.
    m_width = std::max(r.getWidth(), 1);
    m_height = std::max(r.getHeight(), 1);
    if (m_display != nullptr && m_window != 0) {
        XResizeWindow(m_display, m_window, static_cast<unsigned>(m_width),
                      static_cast<unsigned>(m_height));
        // The window has its new size on the server before onSize lets the view lay itself out in
        // it.
        XSync(m_display, False);
    }
    ViewRect size = {0, 0, m_width, m_height};
    if (view != nullptr) view->onSize(&size);
    return kResultOk;
}

bool HostEditor::childViewable() const {
    if (m_display == nullptr || m_child == 0) return false;
    XWindowAttributes attributes = {};
    // IsViewable needs the child and all its ancestors mapped, so this turns false after
    // hideWindow although the child itself is still mapped.
    return XGetWindowAttributes(m_display, m_child, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool HostEditor::childSize(int* width, int* height) const {
    if (m_display == nullptr || m_child == 0) return false;
    XWindowAttributes attributes = {};
    // On failure width and height are left as the caller had them.
    if (XGetWindowAttributes(m_display, m_child, &attributes) == 0) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

void HostEditor::hideWindow() {
    if (m_display == nullptr || m_window == 0) return;
    // Unmaps only the host's window; the view stays attached and the loop can go on, which shows
    // how an editor behaves while hidden.
    XUnmapWindow(m_display, m_window);
    XSync(m_display, False);
}

void HostEditor::showWindow() {
    if (m_display == nullptr || m_window == 0) return;
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
}

HostEditor::Verdict HostEditor::verdictOf(uint64_t child) const {
    auto it = m_verdicts.find(child);
    // Unseen means that check gave no verdict, which differs from Refused.
    return it == m_verdicts.end() ? Verdict::Unseen : it->second;
}

long HostEditor::xembedFlagsOf(uint64_t child) const {
    auto it = m_flags.find(child);
    // -1 marks a child without a usable property, since 0 is a valid set of flags.
    return it == m_flags.end() ? -1 : it->second;
}

}  // namespace ZT_Vst3
