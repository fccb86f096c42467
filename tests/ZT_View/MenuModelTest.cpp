// The menu model and menu trees, the parameter entries of context menus,
// and the control's GUI-edit menu and commands (headless editor).
#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;

struct MenuModelEditor {
    ZT_Test::LogCapture log;
    ZT_Test::ViewRig rig;
    TestViewMan* vm = nullptr;
    TestControl* control = nullptr;
    TestControl* other = nullptr;
    MenuModelEditor() {
        vm = &rig.open([this](TestViewMan& v, ZT_ViewControl* root) {
            control = TestControl::make(v, {0, 0, 100, 100}, true);
            other = TestControl::make(v, {100, 0, 100, 100});
            root->addControl(control, ZT_ViewControl::kAllLayers, false);
            root->addControl(other, ZT_ViewControl::kAllLayers, false);
        });
    }
    std::vector<std::string> titles(int32_t menu) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= vm->getMenuItemCount(); ++i) {
            const ZT_MenuItem* item = vm->getMenuItem(i);
            if (static_cast<int32_t>(item->flags & 0xFF) == menu)
                out.push_back(item->text != nullptr ? item->text : "");
        }
        return out;
    }
};

TEST(MenuModel, ATreeIsBuiltWithTheIdsOfThePart) {
    MenuModelEditor e;
    int ranA = 0, ranC = 0;
    ZT_Menu::Menu root("root");
    root.addAction("A", [&] { ++ranA; });
    root.addAction("B", {});
    ZT_Menu::Menu* sub = root.addSubMenu("Sub");
    sub->addAction("C", [&] { ++ranC; });
    // Keep the model open after the run to read it: answer with C.
    std::vector<int32_t> ids;
    std::vector<uint32_t> menus;
    e.vm->answerMenuWith("C");
    const vec2 at = {10, 10};
    e.vm->beginMenu(nullptr, &at, 0);
    int32_t counter = 0;
    for (const auto& item : root.getItems()) item->build(e.vm, 0, 32, &counter);
    for (int32_t i = 1; i <= e.vm->getMenuItemCount(); ++i) {
        ids.push_back(e.vm->getMenuItem(i)->id);
        menus.push_back(e.vm->getMenuItem(i)->flags & 0xFF);
    }
    e.vm->endMenu();
    EXPECT_EQ(ids, (std::vector<int32_t>{32, 65568, 1, 131104}));
    EXPECT_EQ(menus, (std::vector<uint32_t>{0, 0, 0, 1}));
    // Run through popupMenu: the tree moves into the view manager and the
    // chosen action's callback runs.
    e.vm->popupMenu(&at, 0, root);
    EXPECT_EQ(ranC, 1);
    EXPECT_EQ(ranA, 0);
    EXPECT_TRUE(root.getItems().empty());     // the caller's root is left empty
    EXPECT_EQ(e.vm->getMenuTree(), nullptr);  // and gone with the model
}

TEST(MenuModel, CheckableActionsAndOptionAlternates) {
    MenuModelEditor e;
    int main = 0, alternate = 0;
    ZT_Menu::Menu root;
    ZT_Menu::Action* action = root.addAction("Plain", [&] { ++main; });
    action->flags |= ZT_MenuItem::kCheckable;
    ZT_Menu::Action* alt = action->setAlternate("With Option", [&] { ++alternate; });
    EXPECT_EQ(action->flags & ZT_MenuItem::kHasOptionAlternate, ZT_MenuItem::kHasOptionAlternate);
    EXPECT_EQ(alt->flags & ZT_MenuItem::kOptionAlternate, ZT_MenuItem::kOptionAlternate);
    int32_t counter = 0;
    e.vm->beginMenu(nullptr, nullptr, 0);
    action->build(e.vm, 0, 32, &counter);
    e.vm->endMenu();
    EXPECT_TRUE(action->dispatch(action->id));
    EXPECT_EQ(action->flags & ZT_MenuItem::kChecked, ZT_MenuItem::kChecked);
    EXPECT_TRUE(action->dispatch(action->id));
    EXPECT_EQ(action->flags & ZT_MenuItem::kChecked, 0u);
    EXPECT_TRUE(action->dispatch(alt->id));  // the alternate takes it
    EXPECT_EQ(main, 2);
    EXPECT_EQ(alternate, 1);
    EXPECT_EQ(action->find(alt->id), alt);
    EXPECT_FALSE(action->dispatch(999));
}

