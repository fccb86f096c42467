// The GUI-editor tools' test editor: the headless editor over the fake
// door with the GUI editor on, a pane "Main" (400 x 300) under the root
// view, and helpers for the menus it shows.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_RootView.h"
#include "ZT_View/ZT_View_Pane.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ZT_Test {

// An editor with the GUI editor on, a pane "Main" (400 x 300) under the
// root view and whatever `extra` adds to it.
struct ToolsEditor {
    explicit ToolsEditor(std::function<void(TestViewMan&, ZT_ViewControl* main)> extra = {}) {
        vm = &rig.open([this, extra](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect bounds = {0, 0, 400, 300};
            main = dynamic_cast<ZT_View_Pane*>(v.createControl("Pane", &bounds));
            main->setName("Main");
            main->setLayerName(0, "Layer 1");
            root->addControl(main, ZT_ViewControl::kAllLayers, false);
            if (extra) extra(v, main);
        });
        root = dynamic_cast<ZT_RootView*>(vm->getEditorRoot());
    }
    ZT_ViewControl* add(const char* type, ZT_Rect bounds, const char* name, bool editable) {
        ZT_ViewControl* c = vm->createControl(type, &bounds);
        c->setName(name);
        main->addControl(c, ZT_ViewControl::kAllLayers, false);
        c->setEditMode(editable);
        c->setVisible(true, ZT_ViewControl::kAllLayers, false);
        return c;
    }
    // Chooses the entry titled `title` of `control`'s menu (built as its
    // context menu, or by `open`).
    void choose(const std::string& title, const std::function<void()>& open) {
        vm->answerMenuWith(title);
        open();
    }
    ScopedHome home;
    ViewRig rig{"TestProduct", 0.0f, true};
    TestViewMan* vm = nullptr;
    ZT_View_Pane* main = nullptr;
    ZT_RootView* root = nullptr;
};

inline const std::vector<std::string>& lastMenu(TestViewMan& vm) {
    return vm.getShownMenus().back();
}

inline bool menuHas(TestViewMan& vm, const std::string& title) {
    const auto& m = lastMenu(vm);
    return std::find(m.begin(), m.end(), title) != m.end();
}

}  // namespace ZT_Test
