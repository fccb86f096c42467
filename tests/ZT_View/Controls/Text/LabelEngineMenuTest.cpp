// A label's "Menu" port over a real engine: a test product whose module
// "LBL: Label" holds a text "Name" (0x604) and a menu block "Menu"
// (0x804) that points at the engine's menu record. A press shows each new
// menu once, with "Edit Label..." after it when the label edits a bound
// text; GUI-edit mode drops a new menu; without one the press goes to the
// parent. A block that names no living record (a stale address restored
// from a saved state, or any other bytes) is never followed.
#include <gtest/gtest.h>

#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/ZT_EngineMenu.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/CurveTestProduct.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class LabelMenuProduct : public ZT_Test::TestProduct {
public:
    LabelMenuProduct() : ZT_Test::TestProduct(0x4C624D6E) {}
    void createModules() override {
        using V = ZT_Test::CurveBlocksModule::Value;
        createMainLoop(new ZT_Test::CurveBlocksModule(
            this, "LBL: Label", {V{"Name", k_complexText, 0, 32, 0}, V{"Menu", 0x804, 0, 8, 0}}));
    }
    int32_t index(const char* shortName) {
        for (int32_t i = 0; i < getNumParameters(false); ++i)
            if (std::strcmp(getParamInfo(i, false)->shortName, shortName) == 0) return i;
        return -1;
    }
    // The engine puts `address` into its menu block, as it does once it
    // made its record.
    void pointMenuAt(std::uintptr_t address) {
        char block[8] = {};
        std::memcpy(block, &address, sizeof address);
        setParameterValueComplex(index("Menu"), block, sizeof block);
    }
    std::string name() { return static_cast<const char*>(getParameterValueComplex(index("Name"))); }
};

// The engine, engaged, its menu block pointing at `record`, and an editor
// over it: a label (20, 20, 60, 12) under a test control (10, 10, 100, 40)
// that takes presses, with both ports bound (the text port when
// `bindText`).
struct LabelMenuEditor {
    ZT_Test::ScopedHome home;
    std::unique_ptr<LabelMenuProduct> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    ZT_EngineMenuRecord record;
    ZT_View_Label* label = nullptr;
    ZT_Test::TestControl* parent = nullptr;
    int32_t chosen = 0;

    explicit LabelMenuEditor(bool bindText = true) {
        ZT_ControlFactories::provideControlFactories();
        engine = std::make_unique<LabelMenuProduct>();
        engine->engage();
        engine->pointMenuAt(reinterpret_cast<std::uintptr_t>(&record));
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        ZT_Test::TestControl::registerType(*vm);
        vm->script = [this, bindText](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            parent = ZT_Test::TestControl::make(v, {10, 10, 100, 40}, true);
            parent->dragsValue = true;  // it takes the presses passed on
            root->addControl(parent, ZT_ViewControl::kAllLayers, false);
            const ZT_Rect b = {20, 20, 60, 12};
            label = dynamic_cast<ZT_View_Label*>(v.createControl("Label", &b));
            parent->addControl(label, ZT_ViewControl::kAllLayers, false);
            if (bindText)
                label->connectParameterPort(0, engine->getParamInfo(engine->index("Name"), false));
            label->connectParameterPort(1, engine->getParamInfo(engine->index("Menu"), false));
        };
        vm->setUpGUI(data.path().string());
        vm->timerUpdate();
    }
    ~LabelMenuEditor() {
        vm.reset();  // the editor goes before its door and engine
        door.reset();
    }
    // The engine offers a new menu: "Reset".
    void offerMenu() {
        record.menu.addAction("Reset", [this] { ++chosen; });
        record.pending = 1;
    }
    // A press and its release on the label; what it answered to the press.
    bool press() {
        const bool tracked = label->mouseDown({30, 26}, 0);
        label->mouseUp({30, 26}, 0);
        return tracked;
    }
    // Presses the label passed on to its parent (their releases followed).
    int32_t passedOn() { return parent->mouseUps; }
    size_t menusShown() { return vm->getShownMenus().size(); }
};

}  // namespace

