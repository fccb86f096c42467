// The fonts of the "Fonts" folder and the font control: the process-wide
// list (which files, how deep, which names, who builds and destroys it),
// the style's properties and script lines, and the "Font" and "Font Size"
// menus.
#include <gtest/gtest.h>

#include "ZT_View/ZT_Font.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestLabel.h"

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using ZT_Test::TestLabel;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// Follows the list from its head to the null at its end, so the result has the list's own order
// and a list that does not exist gives an empty vector. Tests compare it with whole vectors and so
// check order and duplicates along with the names.
std::vector<std::string> fontControlNames() {
    std::vector<std::string> names;
    for (ZT_Font* f = ZT_Font::fontList(); f != nullptr; f = f->getNextFont())
        names.push_back(f->getName());
    return names;
}

// An editor with one label, over a Fonts folder the test fills first.
struct FontControlEditor {
    ViewRig rig;
    TestLabel* label = nullptr;
    // The label pointer is null until the callback has run, so tests read it only after this call.
    // The files have to be in place by then, because the fonts are found while the editor is
    // built.
    void open() {
        rig.open([this](TestViewMan& v, ZT_ViewControl* root) {
            ZT_Rect r = {0, 0, 100, 20};
            label = static_cast<TestLabel*>(TestLabel::create(&v, &r));
            label->setName("Caption");
            root->addControl(label, ZT_ViewControl::kAllLayers, false);
        });
    }
    // The bytes are not a valid font, yet the tests expect such a file to be listed and found by
    // name: building the list must not depend on parsing it. The path may include sub-folders, as
    // in "sub/C.ttf".
    void font(const std::string& relative) {
        rig.data.write("Fonts/" + relative, "not a real font");
    }
};

TEST(FontList, TakesLowerCaseTtfFilesEightFoldersDeepInDirectoryOrder) {
    ZT_Test::ScopedHome home;
    FontControlEditor e;
    e.font("A.ttf");
    e.font("B.TTF");
    e.font("sub/C.ttf");
    e.font("readme.txt");
    // The path grows by one folder per turn, so level1.ttf sits in Fonts/d1 and level9.ttf nine
    // folders down, one deeper than the list may reach.
    std::string deep = "Fonts";
    for (int level = 1; level <= 9; ++level) {
        deep += "/d" + std::to_string(level);
        e.rig.data.write(deep + "/level" + std::to_string(level) + ".ttf", "x");
    }
    // Forty letters exceed what a font name keeps: the list must hold the first 31 only.
    e.font(std::string(40, 'L') + ".ttf");
    e.open();
    // The order the file system lists the Fonts folder in (sub-folders in
    // place): the oracle is the folder's own iteration.
    std::vector<std::string> expected;
    // A std::function, because the lambda has to call itself. The depth is that of the folder
    // being read, with Fonts at 0. A folder at depth 7 still enters its children, so d8 is read
    // and d9 is not.
    std::function<void(const fs::path&, int)> walk = [&](const fs::path& folder, int depth) {
        for (fs::directory_iterator it(folder), end; it != end; ++it) {
            if (fs::is_directory(it->path())) {
                if (depth <= 7) walk(it->path(), depth + 1);
            } else if (it->path().extension() == ".ttf") {
                expected.push_back(it->path().stem().string().substr(0, 31));
            }
        }
    };
    walk(e.rig.data.path() / "Fonts", 0);
    EXPECT_EQ(fontControlNames(), expected);
    // The oracle above mirrors the scan's rules and could share a mistake with it, so the names
    // are also checked against fixed text. B.TTF and readme.txt must be absent. Sorting removes
    // the file system's order; capitals sort before small letters, which puts the L name ahead of
    // "level1".
    std::vector<std::string> sorted = fontControlNames();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "C", std::string(31, 'L'), "level1", "level2",
                                                "level3", "level4", "level5", "level6", "level7",
                                                "level8"}));
    EXPECT_EQ(ZT_Font::findFont("level9"), nullptr);
    ZT_Font* a = ZT_Font::findFont("A");
    ASSERT_NE(a, nullptr);
    // The three entries checked here all fit code minus 29: 32 gives 3, 29 gives 0 and 255 gives
    // 226.
    EXPECT_EQ(a->getGlyphMap()[32], 3);  // the space, in the Macintosh order
    EXPECT_EQ(a->getGlyphMap()[29], 0);
    EXPECT_EQ(a->getGlyphMap()[255], 226);
}

TEST(FontList, TheFirstFontControlBuildsItAndTheLastDestroysIt) {
    ZT_Test::ScopedHome home;
    FontControlEditor first, second;
    first.font("One.ttf");
    second.font("Two.ttf");
    first.open();
    second.open();
    // Two.ttf was on disk before the second editor opened, but the list already existed and was
    // not built again.
    EXPECT_EQ(fontControlNames(), std::vector<std::string>{"One"}) << "scanned once";
    EXPECT_EQ(ZT_FontControl::getFontControlCount(), 2);
    // Destroying the first editor takes the count from 2 to 1. The list must survive that, since
    // the second label still relies on it, even though the first editor caused it to be built.
    first.rig.viewMan.reset();
    EXPECT_EQ(fontControlNames(), std::vector<std::string>{"One"});
    second.rig.viewMan.reset();
    EXPECT_EQ(ZT_Font::fontList(), nullptr);
    EXPECT_EQ(ZT_FontControl::getFontControlCount(), 0);
}

