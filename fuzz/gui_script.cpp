// GUI scripts: the input parsed by the view manager's script reader into a
// fresh editor root (CONTROL, PROPERTY, COLOUR, GRAPHIC, FONT, INCLUDE,
// ALTERNATIVE, THEME, DEFAULT ... lines, every control type of the product
// through its creator), over the product's engine, without a window and
// without painting: what a skin, a theme or a user's script makes of the
// editor's object tree, and its teardown.
//
// The view manager (a headless one over the engine's door, on a data
// folder of its own with an empty main script) is made once; each input
// is parsed into the fresh editor root the previous input left, and at its
// end the root is replaced (the input's controls go with it) and the
// controls the input placed outside it (a parent named "editRootControl",
// or one that does not exist, puts a control beside the editor root) are
// removed, so that every input starts from the tree of the set-up.
// Without that removal the tree grew by a few controls an input, and every
// name lookup of the reader walked them all (5,000 controls after 1,000
// inputs; 180 inputs a second over a saved corpus, 310 with it).
// Definitions that live beside the tree (colours, graphics, fonts,
// alternative scripts) stay from one input to the next as they do when a
// user switches skins, so the view manager is made anew every
// kInputsPerEditor inputs to keep them from growing without end (a colour
// is looked up by name for every control made; a new view manager costs
// about 17 ms under the sanitizers, 0.07 ms an input at 250).
//
// A new view manager's coverage (and that of the one it replaces) is not the
// input's: the target forgets it before the input is read.
//
// libFuzzer's check of inputs whose allocations outlive them stays off
// (tools/fuzz.sh reads the options line below): definitions outlive every
// input by design, so that check ran a whole leak scan on most new inputs
// and took half the time. Leaks are still reported when the process ends.
//
// dictionary: gui_script.dict
// options: -detect_leaks=0
#include "ZT_View/ControlBase/ZT_ViewControl.h"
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
#include <unordered_set>

namespace fuzz_gui_script {

constexpr int kInputsPerEditor = 250;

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
        collectNodes(viewMan->getRootControl());
    }
    ~Editor() {
        viewMan.reset();  // the editor goes before its door
        door.reset();
    }
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<ZT_Headless_ViewMan> viewMan;
    // The tree's nodes after set-up, but for the editor root and what it
    // holds (replaced as a whole after every input).
    std::unordered_set<const ZT_Tree*> setUpNodes;
    int inputs = 0;

    void collectNodes(const ZT_Tree* first) {
        for (const ZT_Tree* node = first; node != nullptr; node = node->getNextSibling()) {
            if (node == viewMan->getEditorRoot()) continue;
            setUpNodes.insert(node);
            collectNodes(node->getFirstChild());
        }
    }

    // Removes every control below `first` (and its siblings) that set-up did
    // not make, as createEditorRoot removes the editor root: unlinked, then
    // deleted with its children. Answers how many set-up nodes it passed, or
    // -1 when a node is no control.
    int removeInputControls(ZT_Tree* first) {
        int kept = 0;
        for (ZT_Tree* node = first; node != nullptr;) {
            ZT_Tree* next = node->getNextSibling();
            if (node == viewMan->getEditorRoot()) {
                // fresh: nothing below it
            } else if (setUpNodes.count(node) == 0) {
                auto* control = dynamic_cast<ZT_ViewControl*>(node);
                if (control == nullptr) return -1;
                control->unlink();
                delete control;
            } else {
                const int below = removeInputControls(node->getFirstChild());
                if (below < 0) return -1;
                kept += 1 + below;
            }
            node = next;
        }
        return kept;
    }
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
        ZT_Fuzz::forgetSetUpCoverage();
    }
    ++editor->inputs;
    ZT_Headless_ViewMan& viewMan = *editor->viewMan;
    viewMan.parseScript(reinterpret_cast<const char*>(data), int32_t(size), false);
    // The input's controls go within the input: their destruction is read
    // too. The fresh root made here is the next input's.
    viewMan.createEditorRoot();
    // An input that removed a set-up control leaves a tree that is not the
    // set-up's: the next input gets a new view manager.
    if (editor->removeInputControls(viewMan.getRootControl()) != int(editor->setUpNodes.size())) {
        delete editor;
        editor = nullptr;
    }
    return 0;
}
