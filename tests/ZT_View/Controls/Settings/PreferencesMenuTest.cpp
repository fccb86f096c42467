// The preferences menu: a fixture configuration (the lines a
// "PreferencesMenu.txt" holds) over the editor's own preference store
// gives the groups, order, display names and ignores; its lines round
// trip; the parse rules of the list keys; choosing "150%" makes the editor
// 1.5 times larger; choosing a skin sets the instance's "GFile".
#include <gtest/gtest.h>

#include "ZT_View/Controls/Settings/ZT_View_PreferencesMenu.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// The configuration under test, as PROPERTY key and value.
const std::pair<const char*, const char*> kPrefsFixture[] = {
    {"headerWidth", "300"},
    {"AddToGroup", "AllViews->Display"},
    {"AddToGroup", "All->Display"},
    {"AddToGroup", "AudioPrefs->Audio"},
    {"PreferenceDisplayName", "Graphics Gamma->Brightness"},
    {"ValueDisplayName", "All:YES->On"},
    {"ValueDisplayName", "Text Antialiasing:YES->Smooth"},
    {"AddToPreferenceIgnoreList", "Control"},
};

// Called from the callback of open(), while the editor is being built. The 217 points are only a
// starting width: headerWidth can change it, as the groups test expects.
ZT_View_PreferencesMenu* prefsMenuIn(TestViewMan& v, ZT_ViewControl* root) {
    return ControlsEditor::make<ZT_View_PreferencesMenu>(v, root, "PreferencesMenu",
                                                         {0, 0, 217, 150});
}

// Gives the rows in the group's own order under their display names, so a comparison checks
// sorting, renaming and ignoring at once. The group index must exist.
std::vector<std::string> prefsRowNames(ZT_View_PreferencesMenu& m, size_t group) {
    std::vector<std::string> out;
    for (const ZT_PreferenceEntry* r : m.getDisplayGroups()[group]->records)
        out.push_back(m.shownName(r));
    return out;
}

// The menu writes to a FILE, so its lines go through a temporary one that vanishes when closed.
// The position after writing gives the length, and the rewind is needed before the stream may
// switch from writing to reading.
std::string prefsLines(ZT_View_PreferencesMenu& m) {
    FILE* f = std::tmpfile();
    m.outputProperties(f);
    std::string text(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    // Cuts the string to what was really read.
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

}  // namespace

TEST(PreferencesMenu, GroupsFollowTheScriptAndTheStore) {
    ControlsEditor e;
    ZT_View_PreferencesMenu* menu = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) { menu = prefsMenuIn(v, root); });
    ASSERT_NE(menu, nullptr);
    // The properties go in before the menu is shown, as they would from a script, and the groups
    // are looked at only after that.
    for (const auto& [key, value] : kPrefsFixture) menu->setProperty(key, 0, value);
    menu->setVisible(true, ZT_ViewControl::kAllLayers, false);
    const auto& groups = menu->getDisplayGroups();
    // At least two, not exactly: owners that the fixture does not name add groups of their own
    // after these. The assertion guards the indexing below.
    ASSERT_GE(groups.size(), 2u);
    // Two fixture lines feed this group, AllViews and All, yet it appears once and in the place of
    // its first mention.
    EXPECT_EQ(groups[0]->name, "Display");
    EXPECT_EQ(groups[1]->name, "Audio");
    // Sorted by shown name; KeyControl and the NKS switches are always
    // left out, "Control ..." by the fixture's prefix.
    EXPECT_EQ(prefsRowNames(*menu, 0),
              (std::vector<std::string>{"Brightness", "DefaultUISize", "MouseWheel Raster",
                                        "Text Antialiasing"}));
    EXPECT_EQ(prefsRowNames(*menu, 1),
              (std::vector<std::string>{"BaseLatencyBuffer16", "SmoothMidiCtrls"}));
    // The indexes rely on the sorted order checked above: 2 is MouseWheel Raster and 3 is Text
    // Antialiasing.
    const ZT_PreferenceEntry* wheel = groups[0]->records[2];
    const ZT_PreferenceEntry* smooth = groups[0]->records[3];
    // The wheel has no entry of its own for YES, so the one for All applies. NO has no entry at
    // all and is shown as it is stored.
    EXPECT_EQ(menu->valueText(wheel, "YES"), "On");
    EXPECT_EQ(menu->valueText(smooth, "YES"), "Smooth") << "a preference's own entry wins";
    EXPECT_EQ(menu->valueText(wheel, "NO"), "NO");
    // Showing again adds no duplicate ignore entries.
    menu->setVisible(false, ZT_ViewControl::kAllLayers, false);
    menu->setVisible(true, ZT_ViewControl::kAllLayers, false);
    // Shown twice by now: entries added again at the second showing would push the count past 16.
    EXPECT_EQ(menu->getPreferenceIgnoreList().size(), 16u);
    // 317 in all, built on the fixture's headerWidth of 300 and not on the width the menu was made
    // with.
    EXPECT_EQ(menu->getBounds().w, 300 + 2 * 1 + 0 + 15);
}

