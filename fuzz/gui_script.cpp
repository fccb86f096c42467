// GUI scripts: the input parsed by the view manager's script reader into a
// fresh editor root (CONTROL, PROPERTY, COLOUR, GRAPHIC, FONT, INCLUDE,
// ALTERNATIVE, THEME, DEFAULT ... lines, every control type of the product
// through its creator), over the product's engine, without a window and
// without painting: what a skin, a theme or a user's script makes of the
// editor's object tree, and its teardown.
//
// The view manager (a headless one over the engine's door, on a data
// folder of its own with an empty main script) is made once; each input
// is parsed into a fresh editor root, which is replaced again at its end.
// Definitions that live beside the tree (colours, graphics, fonts,
// alternative scripts) stay from one input to the next as they do when a
// user switches skins, so the view manager is made anew every
// kInputsPerEditor inputs to keep them from growing without end.
//
// libFuzzer's check of inputs whose allocations outlive them stays off
// (tools/fuzz.sh reads the options line below): definitions outlive every
// input by design, so that check ran a whole leak scan on most new inputs
// and took half the time. Leaks are still reported when the process ends.
//
// dictionary: gui_script.dict
// options: -detect_leaks=0
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "fuzz/ZT_FuzzEngine.h"
#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace fuzz_gui_script {

constexpr int kInputsPerEditor = 1000;

struct Editor {
    Editor() {
        ZT_AudioMan& engine = ZT_Fuzz::productEngine();
        ZT_ControlFactories::provideControlFactories();
        door = std::make_unique<ZT_View_EngineInterface>(&engine);
        ZT_ProcessDescription description = *engine.getProcessDescription();
        description.editorEnabled = 0;
        const boost::filesystem::path data =
            boost::filesystem::path(ZT_Fuzz::scratchHome()) / "gui-data";
        boost::filesystem::create_directories(data / "Scripts");
        // The main script, and one more that INCLUDE and THEME lines may name.
        std::ofstream(data / "Scripts" / "Main.txt") << "";
        std::ofstream(data / "Scripts" / "Other.txt") << "COLOUR name='other' rgba='ff0000ff'\n";
        viewMan = std::make_unique<ZT_Headless_ViewMan>(door.get(), &description);
        viewMan->setPath(ZT_ViewMan::kPathMainScript, (data / "Scripts" / "Main.txt").string());
        viewMan->setUpGUI(data.string());
    }
    ~Editor() {
        viewMan.reset();  // the editor goes before its door
        door.reset();
    }
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<ZT_Headless_ViewMan> viewMan;
    int inputs = 0;
};

}  // namespace fuzz_gui_script

ZT_FUZZ_TARGET(gui_script) {
    // Replaced while inputs run, never destroyed at exit: the view
    // manager's process-wide records go during static destruction, and an
    // editor must not outlive them (no host destroys one that late).
    static fuzz_gui_script::Editor* editor = nullptr;
    if (!editor || editor->inputs >= fuzz_gui_script::kInputsPerEditor) {
        delete editor;
        editor = new fuzz_gui_script::Editor;
    }
    ++editor->inputs;
    ZT_Headless_ViewMan& viewMan = *editor->viewMan;
    viewMan.createEditorRoot();
    viewMan.parseScript(reinterpret_cast<const char*>(data), int32_t(size), false);
    // The input's controls go within the input: their destruction is read
    // too, and what an input leaves allocated is what it leaked (libFuzzer
    // checks inputs whose allocations outlive them).
    viewMan.createEditorRoot();
    return 0;
}
