// The preset saver: the main saver's Command-click (saves in place, then
// steps; on the initial sound it opens the save box), its format menu, the
// names it sends cut on grapheme boundaries, copy and paste between like
// modules, a dropped preset file, and the preset list it is told of by a
// selector forgetting it when it is freed.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_View/Presets/ZT_View_PresetSaver.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/EditorHistory.h"

#include <boost/filesystem.hpp>
#include <cstring>

using ZT_PresetViewsTest::PresetViewsRig;
namespace fs = boost::filesystem;

namespace {

ZT_View_PresetSaver* makeSaverIn(PresetViewsRig& t, const ZT_Rect& bounds) {
    auto* saver = static_cast<ZT_View_PresetSaver*>(ZT_View_PresetSaver::create(t.vm, &bounds));
    t.vm->getRootControl()->addControl(saver, ZT_ViewControl::kAllLayers, false);
    return saver;
}

// A saver bound to a module preset-name parameter "<module> <name>" of
// `bytes` bytes.
ZT_View_PresetSaver* moduleSaverIn(PresetViewsRig& t, const char* module, const char* name,
                                   float bytes) {
    ZT_View_PresetSaver* saver = makeSaverIn(t, {0, 170, 60, 12});
    const int32_t index = t.rig.door.addParameter(module, name, k_complexText, 0, bytes, 0);
    saver->connectParameterPort(0, t.rig.door.getParamInfo(index, false));
    return saver;
}

}  // namespace

TEST(PresetSaver, CommandClickSavesInPlaceThenShiftStepsToTheNextPreset) {
    PresetViewsRig t;
    // Saved where the preset is, not into "User".
    (*t.list->preferences)[PresetBrowserPreference::kAlwaysSaveIntoUserFolder].store(false);
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(1), 0);
    ASSERT_EQ(t.list->currentPresetName, "Deep Sub");
    const fs::path file = t.lib.local / "Bass" / "Deep Sub.vpt";
    // The engine's state now is another sound.
    t.rig.door.keepsState = true;
    const std::string acid = ZT_Test::readFile(t.lib.local / "Bass" / "Acid Line.vpt");
    const std::string acidBody = acid.substr(acid.find("*/"));
    t.rig.door.state.assign(acidBody.begin() + 3, acidBody.end());
    ZT_View_PresetSaver* saver = makeSaverIn(t, {0, 170, 60, 12});
    EXPECT_FALSE(saver->mouseDown({10, 175}, ZT_Modifier::Command | ZT_Modifier::Shift));
    const std::string saved = ZT_Test::readFile(file);
    EXPECT_NE(saved.find(acidBody.substr(3, 200)), std::string::npos);
    EXPECT_EQ(t.list->currentPresetName, "FM Bass");
    // Option steps back.
    EXPECT_FALSE(saver->mouseDown({10, 175}, ZT_Modifier::Command | ZT_Modifier::Option));
    EXPECT_EQ(t.list->currentPresetName, "Deep Sub");
}

// The initial sound is no preset yet: a Command-click has no name to save
// it under again ("..." would make a hidden file) and opens the save box,
// offering a name, as a plain click does; with Shift it only steps.
TEST(PresetSaver, ACommandClickOnTheInitialSoundOpensTheSaveBox) {
    PresetViewsRig t;
    ASSERT_EQ(t.list->currentPresetName, "...");
    ZT_View_PresetSaver* saver = makeSaverIn(t, {0, 170, 60, 12});
    const size_t before = t.lib.log().size();
    EXPECT_FALSE(saver->mouseDown({10, 175}, ZT_Modifier::Command));
    EXPECT_NE(t.lib.log().find("preset save box for 'Presets' ('Presets', 64 bytes)", before),
              std::string::npos);
    EXPECT_EQ(t.list->currentPresetName, "...");
    EXPECT_FALSE(saver->mouseDown({10, 175}, ZT_Modifier::Command | ZT_Modifier::Shift));
    EXPECT_NE(t.list->currentPresetName, "...");
    for (const fs::path& root : {t.lib.local, t.lib.user})
        for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
            EXPECT_NE(it->path().filename().string().front(), '.') << it->path();
}

TEST(PresetSaver, TheFormatMenuSetsTheSaveFormat) {
    PresetViewsRig t;
    ZT_Test::FakeViewInterface& door = t.rig.door;
    const int32_t form = door.addParameter("PCore", "PForm", k_integer, 0, 2, 1);
    door.setValueNames(form, {"native", "vpt", "vpt extended"});
    door.setPresetFormat(1);
    ZT_View_PresetSaver* saver = makeSaverIn(t, {0, 170, 60, 12});
    t.vm->answerMenuWith("vpt extended");
    saver->mouseDown({10, 175}, ZT_Modifier::Control);
    ASSERT_FALSE(t.vm->getShownMenus().empty());
    EXPECT_EQ(t.vm->getShownMenus().back(),
              (std::vector<std::string>{"native", "vpt", "vpt extended"}));
    const std::vector<uint32_t>& flags = t.vm->shownFlags.back();
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_NE(flags[1] & ZT_MenuItem::kChecked, 0u);  // the current format
    EXPECT_EQ(flags[0] & ZT_MenuItem::kChecked, 0u);
    EXPECT_EQ(door.getPresetFormat(), 2);
    EXPECT_EQ(door.value(form), 2.0f);
    // A format set from outside (a state load) reaches the door as well.
    float native = 0.0f;
    saver->setParameterValue(1, &native);
    EXPECT_EQ(door.getPresetFormat(), 0);
}