TEST(PreferencesMenu, ItsLinesRoundTripAndBadValuesAreDropped) {
    ControlsEditor e;
    ZT_View_PreferencesMenu *menu = nullptr, *copy = nullptr;
    // Both menus live in one editor, so they have different names; the comparison at the end has
    // to allow for that.
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        menu = prefsMenuIn(v, root);
        copy = prefsMenuIn(v, root);
    });
    for (const auto& [key, value] : kPrefsFixture) menu->setProperty(key, 0, value);
    menu->setProperty("AddToGroup", 0, "AllViews->Display");  // twice: kept twice
    // Out of range on purpose: 7 is expected to end as 2 and -4 as 0, while the "abc" given as
    // padding must leave a 1.
    menu->setProperty("nameTextAlignment", 0, "7");
    menu->setProperty("valueTextAlignment", 0, "-4");
    menu->setProperty("padding", 0, "abc");
    // An owner name of 40 characters, of which the first 30 are expected to be kept.
    menu->setProperty("AddToGroup", 0, "0123456789012345678901234567890123456789->Long");
    {
        // The capture covers only the three malformed lines. The first two lack the arrow, the
        // second despite its colon, and the third has the arrow but no colon.
        ZT_Test::LogCapture log;
        menu->setProperty("AddToGroup", 0, "AllViews");
        menu->setProperty("ValueDisplayName", 0, "Iterative Mode:NO");
        menu->setProperty("ValueDisplayName", 0, "NoColon->x");
        EXPECT_NE(log.text().find("no delimiter '->' found, will ignore: AllViews"),
                  std::string::npos);
        EXPECT_NE(log.text().find("no delimiter '->' found, will ignore: Iterative Mode:NO"),
                  std::string::npos);
        EXPECT_NE(log.text().find("no delimiter ':' found, will ignore: NoColon->x"),
                  std::string::npos);
    }
    EXPECT_EQ(menu->nameTextAlignment, 2);
    EXPECT_EQ(menu->valueTextAlignment, 0);
    EXPECT_EQ(menu->padding, 1);
    // Display, Audio and Long; the line without an arrow has added none. Display has three owners:
    // AllViews, All and the repeated AllViews.
    ASSERT_EQ(menu->getScriptGroups().size(), 3u);
    EXPECT_EQ(menu->getScriptGroups()[0]->owners.size(), 3u);
    EXPECT_EQ(menu->getScriptGroups()[2]->owners[0], "012345678901234567890123456789");
    // Written, read by another menu, written again: the same lines.
    const std::string lines = prefsLines(*menu);
    const std::string name = menu->getName();
    size_t at = 0;
    while ((at = lines.find("name='", at)) != std::string::npos) {
        // The 6 skips "name='" and the 7 below skips "value='".
        const size_t keyEnd = lines.find('\'', at + 6);
        const size_t valueAt = lines.find("value='", keyEnd) + 7;
        // Looks for a quote that ends a line, so that a quote within a value does not cut it
        // short. If none comes before the next PROPERTY, the value ends one character before that
        // line or before the end of the text.
        const size_t valueEnd =
            lines.find("'\n", valueAt) != std::string::npos &&
                    lines.find("'\n", valueAt) < lines.find("\nPROPERTY", valueAt)
                ? lines.find("'\n", valueAt)
                : std::min(lines.find("\nPROPERTY", valueAt), lines.size()) - 1;
        copy->setProperty(lines.substr(at + 6, keyEnd - at - 6).c_str(), 0,
                          lines.substr(valueAt, valueEnd - valueAt).c_str());
        // Goes on behind the value, so a "name='" inside it is not taken for another key.
        at = valueEnd;
    }
    std::string again = prefsLines(*copy);
    // The lines carry the name of the menu that wrote them, so the copy's is replaced by the first
    // one's. The loop ends only if the first name does not contain the copy's, or each replacement
    // would bring it back.
    for (size_t p; (p = again.find(copy->getName())) != std::string::npos;)
        again.replace(p, std::strlen(copy->getName()), name);
    EXPECT_EQ(again, lines);
}

