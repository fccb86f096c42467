// The multi XY pad and its named-command menus: the drawing order and hit
// test, focus stepping by the wheel, the info line of an edit, "Allow
// Disable" on and off, the menu tree built from command records (end of
// list, partial records, submenus and their close counts, a close count
// with no submenu open, a name without its terminator), and the word a
// choice writes into the 4-byte command parameter or the error it logs.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/XY/ZT_NamedCommands.h"
#include "ZT_View/Controls/XY/ZT_View_MultiXY.h"
#include "ZT_View/ZT_Menu.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// One command record.
ZT_Commands::NamedCommand namedCommand(uint32_t word, const char* name) {
    ZT_Commands::NamedCommand r{};
    r.command = word;
    std::strncpy(r.name, name, sizeof r.name);
    return r;
}

std::vector<uint8_t> commandBlock(const std::vector<ZT_Commands::NamedCommand>& records,
                                  size_t extra = 0) {
    std::vector<uint8_t> block(records.size() * 32 + extra, 0);
    if (!records.empty()) std::memcpy(block.data(), records.data(), records.size() * 32);
    return block;
}

// The menu as text: titles, "-" for separators, submenus in brackets.
std::string menuText(const ZT_Menu::Menu& menu) {
    std::string s;
    for (const auto& item : menu.getItems()) {
        if (!s.empty()) s += " ";
        if (dynamic_cast<const ZT_Menu::Separator*>(item.get()) != nullptr) {
            s += "-";
        } else if (const auto* sub = dynamic_cast<const ZT_Menu::Menu*>(item.get())) {
            s += sub->getTitle() + "[" + menuText(*sub) + "]";
        } else {
            s += item->getTitle();
        }
    }
    return s;
}

// A 120 x 120 pad at (0, 0): handles on "P:X<n>"/"P:Y<n>" (-10..10, default
// 0), states "P:S<n>" (1), focus "P:Focus" (0), a command list of
// `listBytes` bytes and a command parameter of `commandBytes` bytes.
struct MultiXYEditor {
    ControlsEditor e;
    ZT_View_MultiXY* pad = nullptr;
    int32_t x[4] = {}, y[4] = {}, state[4] = {}, focusParam = 0, list = 0, command = 0;
    explicit MultiXYEditor(int32_t handles = 4, float listBytes = 128, float commandBytes = 4) {
        focusParam = e.door().addParameter("P", "Focus", k_integer, 0, 3, 0);
        for (int32_t h = 0; h < 4; ++h) {
            const std::string n = std::to_string(h + 1);
            state[h] = e.door().addParameter("P", ("S" + n).c_str(), k_integer, 0, 1, 1);
            x[h] = e.door().addParameter("P", ("X" + n).c_str(), k_float, -10, 10, 0);
            y[h] = e.door().addParameter("P", ("Y" + n).c_str(), k_float, -10, 10, 0);
        }
        list = e.door().addParameter("P", "Menu", k_complex, 0, listBytes, 0);
        command = e.door().addParameter("P", "Cmd", k_complex, 0, commandBytes, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            pad = ControlsEditor::make<ZT_View_MultiXY>(v, root, "MultiXY", {0, 0, 120, 120});
            pad->connectParameterPort(0, e.parameter(focusParam));
            for (int32_t h = 0; h < handles; ++h) {
                pad->connectParameterPort(1 + h, e.parameter(state[h]));
                pad->connectParameterPort(5 + 2 * h, e.parameter(x[h]));
                pad->connectParameterPort(6 + 2 * h, e.parameter(y[h]));
            }
            pad->connectParameterPort(13, e.parameter(list));
            pad->connectParameterPort(14, e.parameter(command));
            pad->setEditFlags(0);
        });
        // Handles apart: handle h at (-6 + 4h, 0).
        for (int32_t h = 0; h < 4; ++h) e.door().setValue(x[h], -6.0f + 4 * h);
    }
    void writeList(const std::vector<uint8_t>& bytes) {
        std::memcpy(e.door().getParameterValue(list), bytes.data(), bytes.size());
    }
    uint32_t commandWord() {
        uint32_t w = 0;
        std::memcpy(&w, e.door().getParameterValue(command), sizeof w);
        return w;
    }
};

}  // namespace

