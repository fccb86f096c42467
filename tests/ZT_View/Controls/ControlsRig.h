// The controls' tests' editor: the headless view manager over a fake view
// interface (tests/support/TestViewMan.h) with the controls' factories
// provided, a script function that builds the controls under the editor
// root, and the input a platform view would send, in view points.
#pragma once

#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/support/TestViewMan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ZT_ControlsTest {

struct ControlsEditor {
    using Build = std::function<void(ZT_Test::TestViewMan&, ZT_ViewControl* root)>;

    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig;
    ZT_Test::TestViewMan* vm = nullptr;

    // `gscale` is the engine's GScale value (0: 100 %, 10: 200 %).
    explicit ControlsEditor(float gscale = 0.0f) : rig("TestProduct", gscale) {
        ZT_ControlFactories::provideControlFactories();
    }
    // The font of the text tests, copied into the editor's Fonts folder
    // before it opens.
    static constexpr const char* kFontName = "DejaVuSans";
    void withFont() {
        rig.data.write("Fonts/DejaVuSans.ttf",
                       ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }
    ZT_Test::FakeViewInterface& door() { return rig.door; }
    ZT_parameter* parameter(int32_t index) { return rig.door.getParamInfo(index, false); }

    // The editor, 240 x 160 points at least (an empty pane first: the
    // editor takes the size of its script's controls), with `build`'s
    // controls after it.
    ZT_Test::TestViewMan& open(Build build) {
        vm = &rig.open([build = std::move(build)](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect area = {0, 0, 240, 160};
            if (ZT_ViewControl* backdrop = v.createControl("Pane", &area))
                root->addControl(backdrop, ZT_ViewControl::kAllLayers, false);
            build(v, root);
        });
        return *vm;
    }

    // A control of a registered type under `parent`, bounds absolute.
    template <class C>
    static C* make(ZT_Test::TestViewMan& v, ZT_ViewControl* parent, const char* type,
                   const ZT_Rect& bounds) {
        auto* c = dynamic_cast<C*>(v.createControl(type, &bounds));
        if (c != nullptr) parent->addControl(c, ZT_ViewControl::kAllLayers, false);
        return c;
    }

    bool press(vec2 p, uint32_t modifiers = 0) { return vm->handleMouseDown(&p, modifiers); }
    void drag(vec2 p, uint32_t modifiers = 0) { vm->handleMouseDrag(&p, modifiers); }
    void release(vec2 p, uint32_t modifiers = 0) { vm->handleMouseUp(&p, modifiers); }
    void wheel(vec2 p, float step, uint32_t modifiers = 0) {
        vm->handleMouseWheel(&p, step, modifiers);
    }
    void doubleClick(vec2 p, uint32_t modifiers = 0) { vm->handleDoubleClick(&p, modifiers); }
    // One tick a frame after the last (TestViewMan::tickAfter).
    void tick() { vm->tickAfter(); }
    void click(vec2 p, uint32_t modifiers = 0) {
        press(p, modifiers);
        release(p, modifiers);
    }
    // A cleared context as large as the control's bounds' far corner (at
    // `scale`, the context's scale) with the control alone drawn into it.
    std::unique_ptr<ZT_Context> drawAlone(ZT_ViewControl& control, float scale = 1.0f) {
        const ZT_Rect b = control.getBounds();
        std::unique_ptr<ZT_Context> c(
            vm->createGraphicsContext(int32_t((b.x + b.w) * scale), int32_t((b.y + b.h) * scale)));
        c->setScaleFactor(scale);
        c->clear();
        control.draw(c.get());
        return c;
    }
};

}  // namespace ZT_ControlsTest