// "150%" makes the editor 1.5 times larger and is stored.
TEST(PreferencesMenu, ChoosingAGuiSizeScalesTheEditor) {
    ControlsEditor e;
    ZT_View_PreferencesMenu* menu = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) { menu = prefsMenuIn(v, root); });
    menu->setVisible(true, ZT_ViewControl::kAllLayers, false);
    // The value box has a size only once its row has been drawn, so the menu is shown and redrawn
    // before asking for it.
    e.vm->redrawAll();
    ZT_PreferenceEntry* size = e.vm->getPreferencesStore()->find("AllViews", "DefaultUISize", 0);
    ASSERT_NE(size, nullptr);
    const ZT_Rect box = menu->valueBoxOf(size);
    ASSERT_GT(box.w, 0) << "the row is drawn";
    const int32_t before = e.vm->getGraphicsContext()->getPixelWidth();
    // Set before the click, because the click is what asks for the choice.
    e.vm->answerMenuWith("150%");
    e.click({box.x + box.w / 2, box.y + box.h / 2});
    // The new scale may arrive some ticks after the choice, so up to ten are allowed. 1.5 is exact
    // in a float, which makes the plain comparison sound.
    for (int i = 0; i < 10 && e.vm->getGuiScale() != 1.5f; ++i) e.tick();
    EXPECT_FLOAT_EQ(e.vm->getGuiScale(), 1.5f);
    // The drawing surface has to grow along with the scale: a width of 400 pixels would become
    // 600.
    EXPECT_EQ(e.vm->getGraphicsContext()->getPixelWidth(), before * 3 / 2);
    EXPECT_STREQ(e.vm->getPreference("AllViews", "DefaultUISize"), "150%");
}

// A skin chosen by name sets the instance's "GFile" (PCore) to it.
TEST(PreferencesMenu, ChoosingASkinSetsTheInstancesSkinFile) {
    ControlsEditor e;
    // Added before the editor opens, so the parameter is there when the skin is chosen.
    const int32_t gfile = e.door().addParameter("PCore", "GFile", k_complex, 0, 64, 0);
    ZT_View_PreferencesMenu* menu = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) { menu = prefsMenuIn(v, root); });
    e.vm->addAlternativeScript("Dark.txt", "Dark", 0, false);
    e.vm->addAlternativeScript("Light.txt", "Light", 0, false);
    // Static, so the table outlives the test for whoever keeps the descriptor's pointer to it.
    static const char kSkins[2][32] = {"Dark", "Light"};
    ZT_PreferenceDescriptor skins = {"AllViews", "DefaultSkin", "Dark", 0, 1, 0, kSkins, 2};
    // Starts from Dark, so that finding Light at the end proves the choice did something.
    e.vm->setPreference("AllViews", "DefaultSkin", "Dark", 0, 1, 0);
    e.vm->setPreferenceGUIInfo("AllViews", "DefaultSkin", 0, &skins);
    menu->setVisible(true, ZT_ViewControl::kAllLayers, false);
    e.vm->redrawAll();
    const ZT_Rect box =
        menu->valueBoxOf(e.vm->getPreferencesStore()->find("AllViews", "DefaultSkin", 0));
    ASSERT_GT(box.w, 0);
    e.vm->answerMenuWith("Light");
    e.click({box.x + 4, box.y + 4});
    // Both places must follow the choice: the engine's parameter, read here as text, and the
    // stored preference.
    EXPECT_STREQ(static_cast<const char*>(e.door().getParameterValue(gfile)), "Light");
    EXPECT_STREQ(e.vm->getPreference("AllViews", "DefaultSkin"), "Light");
}

// The groups of owners the script does not name come after the script's in
// the order of their names, whichever control registered its preferences
// first: the wire sockets' and the graphs' groups are in the same places
// whether the editor made a socket or a graph first.
TEST(PreferencesMenu, GroupsTheScriptDoesNotNameFollowInNameOrder) {
    std::vector<std::vector<std::string>> orders;
    for (const bool wiresFirst : {true, false}) {
        SCOPED_TRACE(wiresFirst ? "wires first" : "graph first");
        // A fresh editor for each order, so the preferences are registered anew in the sequence
        // under test.
        ControlsEditor e;
        ZT_View_PreferencesMenu* menu = nullptr;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            const char* types[2] = {"Wire In", "DataGraph"};
            if (!wiresFirst) std::swap(types[0], types[1]);
            for (int i = 0; i < 2; ++i) {
                const ZT_Rect place = {10.0f + 40.0f * static_cast<float>(i), 10, 24, 24};
                if (ZT_ViewControl* c = v.createControl(types[i], &place))
                    root->addControl(c, ZT_ViewControl::kAllLayers, false);
            }
            // Made last, after the socket and the graph, in both runs; only the order of those two
            // differs.
            menu = prefsMenuIn(v, root);
        });
        ASSERT_NE(menu, nullptr);
        menu->setProperty("AddToGroup", 0, "AllViews->Display");
        menu->setVisible(true, ZT_ViewControl::kAllLayers, false);
        std::vector<std::string> names;
        for (const auto& g : menu->getDisplayGroups()) names.push_back(g->name);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "Display");
        const auto graph = std::find(names.begin(), names.end(), "DataGraph");
        const auto wires = std::find(names.begin(), names.end(), "Wire In");
        ASSERT_NE(graph, names.end());
        ASSERT_NE(wires, names.end());
        // The first name is left out because the script's group keeps its place whatever its name.
        // The range is valid since the list was asserted not to be empty.
        EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));
        orders.push_back(names);
    }
    // A failed ASSERT leaves the test at once, so both lists are there when this line is reached.
    EXPECT_EQ(orders[0], orders[1]);
}