TEST(PresetSaver, NamesAreCutOnGraphemeBoundariesBelowTheParameterSize) {
    PresetViewsRig t;
    // A block of 8 bytes holds at most 7 bytes of name.
    ZT_View_PresetSaver* saver = moduleSaverIn(t, "Amp", "Envelope", 8);
    const int32_t index = t.rig.door.findParameter("Amp", "Envelope")->ParamID;
    struct Case {
        const char* name;
        const char* sent;
        const char* why;
    };
    const Case cases[] = {
        {"Pad", "Pad", "a short name is sent as it is"},
        {"Seven77", "Seven77", "exactly m - 1 bytes fit"},
        {"Eight888", "Eight88", "one byte more is cut"},
        {"caf\xC3\xA9\xC3\xA9\xC3\xA9", "caf\xC3\xA9\xC3\xA9", "never half a two-byte letter"},
        {"abcde\xCC\x81\xCC\x81x", "abcd", "a letter keeps its accents or goes with them"},
        {"ab\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "ab", "an emoji with its skin tone is one cluster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        saver->sendPresetName(c.name);
        const auto* value = static_cast<const char*>(t.rig.door.getParameterValue(index));
        EXPECT_EQ(std::string(value, strnlen(value, 8)), c.sent);
    }
}

TEST(PresetSaver, LikeModulesShareACopiedState) {
    PresetViewsRig t;
    ZT_View_PresetSaver* amp = moduleSaverIn(t, "Amp", "Envelope", 64);
    ZT_View_PresetSaver* mod = moduleSaverIn(t, "Mod", "Envelope", 64);
    ZT_View_PresetSaver* filter = moduleSaverIn(t, "Filter", "Cutoff", 64);
    t.rig.door.keepsState = true;
    t.rig.door.state = {'s', 't', 'a', 't', 'e'};
    amp->copy();
    EXPECT_TRUE(mod->canPaste());
    EXPECT_FALSE(filter->canPaste());
    t.rig.door.state.clear();
    mod->paste();
    EXPECT_EQ(t.rig.door.state, (std::vector<uint8_t>{'s', 't', 'a', 't', 'e'}));
}

TEST(PresetSaver, OneDroppedPresetFileLoadsAndTwoAreRefused) {
    PresetViewsRig t;
    ZT_View_PresetSaver* saver = makeSaverIn(t, {0, 170, 60, 12});
    const std::string growl = (t.lib.local / "Bass" / "Growl Bass.vpt").string();
    const std::string deep = (t.lib.local / "Bass" / "Deep Sub.vpt").string();
    ZT_DragDrop::Session two;
    two.mClipboard.operations = ZT_Clipboard::kOperationUnpack | ZT_Clipboard::kOperationCopy;
    two.mClipboard.addItem(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {growl, deep}));
    EXPECT_EQ(saver->getDropInfo(two).mMessage, "Not Allowed");
    ZT_DragDrop::Session one;
    one.mClipboard.operations = two.mClipboard.operations;
    one.mClipboard.addItem(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {growl}));
    const ZT_DragDrop::Info info = saver->getDropInfo(one);
    EXPECT_EQ(info.mMessage, "Load Preset %1");
    EXPECT_EQ(info.mMessageArg, "Growl Bass");
    EXPECT_TRUE(saver->drop(one));
    EXPECT_EQ(t.list->currentPresetName, "Growl Bass");
}

// A module saver shows its presets in the editor's selector, which tells it
// of the presets loaded there. The saver deleted in the editor and freed
// when its deletion leaves the history: a later load tells nobody.
TEST(PresetSaver, ASelectorForgetsASaverFreedThroughTheHistory) {
    PresetViewsRig t;
    ZT_View_PresetSaver* saver = moduleSaverIn(t, "Osc", "OscPreset", 64);
    t.selector->setList("Presets", saver, t.list);
    ASSERT_EQ(t.selector->getOwnerSaver(), saver);
    ZT_Test::deleteThroughHistory(*t.vm, saver, t.tree);
    ASSERT_EQ(t.vm->countUndoGroups(), 10);
    EXPECT_EQ(t.selector->getOwnerSaver(), nullptr);
    t.show("/Local/Bass");
    t.selector->keyDown(ZT_Key::Down, 0);
    t.tick();
}
