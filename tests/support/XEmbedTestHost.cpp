/*
 * Plays a host's side of embedding on an X connection of its own. The constructor makes and maps
 * the host window; serve then handles its events, passing a new child to check, which embeds or
 * refuses it, and client messages to answerXdnd. The verdicts recorded by check decide where the
 * activation and focus messages go later. A child therefore has to be served before it has a
 * verdict or gets a message.
 */
#include "tests/support/XEmbedTestHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>

namespace ZT_Test {

namespace {

// XEmbed's messages from the embedder (version 0).
enum : long {
    kEmbeddedNotify = 0,
    kWindowActivate = 1,
    kWindowDeactivate = 2,
    kFocusIn = 4,
    kFocusOut = 5,
};

}  // namespace

XEmbedTestHost::XEmbedTestHost(const std::string& display, int width, int height, bool embeds,
                               bool xdndAware)
    : m_embeds(embeds) {
    m_display = XOpenDisplay(display.c_str());
    if (m_display == nullptr) return;
    m_xembed = XInternAtom(m_display, "_XEMBED", False);
    m_xembedInfo = XInternAtom(m_display, "_XEMBED_INFO", False);
    m_parent = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   0, 0x202020);
    // The substructure mask brings the CreateNotify of a child that another client makes. It is
    // selected before the window's id can reach a plug-in, so no creation goes unnoticed.
    XSelectInput(m_display, m_parent, SubstructureNotifyMask | StructureNotifyMask);
    if (xdndAware) {
        // Xlib takes format-32 data as an array of long, so the value is held in an Atom, as wide
        // as a long.
        const Atom version = 5;
        XChangeProperty(m_display, m_parent, XInternAtom(m_display, "XdndAware", False), XA_ATOM,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
    }
    XMapWindow(m_display, m_parent);
    XSync(m_display, False);
}

XEmbedTestHost::~XEmbedTestHost() {
    if (m_display == nullptr) return;
    XDestroyWindow(m_display, m_parent);
    XCloseDisplay(m_display);
}

void XEmbedTestHost::serve(double seconds, const std::function<bool()>& done) {
    if (m_display == nullptr) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The queue is emptied before the poll: events Xlib has already read from the socket no
        // longer wake it, and the loop would sleep on them.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == m_parent)
                check(event.xcreatewindow.window);
            if (event.type == ClientMessage) answerXdnd(event);
        }
        // Asked after each batch of events, so at least once even with seconds at 0. The poll
        // wakes for this connection alone: a condition that changes elsewhere is seen at the next
        // event or when the time is up.
        if (done && done()) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd fd = {ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

void XEmbedTestHost::check(unsigned long child) {
    if (!m_embeds) return;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The property must hold two items, version and flags. It is read once, at the child's
    // creation: a child that sets it later stays Refused.
    const bool has = XGetWindowProperty(m_display, child, m_xembedInfo, 0, 2, False, m_xembedInfo,
                                        &type, &format, &items, &after, &data) == Success &&
                     type == m_xembedInfo && format == 32 && items >= 2;
    // Format-32 items come back as longs: a property {0, 1} gives the flags 1.
    if (has) m_flags[child] = reinterpret_cast<long*>(data)[1];
    if (data != nullptr) XFree(data);
    if (!has) {
        m_verdicts[child] = Verdict::Refused;
        return;
    }
    m_verdicts[child] = Verdict::Embedded;
    send(child, kEmbeddedNotify, 0, static_cast<long>(m_parent), 0);
    XMapWindow(m_display, child);
    XSync(m_display, False);
}

void XEmbedTestHost::answerXdnd(const XEvent& event) {
    const XClientMessageEvent& e = event.xclient;
    const auto name = [&](const char* atom) {
        return e.message_type == XInternAtom(m_display, atom, False);
    };
    if (!name("XdndEnter") && !name("XdndPosition") && !name("XdndLeave") && !name("XdndDrop"))
        return;
    // Enter and Leave are counted too, but the protocol has no answer to them.
    ++m_xdndMessages;
    const auto source = static_cast<::Window>(e.data.l[0]);
    XEvent answer = {};
    answer.xclient.type = ClientMessage;
    answer.xclient.window = source;
    answer.xclient.format = 32;
    answer.xclient.data.l[0] = static_cast<long>(m_parent);
    if (name("XdndPosition")) {
        answer.xclient.message_type = XInternAtom(m_display, "XdndStatus", False);
        answer.xclient.data.l[1] = 2;  // refused; every position wanted
    } else if (name("XdndDrop")) {
        answer.xclient.message_type = XInternAtom(m_display, "XdndFinished", False);
    } else {
        return;
    }
    XSendEvent(m_display, source, False, NoEventMask, &answer);
    XFlush(m_display);
}

void XEmbedTestHost::send(unsigned long child, long message, long detail, long data1, long data2) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = child;
    event.xclient.message_type = m_xembed;
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    // With an empty event mask the server delivers the event to the client that created the child,
    // whatever that client selected.
    XSendEvent(m_display, child, False, NoEventMask, &event);
    XSync(m_display, False);
}

bool XEmbedTestHost::viewable(uint64_t window) const {
    if (m_display == nullptr) return false;
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(m_display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XEmbedTestHost::sizeOf(uint64_t window, int* width, int* height) const {
    XWindowAttributes attributes = {};
    if (m_display == nullptr || XGetWindowAttributes(m_display, window, &attributes) == 0)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

// The children keep their own mapped state, but under an unmapped parent the server reports them
// as unviewable, so viewable(child) is false until show().
void XEmbedTestHost::hide() {
    if (m_display == nullptr) return;
    XUnmapWindow(m_display, m_parent);
    XSync(m_display, False);
}

void XEmbedTestHost::show() {
    if (m_display == nullptr) return;
    XMapWindow(m_display, m_parent);
    XSync(m_display, False);
}

// Unseen also covers a child whose CreateNotify serve has not handled yet, and every child when
// embeds is false.
XEmbedTestHost::Verdict XEmbedTestHost::verdict(uint64_t child) const {
    auto it = m_verdicts.find(child);
    return it == m_verdicts.end() ? Verdict::Unseen : it->second;
}

long XEmbedTestHost::flagsOf(uint64_t child) const {
    auto it = m_flags.find(child);
    return it == m_flags.end() ? -1 : it->second;
}

void XEmbedTestHost::sendActivation(bool active) {
    for (const auto& [child, verdict] : m_verdicts)
        if (verdict == Verdict::Embedded)
            send(child, active ? kWindowActivate : kWindowDeactivate, 0, 0, 0);
}

void XEmbedTestHost::sendFocus(bool in) {
    for (const auto& [child, verdict] : m_verdicts)
        if (verdict == Verdict::Embedded) send(child, in ? kFocusIn : kFocusOut, 1, 0, 0);
}

}  // namespace ZT_Test
