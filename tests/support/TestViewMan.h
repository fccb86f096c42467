// An editor without a window for the editor's tests: the headless view
// manager with a stand-in for the GUI-script reader (a function that
// builds the "script's" controls under the editor root), a record of the
// keys typed, and access to the references it keeps; plus a rig that opens
// it over a fake view interface and a product description.
//
// The rig writes preference files into the maker folder of the current
// HOME: open it under a ZT_Test::ScopedHome (or LogCapture).
#pragma once

#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "tests/support/FakeViewInterface.h"
#include "tests/support/FrameTicks.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ZT_Test {

class TestViewMan : public ZT_Headless_ViewMan {
public:
    using Script = std::function<void(TestViewMan&, ZT_ViewControl* editorRoot)>;
    using ZT_Headless_ViewMan::ZT_Headless_ViewMan;

    // Runs `script` (when set) in place of reading the file; without one
    // the file is read.
    void loadSetup(const std::string& path, int32_t editable, const char* parentName) override;
    // Records the key, then dispatches it.
    bool handleKeyEvent(int32_t character, uint32_t modifiers) override;
    // Records each entry's flags and the entry under the pointer, then
    // answers as the headless view manager does.
    int32_t showPopupMenu(int32_t reserved, int32_t indexUnderMouse) override;
    // Records the message (subject, body).
    void receiveCom(const char* subject, const char* body) override {
        coms.emplace_back(subject != nullptr ? subject : "", body != nullptr ? body : "");
    }

    Script script;
    int32_t loadSetups = 0;
    std::vector<std::pair<int32_t, uint32_t>> keys;
    std::vector<std::pair<std::string, std::string>> coms;
    // Per shown menu: the flags of entries 1..n, and the entry shown under
    // the pointer (0 none).
    std::vector<std::vector<uint32_t>> shownFlags;
    std::vector<int32_t> shownUnderMouse;

    // One tick a frame after the last (ZT_Test::kFrameTick, or `step`):
    // what the controls and timer clients count in time moves as in an
    // editor at that pace, however fast the test runs.
    void tickAfter(std::chrono::nanoseconds step = ZT_Test::kFrameTick) {
        timerUpdate(m_tickTime + step);
    }
    // The tick time the controls' timers read, set here by tests that call
    // a control's timer without a tick.
    std::chrono::steady_clock::time_point& heldTickTime() { return m_tickTime; }

    // The references input dispatch keeps (set here by tests).
    ZT_ViewControl*& hoverControl() { return m_hover.control; }
    ZT_ViewControl*& navigationAnchor() { return m_navigationAnchor; }
    ZT_ViewControl* wheelTarget() const { return m_wheelTarget; }
    ZT_ViewControl* keyReceiver() const { return m_keyReceiver; }
    ZT_ViewControl* timerChain() const { return m_timerChain; }
    int32_t pendingPresetSteps() const { return m_pendingPresetSteps; }
    bool timerChainRebuildPending() const { return m_timerChainChanged; }
    // The thread that decodes this editor's images (none before it starts).
    std::thread::id imageLoaderThread() const;
    // The modifiers of the last event, as an action sees them.
    uint32_t& lastModifiers() { return m_lastModifiers; }
    std::string& currentScriptPath() { return m_currentScriptPath; }
    // Links and folders the editor asked the desktop to open (nothing is
    // opened).
    bool openWithDesktop(const std::string& target) override {
        opened.push_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

struct ViewRig {
    // A product description named `product`, with or without the built-in
    // GUI editor, and core parameters GScale (when `guiScale` is not NaN),
    // UI_op and updCplx.
    explicit ViewRig(const char* product = "TestProduct", float guiScale = 0.0f,
                     bool editorEnabled = false);
    // setUpGUI on a fresh data folder; the test control and label types are
    // registered before initialize. `script` stands in for every script file (without
    // one, nothing is loaded).
    TestViewMan& open(TestViewMan::Script script = {});
    // The same with the GUI-script reader: the files written into
    // data/Scripts beforehand (writeScript) are read.
    TestViewMan& openReadingScripts();
    // Writes Scripts/<name> of the data folder.
    void writeScript(const std::string& name, const std::string& text);

    FakeViewInterface door;
    ZT_ProcessDescription description = {};
    TempDir data;
    std::unique_ptr<TestViewMan> viewMan;
};

}  // namespace ZT_Test