TEST(MultiXYPad, DrawOrderAndHitTestFollowFocusAndStates) {
    struct Row {
        int32_t focus;
        int32_t offHandle;  // state 0 on this handle (-1 none)
        bool allowDisable;
        std::vector<int32_t> order;
        const char* why;
    };
    const Row rows[] = {
        {2, -1, false, {3, 1, 0, 2}, "focused on top; among normal ones the lower number higher"},
        {0, 1, true, {1, 3, 2, 0}, "a disabled handle at the bottom"},
        {0, 1, false, {3, 2, 1, 0}, "without Allow Disable an off handle is highlighted"},
    };
    for (const Row& row : rows) {
        MultiXYEditor m;
        m.pad->setProperty("Allow Disable", 0, row.allowDisable ? "YES" : "NO");
        m.e.door().setValue(m.focusParam, float(row.focus));
        if (row.offHandle >= 0) m.e.door().setValue(m.state[row.offHandle], 0);
        EXPECT_EQ(m.pad->getDrawOrder(), row.order) << row.why;
    }
    // Handles 1 and 2 at the same place: the one drawn on top is hit.
    MultiXYEditor m;
    m.e.door().setValue(m.x[1], -6);
    const vec2 c = m.pad->getHandlePosition(0);
    EXPECT_EQ(m.pad->findHandleAt(c), 0);
    EXPECT_EQ(m.pad->findHandleAt({c.x + 9.9f, c.y}), 0);
    EXPECT_EQ(m.pad->findHandleAt({c.x + 10, c.y}), -1) << "strictly inside the radius";
    // With two handles bound, the others are absent.
    MultiXYEditor two(2);
    EXPECT_EQ(two.pad->getDrawOrder(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(two.pad->getHandleState(3), ZT_View_MultiXY::kAbsent);
}

TEST(MultiXYPad, TheWheelStepsTheFocusThroughTheNormalHandles) {
    MultiXYEditor m;
    m.e.door().setValue(m.state[1], 0);  // highlighted, skipped
    m.pad->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.focusParam), 2);
    m.pad->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.focusParam), 3);
    m.pad->mouseWheel(1, 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.focusParam), 0) << "wraps";
    m.pad->mouseWheel(-1, 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.focusParam), 3);
}

TEST(MultiXYPad, AnEditWritesTheInfoLineAndADoubleClickTheDefaults) {
    MultiXYEditor m;
    // Outside a drag values go in whole units (halves away from 0)...
    m.pad->setHandleValues(2, 5, -3.5f);
    EXPECT_FLOAT_EQ(m.e.door().value(m.y[2]), -4);
    // ...a fine drag (Shift) in hundredths: from (5, -4) 50 points up is
    // (5, -3.5).
    const vec2 at = m.pad->getHandlePosition(2);
    ASSERT_TRUE(m.pad->mouseDown(at, ZT_Modifier::Shift));
    m.pad->mouseUp({at.x, at.y - 50}, ZT_Modifier::Shift);
    EXPECT_FLOAT_EQ(m.e.door().value(m.x[2]), 5);
    ZT_displayInfo* info = m.e.vm->getDisplayInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "X/Y3");
    EXPECT_STREQ(info->value, "+05.0/-03.5");
    m.pad->mouseDoubleClick(m.pad->getHandlePosition(2), 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.x[2]), 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.y[2]), 0);
    EXPECT_FLOAT_EQ(m.e.door().value(m.focusParam), 2);
}