TEST(MenuModel, CopiedTitlesAreCutOnCharacterBoundaries) {
    MenuModelEditor e;
    // 62 ASCII bytes and then "é" (2 bytes): the copy holds 63 bytes at most
    // and must not keep half of the "é".
    const std::string title = std::string(62, 'a') + "\xC3\xA9" + "tail";
    e.vm->beginMenu(nullptr, nullptr, 0);
    e.vm->addMenuItem(0, 1, title.c_str(), nullptr, ZT_MenuItem::kOwnedText, nullptr);
    const std::string copy = e.vm->getMenuItem(1)->text;
    EXPECT_EQ(copy, std::string(62, 'a'));
    const int32_t sub =
        e.vm->addSubMenu(0, (std::string(61, 'b') + "\xE2\x82\xAC").c_str(), nullptr, true);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(std::string(e.vm->getMenuItem(2)->text), std::string(61, 'b'));
    e.vm->endMenu();
    EXPECT_NE(e.log.text().find("ZT_ViewMan::endMenu() freeing"), std::string::npos);
}

TEST(MenuModel, ParameterSectionOfOneLearnableLockedParameter) {
    MenuModelEditor e;
    ZT_parameter p = {};
    p.type = k_float;
    p.minValue = 0;
    p.maxValue = 1;
    p.flags = 0x800;  // locked
    std::snprintf(p.longName, sizeof p.longName, "%s", "Cutoff");
    ZT_parameter* list[] = {nullptr, &p};
    e.vm->beginMenu(nullptr, nullptr, 0);
    ZT_ViewMan::addParameterMenuSection(0, e.vm, list, 2);
    EXPECT_EQ(e.titles(0), (std::vector<std::string>{"Locked", "-", "MidiLearn", "MidiUnLearn", "-",
                                                     "MouseWheel is rastered"}));
    EXPECT_EQ(e.vm->getMenuItem(1)->flags & 0x60000u, 0x60000u);
    EXPECT_EQ(e.vm->getMenuItem(3)->id, (1 << 16) | 26);
    EXPECT_EQ(e.vm->getMenuItem(6)->id, 65565);
    e.vm->endMenu();
    // Nothing learnable: only the lock entry.
    p.flags = 0x400;  // read-only: neither lockable nor learnable
    e.vm->beginMenu(nullptr, nullptr, 0);
    ZT_ViewMan::addParameterMenuSection(0, e.vm, list, 2);
    EXPECT_TRUE(e.titles(0).empty());
    e.vm->endMenu();
}