// Each new menu once, its own entries first, then "Edit Label..."; an
// entry runs the engine's action, "Edit Label..." edits the bound text
// and sends it to the engine; with no new menu the press goes to the
// parent.
TEST(LabelEngineMenu, ANewMenuIsShownOnceWithEditLabelAfterIt) {
    LabelMenuEditor l;
    l.press();
    EXPECT_EQ(l.menusShown(), 0u) << "no new menu yet";
    EXPECT_EQ(l.passedOn(), 1) << "the press went to the parent";

    l.offerMenu();
    l.vm->answerMenuWith("Reset");
    EXPECT_FALSE(l.press());
    ASSERT_EQ(l.menusShown(), 1u);
    EXPECT_EQ(l.vm->getShownMenus()[0], (std::vector<std::string>{"Reset", "-", "Edit Label..."}));
    EXPECT_EQ(l.chosen, 1);
    EXPECT_EQ(l.record.pending, 0);
    EXPECT_TRUE(l.record.menu.getItems().empty()) << "the items moved out";
    EXPECT_EQ(l.passedOn(), 1);
    l.press();
    EXPECT_EQ(l.menusShown(), 1u) << "shown once";
    EXPECT_EQ(l.passedOn(), 2);

    l.offerMenu();
    l.vm->answerTextInputWith("Bass");
    l.vm->answerMenuWith("Edit Label...");
    l.press();
    EXPECT_EQ(l.chosen, 1);
    EXPECT_EQ(l.engine->name(), "Bass");
}

// Without a bound text the menu is the engine's alone (an empty one shows
// without a separator); in GUI-edit mode a new menu is dropped.
TEST(LabelEngineMenu, WithoutATextOrInEditModeTheMenuIsTheEnginesOrNone) {
    LabelMenuEditor l(false);
    l.offerMenu();
    l.press();
    ASSERT_EQ(l.menusShown(), 1u);
    EXPECT_EQ(l.vm->getShownMenus()[0], (std::vector<std::string>{"Reset"}));

    LabelMenuEditor empty;
    empty.record.pending = 1;
    empty.vm->answerMenuWithNothing();
    empty.press();
    ASSERT_EQ(empty.menusShown(), 1u);
    EXPECT_EQ(empty.vm->getShownMenus()[0], (std::vector<std::string>{"Edit Label..."}));

    LabelMenuEditor edit;
    edit.offerMenu();
    edit.label->setEditMode(true);
    EXPECT_FALSE(edit.press());
    EXPECT_EQ(edit.menusShown(), 0u);
    EXPECT_EQ(edit.record.pending, 0);
    EXPECT_TRUE(edit.record.menu.getItems().empty()) << "dropped";
    EXPECT_EQ(edit.chosen, 0);
}

// The block is restored like any complex value: a saved state carries the
// address of a record that is gone when the state is loaded again, and
// other bytes may stand there. Neither is followed (under the sanitizer a
// read of the freed record would end the test); the press goes to the
// parent.
TEST(LabelEngineMenu, ABlockNamingNoLivingRecordIsNotFollowed) {
    std::string saved;
    {
        auto gone = std::make_unique<ZT_EngineMenuRecord>();
        gone->menu.addAction("Stale", [] {});
        gone->pending = 1;
        LabelMenuEditor l;
        l.engine->pointMenuAt(reinterpret_cast<std::uintptr_t>(gone.get()));
        int32_t length = 0;
        const char* text = l.engine->getStateInfo(&length, 0, nullptr);
        ASSERT_NE(text, nullptr);
        saved.assign(text, size_t(length));
        gone.reset();
        ZT_Test::LogCapture log;
        l.press();
        EXPECT_EQ(l.menusShown(), 0u);
        EXPECT_EQ(l.passedOn(), 1);
        EXPECT_NE(log.text().find("names no menu record of this process"), std::string::npos);
    }
    LabelMenuEditor restored;
    restored.engine->setStateInfo(saved.data(), int32_t(saved.size()), 0);
    std::uintptr_t held = 0;
    std::memcpy(&held, restored.engine->getParameterValueComplex(restored.engine->index("Menu")),
                sizeof held);
    EXPECT_NE(held, 0u) << "the state carried the old address";
    EXPECT_NE(held, reinterpret_cast<std::uintptr_t>(&restored.record));
    restored.press();
    for (std::uintptr_t bytes :
         {std::uintptr_t{0x12345678}, ~std::uintptr_t{0}, std::uintptr_t{0}}) {
        restored.engine->pointMenuAt(bytes);
        restored.press();
    }
    EXPECT_EQ(restored.menusShown(), 0u);
    EXPECT_EQ(restored.passedOn(), 4);
}
