// The editor in an X11 window for the window tests: the X11 view manager
// over the fake view interface with a GUI script given as a function (as
// TestViewMan has it), inside a native view that has a top-level window of
// its own, or none (offscreen: the same editor painted without a server).
//
// Open it under a ZT_Test::ScopedHome: the editor writes its preferences.
#pragma once

#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "tests/support/TestViewMan.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZT_Test {

class X11TestViewMan : public ZT_X11_ViewMan {
public:
    using Script = std::function<void(X11TestViewMan&, ZT_ViewControl* editorRoot)>;
    X11TestViewMan(ZT_View_Interface* door, ZT_Pulsemire_X11View* view,
                   const ZT_ProcessDescription* description);
    void loadSetup(const std::string& path, int32_t editable, const char* parentName) override;
    Script script;
};

struct X11ViewRig {
    // As ViewRig: a product description and the core parameters.
    explicit X11ViewRig(const char* product = "TestProduct", float guiScale = 0.0f);
    ~X11ViewRig();
    // Builds the editor from `script` (test controls and labels registered)
    // in a window (`window`) or offscreen, runs set-up and, with a window,
    // serves events until it is shown: the server exposed it and the view
    // painted and presented what was dirty (a test failure when that took
    // more than a minute). The window is a top-level one, or with `parent`
    // (an XID) a child of that window, as a host embeds the editor.
    X11TestViewMan& open(X11TestViewMan::Script script, bool window = true, uint64_t parent = 0);
    // Serves events and timers for `seconds`, or until `done`.
    void run(double seconds, const std::function<bool()>& done = {});
    // Called at every round of the editor's loop (run, xdotool, ...): a
    // party beside the editor on the test's thread, such as a host's
    // window, served as a host's loop serves its own windows with ours.
    std::function<void()> beside;
    // Serves events and timers until the window shows the editor's present
    // state: the view painted since the call and nothing is dirty (at most
    // `seconds`; false when that did not come).
    bool runUntilPresented(double seconds = 60.0);
    // Runs xdotool with `args` on a thread while the editor serves its
    // events (as a host would), until the tool is done, the editor has
    // handled every event its input made, and `done` answers true, at most
    // `seconds`.
    void xdotool(const std::vector<std::string>& args, const std::function<bool()>& done = {},
                 double seconds = 15.0);
    // A left-button drag through `points` (window coordinates; the first is
    // the press) that changes `parameter`: each step waits until the editor
    // has seen it (the press's gesture begun or the press tracked, each
    // move's value changed, the release's gesture ended or tracking ended)
    // before the next, so that a busy editor never
    // meets a move before its press. `heldKey` (an xdotool key name such as
    // "ctrl") is down from before the press until after the release.
    void dragParameter(int32_t parameter, const std::vector<std::pair<int, int>>& points,
                       const std::string& heldKey = {}, double seconds = 10.0);
    // The window's id as text (for the tools), "" offscreen.
    std::string windowId() const;

    ViewRig base;                                // the door, the description, the data folder
    std::unique_ptr<ZT_Pulsemire_X11View> view;  // owns the view manager
    X11TestViewMan* viewMan = nullptr;

private:
    // The window's events on their way to the view, counted.
    struct WindowEvents : ZT_Platform::WindowListener {
        void windowEvent(const ZT_Platform::WindowEvent& event) override;
        ZT_Pulsemire_X11View* view = nullptr;
        int exposes = 0;
    };
    // Brings every event the server has made so far into the editor and
    // handles it (a round trip on the window's connection).
    void catchUpWithServer();
    WindowEvents m_events;
};

}  // namespace ZT_Test
