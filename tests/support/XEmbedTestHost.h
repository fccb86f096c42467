// A host's side of XEmbed as the reference VST3 host shows an editor: a
// top-level window whose child the plug-in makes. The host reads the
// child's _XEMBED_INFO the moment the child exists (CreateNotify) and
// refuses a child without it (it never maps it); it embeds one that has
// it: XEMBED_EMBEDDED_NOTIFY, map, and later the activation and focus
// messages a host sends when its window gains and loses them.
//
// Made with `embeds` false it is a host like Ardour or Qtractor: a window
// handed over and nothing more (no XEmbed, no map, no verdict).
//
// Made with `xdndAware` its window carries XdndAware (version 5), as
// Ardour's and Qtractor's windows do above the editor, and speaks XDND as
// a host window that takes nothing there: each position is refused, a drop
// is finished unaccepted. The messages it hears are counted.
//
// Thread contract: the test's thread; the host has its own connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct _XDisplay;
union _XEvent;

namespace ZT_Test {

class XEmbedTestHost {
public:
    XEmbedTestHost(const std::string& display, int width, int height, bool embeds = true,
                   bool xdndAware = false);
    ~XEmbedTestHost();
    XEmbedTestHost(const XEmbedTestHost&) = delete;
    XEmbedTestHost& operator=(const XEmbedTestHost&) = delete;

    bool ok() const { return m_display != nullptr; }
    // The window the plug-in makes its child in.
    uint64_t parent() const { return m_parent; }
    // Handles the host's events for up to `seconds` (the children that
    // appear are embedded or refused), or until `done` answers true.
    void serve(double seconds, const std::function<bool()>& done = {});

    enum class Verdict { Unseen, Embedded, Refused };
    Verdict verdict(uint64_t child) const;
    // The flags word of the child's _XEMBED_INFO when it was read.
    long flagsOf(uint64_t child) const;
    // Whether a window can be seen (the server's map state IsViewable:
    // it and the host window mapped), and its size.
    bool viewable(uint64_t window) const;
    bool sizeOf(uint64_t window, int* width, int* height) const;
    // Unmaps and maps the host window, as hosts hide a closed plug-in
    // window.
    void hide();
    void show();

    // The XDND messages the host window heard (XdndEnter, XdndPosition,
    // XdndLeave, XdndDrop), all together.
    int xdndMessages() const { return m_xdndMessages; }

    // The host window gained or lost activation / focus: the messages go to
    // every embedded child.
    void sendActivation(bool active);
    void sendFocus(bool in);

private:
    void check(unsigned long child);
    void send(unsigned long child, long message, long detail, long data1, long data2);
    void answerXdnd(const _XEvent& event);

    _XDisplay* m_display = nullptr;
    bool m_embeds = true;
    unsigned long m_parent = 0;
    unsigned long m_xembed = 0, m_xembedInfo = 0;
    std::map<uint64_t, Verdict> m_verdicts;
    std::map<uint64_t, long> m_flags;
    int m_xdndMessages = 0;
};

}  // namespace ZT_Test