TEST(MultiXYPad, AllowDisableMakesOffHandlesUngrabbableAndOffersTheEnableEntries) {
    for (bool allow : {false, true}) {
        MultiXYEditor m;
        m.pad->setProperty("Allow Disable", 0, allow ? "YES" : "NO");
        m.e.door().setValue(m.state[1], 0);
        const vec2 c = m.pad->getHandlePosition(1);
        m.e.press(c);
        m.e.drag({c.x + 20, c.y});
        m.e.release({c.x + 20, c.y});
        EXPECT_EQ(m.e.door().value(m.x[1]) != -2.0f, !allow)
            << "grabbable only without Allow Disable";
        m.e.vm->answerMenuWith("Enable XY2");
        m.pad->mouseDown({60, 110}, ZT_Modifier::Control);
        const auto& menus = m.e.vm->getShownMenus();
        ASSERT_FALSE(menus.empty());
        EXPECT_EQ(
            std::find(menus.back().begin(), menus.back().end(), "Enable XY2") != menus.back().end(),
            allow);
        EXPECT_FLOAT_EQ(m.e.door().value(m.state[1]), allow ? 1 : 0) << "the entry switches it on";
    }
}

TEST(NamedCommands, RecordsBuildTheMenuTree) {
    using namespace ZT_Commands;
    struct Row {
        std::vector<NamedCommand> records;
        size_t extraBytes;
        std::string menu;
        const char* why;
    };
    const Row rows[] = {
        {{namedCommand(1, "A"), namedCommand(2, "B"), namedCommand(kEndOfList, "C"),
          namedCommand(3, "D"), namedCommand(4, "E")},
         0,
         "A B",
         "the end record stops the list"},
        {{namedCommand(kOpensSubmenu, "Tools"), namedCommand(1, "Reset"),
          namedCommand(2 | (1 << kCloseShift), "Copy"), namedCommand(3, "Paste")},
         0,
         "Tools[Reset Copy] Paste",
         "a close count after an action"},
        {{namedCommand(kOpensSubmenu | (1 << kCloseShift), "Empty"), namedCommand(1, "After")},
         0,
         "Empty[] After",
         "an opening with a close count is an empty submenu"},
        {{namedCommand(kSeparator | kOpensSubmenu, "x"), namedCommand(1, "A")},
         0,
         "- A",
         "separator before submenu"},
        {{namedCommand(1, "A"), namedCommand(2, "B")},
         6,
         "A B",
         "70 bytes: two records, 6 ignored"},
        {{namedCommand(1 | (3 << kCloseShift), "A"), namedCommand(2, "B")},
         0,
         "A B",
         "a close count with no submenu open closes nothing"},
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> block = commandBlock(row.records, row.extraBytes);
        ZT_Menu::Menu menu;
        addMenusFromNamedCommands(menu, block.data(), recordCount(int32_t(block.size())), {});
        EXPECT_EQ(menuText(menu), row.menu) << row.why;
    }
    EXPECT_EQ(recordCount(70), 2);
    EXPECT_EQ(recordCount(31), 0);
    // A name that fills its 28 bytes without a terminator ends at the edge.
    NamedCommand full{};
    std::memset(full.name, 'n', sizeof full.name);
    EXPECT_EQ(recordName(full), std::string(28, 'n'));
}

TEST(NamedCommands, AChoiceWritesTheWordIntoTheFourByteCommandParameter) {
    MultiXYEditor m(4, 70);
    m.writeList(commandBlock({namedCommand(0x00420005, "Go"), namedCommand(7, "Stay")}, 6));
    m.e.vm->answerMenuWith("Go");
    m.pad->mouseDown({60, 110}, ZT_Modifier::Control);
    EXPECT_EQ(m.commandWord(), 0x00420005u);
    // A command parameter of 8 bytes: the size error, nothing sent.
    MultiXYEditor wide(4, 64, 8);
    wide.e.door().calls.clear();
    wide.pad->callCommand(14, 0x00420005, "Go");
    EXPECT_EQ(wide.e.door().count("view_setParameter"), 0);
    EXPECT_EQ(wide.commandWord(), 0u);
}