TEST(ControlMenu, TheEditMenuAndItsCommands) {
    MenuModelEditor e;
    e.vm->setEditMode(true);
    ASSERT_TRUE(e.vm->isEditModeOn());
    // The menu as the editor shows it (nothing chosen).
    e.vm->answerMenuWithNothing();
    e.control->createMenu({10, 10}, true);
    ASSERT_FALSE(e.vm->getShownMenus().empty());
    const std::vector<std::string>& shown = e.vm->getShownMenus().back();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), e.control->getName());
    for (const char* wanted : {"create control", "Colours", "LayerMask", "bring to front",
                               "send to back", "locked", "Rename Control"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), wanted), shown.end()) << wanted;

    // The layer mask: the last set bit stays, 32 restores all.
    ZT_MenuItem item = {};
    auto command = [&](ZT_ViewControl* c, int32_t cmd, int32_t arg) {
        item.id =
            static_cast<int32_t>((static_cast<uint32_t>(arg) << 16) | static_cast<uint32_t>(cmd));
        return c->ZT_ViewControl::menuCommand({0, 0}, 0x7FFFFFFF, 1, &item);
    };
    e.other->setLayerMask(0x4);
    command(e.other, 15, 2);
    EXPECT_EQ(e.other->getLayerMask(), 0x4u);
    command(e.other, 15, 0);
    EXPECT_EQ(e.other->getLayerMask(), 0x5u);
    command(e.other, 15, 32);
    EXPECT_EQ(e.other->getLayerMask(), 0xFFFFFFFFu);
    // Stacking: the last one to the front and the first one to the back
    // change nothing; the first one to the front moves behind the other.
    command(e.other, 12, 0);
    EXPECT_EQ(e.control->getNextControl(), e.other);
    command(e.control, 12, 1);
    EXPECT_EQ(e.control->getNextControl(), e.other);
    command(e.control, 12, 0);
    EXPECT_EQ(e.other->getNextControl(), e.control);
    // Commands from a menu of another value are refused.
    item.id = 11;
    EXPECT_FALSE(e.control->ZT_ViewControl::menuCommand({0, 0}, 5, 1, &item));
    // Nothing chosen is taken.
    EXPECT_TRUE(e.control->ZT_ViewControl::menuCommand({0, 0}, 0x7FFFFFFF, 0, nullptr));
}

TEST(ControlMenu, RenameKeepsNamesOfThreeOrMoreCharactersThatNoOtherControlHas) {
    MenuModelEditor e;
    e.vm->setEditMode(true);
    ZT_MenuItem item = {};
    item.id = 2;
    const std::string before = e.control->getName();
    // Two characters: the old name comes back.
    e.vm->answerTextInputWith("ab");
    e.control->ZT_ViewControl::menuCommand({0, 0}, 0x7FFFFFFF, 1, &item);
    EXPECT_EQ(std::string(e.control->getName()), before);
    // The other control's name: refused.
    e.vm->answerTextInputWith(e.other->getName());
    e.control->ZT_ViewControl::menuCommand({0, 0}, 0x7FFFFFFF, 1, &item);
    EXPECT_EQ(std::string(e.control->getName()), before);
    // Cancelled: unchanged.
    e.vm->answerTextInputWithCancel();
    e.control->ZT_ViewControl::menuCommand({0, 0}, 0x7FFFFFFF, 1, &item);
    EXPECT_EQ(std::string(e.control->getName()), before);
    e.vm->answerTextInputWith("Cutoff Knob");
    e.control->ZT_ViewControl::menuCommand({0, 0}, 0x7FFFFFFF, 1, &item);
    EXPECT_EQ(std::string(e.control->getName()), "Cutoff Knob");
}

TEST(ControlMenu, LockOfAnUnboundPortLocksNothing) {
    MenuModelEditor e;
    ZT_MenuItem item = {};
    item.id = 28;
    EXPECT_TRUE(e.other->ZT_ViewControl::menuCommand({0, 0}, 0, 1, &item));
    EXPECT_NE(e.log.text().find("Port 0 empty"), std::string::npos);
}

TEST(ControlMenu, ParameterSubmenusPerModuleUpToOneHundred) {
    // One port: per-module submenus up to 100 modules, "Module: %s" from 101
    // (the rig's "PCore" is one of them).
    for (const int modules : {99, 100}) {
        ZT_Test::LogCapture log;
        ZT_Test::ViewRig rig;
        for (int m = 0; m < modules; ++m)
            rig.door.addParameter(("M" + std::to_string(m)).c_str(), "P", k_float, 0, 1, 0);
        TestControl* c = nullptr;
        TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
            c = TestControl::make(v, {0, 0, 50, 50});
            root->addControl(c, ZT_ViewControl::kAllLayers, false);
        });
        vm.setEditMode(true);
        vm.answerMenuWithNothing();
        c->createMenu({0, 0}, true);
        const std::vector<std::string>& shown = vm.getShownMenus().back();
        const bool compact = std::find(shown.begin(), shown.end(), "Module: PCore") != shown.end();
        EXPECT_EQ(compact, modules + 1 == 101) << modules + 1;
    }
}

}  // namespace
