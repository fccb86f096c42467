// The CLIPBOARD selection of the X11 window: owner and requester.
//
// Owner: the window keeps the text and answers TARGETS, UTF8_STRING and
// STRING (Latin-1; characters beyond it become "?"); ownership ends when
// another program takes the selection or the window goes. Texts longer
// than what one request carries (the server's maximum request size, some
// hundred kilobytes) would need the INCR protocol, which the editor's
// texts never do: such a request is refused.
//
// Requester: asks for UTF8_STRING, then for STRING (an answer of another
// type counts as a refusal), and waits for the answer on this connection
// only, at most the caller's timeout (the editor gives 500 ms), keeping
// every other event queued for the next dispatch. When one of our own windows owns the selection
// (this or another editor of the process) the text is taken without the server: an editor on
// another connection could not answer while this one waits.
#include "Platform/ZT_X11Backend.h"

#include "Platform/ZT_ProcessLifetime.h"

#include <mutex>

namespace ZT_Platform::X11 {

namespace {

// The windows of this process that own the CLIPBOARD, by server and id.
struct OwnedClipboards {
    std::mutex mutex;
    std::map<std::pair<std::string, ::Window>, std::string> texts;
};

OwnedClipboards& ownedClipboards() {
    // Kept for the windows an editor closes at exit, gone with the
    // module when it is unloaded (ZT_ProcessLifetime.h).
    static ProcessObject<OwnedClipboards> owned;
    return *owned;
}

std::string serverName(Display* display) {
    return DisplayString(display);
}

std::string latin1From(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code =
                ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code <= 0xFF ? static_cast<char>(code) : '?';
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

std::string utf8FromLatin1(const std::string& latin1) {
    std::string out;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct SelectionWait {
    ::Window requestor;
    Atom selection;
};

Bool isSelectionNotify(Display*, XEvent* event, XPointer arg) {
    const auto* wait = reinterpret_cast<const SelectionWait*>(arg);
    return event->type == SelectionNotify && event->xselection.requestor == wait->requestor &&
           event->xselection.selection == wait->selection;
}

}  // namespace

bool X11Window::setClipboardText(const std::string& text) {
    Display* d = m_connection->display();
    const Atom clipboard = m_connection->atoms().clipboard;
    XSetSelectionOwner(d, clipboard, m_id, m_connection->lastTime());
    m_ownsClipboard = XGetSelectionOwner(d, clipboard) == m_id;
    m_clipboardText = m_ownsClipboard ? text : std::string();
    OwnedClipboards& owned = ownedClipboards();
    std::lock_guard<std::mutex> lock(owned.mutex);
    if (m_ownsClipboard)
        owned.texts[{serverName(d), m_id}] = text;
    else
        owned.texts.erase({serverName(d), m_id});
    return m_ownsClipboard;
}

std::string X11Window::clipboardText(double timeoutSeconds) {
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    const ::Window owner = XGetSelectionOwner(d, atoms.clipboard);
    if (owner == None) return {};
    if (owner == m_id && m_ownsClipboard) return m_clipboardText;
    {
        OwnedClipboards& owned = ownedClipboards();
        std::lock_guard<std::mutex> lock(owned.mutex);
        auto it = owned.texts.find({serverName(d), owner});
        if (it != owned.texts.end()) return it->second;
    }
    SelectionWait wait = {m_id, atoms.clipboard};
    for (const Atom target : {atoms.utf8String, static_cast<Atom>(XA_STRING)}) {
        XDeleteProperty(d, m_id, atoms.selectionProperty);
        XConvertSelection(d, atoms.clipboard, target, atoms.selectionProperty, m_id,
                          m_connection->lastTime());
        XEvent event;
        if (!m_connection->waitForMatching(event, isSelectionNotify,
                                           reinterpret_cast<XPointer>(&wait), timeoutSeconds))
            return {};
        if (event.xselection.property == None) continue;  // not offered: the next target
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        const bool read =
            XGetWindowProperty(d, m_id, atoms.selectionProperty, 0, 0x1000000, True,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success;
        // Owners that answer every target with their one kind of data
        // (xclip holding an image does) label it with its own type: that
        // is no text, and the next target is asked.
        const bool isText = read && format == 8 && data != nullptr && type == target;
        if (isText) text.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr) XFree(data);
        if (!isText && read && type != atoms.incr) continue;
        return target == XA_STRING ? utf8FromLatin1(text) : text;
    }
    return {};
}

bool X11Window::answerOwnSelection(const XSelectionRequestEvent& request, Atom target,
                                   Atom property) {
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    if (target == atoms.targets) {
        const Atom targets[] = {atoms.targets, atoms.utf8String, XA_STRING};
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 3);
        return true;
    }
    std::string bytes;
    if (target == atoms.utf8String)
        bytes = m_clipboardText;
    else if (target == XA_STRING)
        bytes = latin1From(m_clipboardText);
    else
        return false;
    // One request's worth (bytes, less the request's own header).
    const long limit = std::max(XExtendedMaxRequestSize(d), XMaxRequestSize(d)) * 4 - 64;
    if (static_cast<long>(bytes.size()) > limit) return false;
    XChangeProperty(d, request.requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return true;
}

void X11Window::answerSelectionRequest(const XSelectionRequestEvent& request) {
    Display* d = m_connection->display();
    const Atoms& atoms = m_connection->atoms();
    // Obsolete requestors name no property: the target's name is used.
    const Atom property = request.property != None ? request.property : request.target;
    bool answered = false;
    ErrorTrap trap(*m_connection);  // the requestor may be gone
    if (request.selection == atoms.clipboard && m_ownsClipboard) {
        answered = answerOwnSelection(request, request.target, property);
    } else if (request.selection == atoms.xdndSelection && m_drag != nullptr) {
        answered = answerDragData(request, property);
    }
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = answered ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    trap.end();
}

void X11Window::forgetClipboard() {
    OwnedClipboards& owned = ownedClipboards();
    std::lock_guard<std::mutex> lock(owned.mutex);
    owned.texts.erase({serverName(m_connection->display()), m_id});
    m_ownsClipboard = false;
    m_clipboardText.clear();
}

}  // namespace ZT_Platform::X11