TEST(FontControl, StyleComesFromTheFontPreferencesAndGoesToScriptLines) {
    ZT_Test::LogCapture log;
    FontControlEditor e;
    e.font("Serif.ttf");
    e.open();
    TestViewMan& vm = *e.rig.viewMan;
    EXPECT_EQ(e.label->getFontSize(), 9.0f);
    EXPECT_EQ(e.label->getFontVOffset(), -2.0f);
    EXPECT_EQ(e.label->getFontAlignment(), 1);
    // The preference is kept as text with six decimals, while the script lines below write the
    // size with two.
    EXPECT_STREQ(vm.getPreference("Font", "FontSize", 0), "9.000000");

    // The stream gets one byte less than the zeroed buffer, so a terminating zero remains even
    // when the output fills it. The fclose must come before the buffer is read, because it flushes
    // what the stream still holds.
    auto written = [&]() {
        char buffer[2048] = {};
        FILE* f = fmemopen(buffer, sizeof buffer - 1, "w");
        e.label->outputProperties(f);
        std::fclose(f);
        return std::string(buffer);
    };
    EXPECT_EQ(written(), "") << "no font, no font line, and the style at its defaults";

    e.label->setProperty("font", 0, "Serif");
    EXPECT_EQ(e.label->getFont(), ZT_Font::findFont("Serif"));
    e.label->setProperty("FontSize", 0, "12");
    e.label->setProperty("FontAlignment", 0, "right");
    // Each line begins with its line break instead of ending with one. The vertical offset was
    // never changed from its default, so it has no line here.
    EXPECT_EQ(written(),
              "\nPROPERTY control='Caption' name='font' id='0' value='Serif'"
              "\nPROPERTY control='Caption' name='FontSize' id='0' value='12.00'"
              "\nPROPERTY control='Caption' name='FontAlignment' id='0' value='right'");

    // An unknown name clears the font instead of keeping Serif, and the log line names the control
    // that asked for it.
    e.label->setProperty("font", 0, "Missing");
    EXPECT_EQ(e.label->getFont(), nullptr);
    EXPECT_NE(log.text().find("Caption - Font unavailable: Missing"), std::string::npos);

    // A clone takes the style.
    e.label->setProperty("font", 0, "Serif");
    // The clone comes back as a general control, so the cast checks that it is still a font
    // control. The size 12 and alignment 2 ("right") were set above and differ from the defaults 9
    // and 1, so a clone with a fresh style would fail.
    auto* copy = dynamic_cast<ZT_FontControl*>(e.label->clone(false, nullptr, 5, 5));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFont(), e.label->getFont());
    EXPECT_EQ(copy->getFontSize(), 12.0f);
    EXPECT_EQ(copy->getFontAlignment(), 2);
}

TEST(FontControl, TheMenusCheckTheCurrentFontAndSizeAndSetThem) {
    ZT_Test::ScopedHome home;
    FontControlEditor e;
    e.font("Alpha.ttf");
    e.open();
    TestViewMan& vm = *e.rig.viewMan;
    // Builds the menu without choosing from it and returns the texts of its checked items in menu
    // order. The items have to be read before endMenu closes the menu.
    auto checkedItems = [&](float size) {
        e.label->setFontSize(size);
        const vec2 point = {0, 0};
        vm.beginMenu(e.label, &point, ZT_MenuValue::GuiEdit);
        e.label->createMenu(point, false);
        std::vector<std::string> checked;
        // Menu items are numbered from 1, so the count itself is a valid index.
        for (int32_t i = 1; i <= vm.getMenuItemCount(); ++i) {
            const ZT_MenuItem* item = vm.getMenuItem(i);
            if ((item->flags & ZT_MenuItem::kChecked) != 0) checked.push_back(item->text);
            if ((item->flags & ZT_MenuItem::kSubMenu) == 0) {
                EXPECT_EQ(item->flags & 0x220000u, 0x220000u) << item->text;
            }
        }
        vm.endMenu();
        return checked;
    };
    EXPECT_EQ(checkedItems(12.0f), std::vector<std::string>{"12px"});
    // A size between the offered ones checks nothing; it is not rounded to the nearest item.
    EXPECT_TRUE(checkedItems(12.5f).empty());
    e.label->setFont(ZT_Font::findFont("Alpha"));
    EXPECT_EQ(checkedItems(6.0f), (std::vector<std::string>{"Alpha", "6px"}));

    // Choosing: the size item, then the font item.
    vm.answerMenuWith("72px");
    // With true as its second argument the call carries out the answer given just before; the
    // helper above passes false and only inspects the items.
    e.label->createMenu({0, 0}, true);
    EXPECT_EQ(e.label->getFontSize(), 72.0f);
    // Clearing the font first means that Alpha can only come from the menu choice below.
    e.label->setFont(nullptr);
    vm.answerMenuWith("Alpha");
    e.label->createMenu({0, 0}, true);
    EXPECT_EQ(e.label->getFont(), ZT_Font::findFont("Alpha"));
}

}  // namespace
