// The editor joined to the real preset list of a temporary factory bank:
// the frame timer's preset steps, the door's list model, and the info
// display's drops and init preset working on that model.
#include <gtest/gtest.h>

#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"
#include "ZT_View/Presets/ZT_View_PresetListModel.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"

#include <boost/filesystem.hpp>

using ZT_PresetViewsTest::PresetViewsRig;
namespace fs = boost::filesystem;

TEST(EditorPresets, TheFrameTimersPresetStepsLoadTheNextAndPreviousPreset) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    t.selector->mouseDown(t.rowCentre(1), 0);
    ASSERT_EQ(t.list->currentPresetName, "Deep Sub");
    t.vm->addPresetSteps(2);
    t.tick();
    EXPECT_EQ(t.list->currentPresetName, "FM Bass");  // one step per tick
    t.tick();
    EXPECT_EQ(t.list->currentPresetName, "Growl Bass");
    t.vm->addPresetSteps(-1);
    t.tick();
    EXPECT_EQ(t.list->currentPresetName, "FM Bass");
}

TEST(EditorPresets, TheDoorAnswersTheRealListModel) {
    PresetViewsRig t;
    t.show("/Local/Bass");
    ZT_View_PresetListModel* model = t.rig.door.findPresetListModel("Presets");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getList(), t.list);
    EXPECT_EQ(model->getListId(), "main");
    EXPECT_TRUE(model->isDatabaseReady());
    const std::vector<ZT_View_PresetListModel::Entry> shown = model->getDisplayedPresets();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[2].name, "FM Bass");
    EXPECT_TRUE(model->loadDisplayedPreset(shown[2].fullPath));
    EXPECT_EQ(t.list->currentPresetName, "FM Bass");
    EXPECT_EQ(model->findSelectedPreset(), 2);
    EXPECT_FALSE(model->loadDisplayedPreset("/nowhere/None.vpt"));
    EXPECT_FALSE(model->loadPresetByPath("/nowhere/None.vpt"));
    PresetFolder* bass = model->findFolder("/Local/Bass", false);
    ASSERT_NE(bass, nullptr);
    EXPECT_TRUE(model->isFileFolder(bass));
    EXPECT_TRUE(model->fileFolderExists(bass));
    EXPECT_FALSE(model->isFileFolder(model->getRootFolder()));
    // A copy into the folder never replaces a preset of the same name.
    std::vector<std::string> created;
    EXPECT_TRUE(model->copyIntoFolder(bass, {shown[0].fullPath}, created));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(fs::path(created[0]).filename().string(), "Acid Line 2.vpt");
    EXPECT_EQ(ZT_Test::readFile(created[0]), ZT_Test::readFile(shown[0].fullPath));
}

TEST(EditorPresets, TheInfoDisplayDropsAndInitPresetWorkOnTheRealList) {
    ZT_ControlFactories::provideControlFactories();
    PresetViewsRig t;
    ZT_Test::FakeViewInterface& door = t.rig.door;
    door.addParameter("PCore", "PFile", k_complexText, 0, 256, 0);
    door.addParameter("PCore", "PFold", k_complexText, 0, 512, 0);
    door.addParameter("PCore", "DFold", k_complexText, 0, 256, 0);
    door.keepsState = true;
    const ZT_Rect bounds{0, 200, 200, 24};
    auto* display = dynamic_cast<ZT_View_InfoDisplay*>(t.vm->createControl("InfoDisplay", &bounds));
    ASSERT_NE(display, nullptr);
    t.vm->getRootControl()->addControl(display, ZT_ViewControl::kAllLayers, false);
    display->setEditMode(false);
    t.show("/Local/Bass");
    const std::string growl = (t.lib.local / "Bass" / "Growl Bass.vpt").string();
    // One preset: loaded.
    ZT_DragDrop::Session one;
    one.mClipboard.addItem(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {growl}));
    one.mClipboard.operations = ZT_Clipboard::kOperationUnpack | ZT_Clipboard::kOperationCopy;
    ZT_DragDrop::Info info = display->getDropInfo(one);
    ASSERT_EQ(info.mMessage, "Load Preset");
    one.setInfo(info);
    EXPECT_TRUE(display->drop(one));
    EXPECT_EQ(t.list->currentPresetName, "Growl Bass");
    // With Option: copied into the selected folder under a free name, then
    // the copy is loaded.
    ZT_DragDrop::Session copy;
    copy.mClipboard.addItem(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {growl}));
    copy.mClipboard.operations = one.mClipboard.operations;
    copy.mModifierKeys = ZT_Modifier::Option;
    info = display->getDropInfo(copy);
    ASSERT_EQ(info.mMessage, "Load & Copy to %1");
    copy.setInfo(info);
    EXPECT_TRUE(display->drop(copy));
    EXPECT_TRUE(fs::exists(t.lib.local / "Bass" / "Growl Bass 2.vpt"));
    // The init preset keeps the selected folder of the real list.
    t.show("/Local/Bass");
    display->initPluginState();
    EXPECT_EQ(t.list->selectedFolderPath, "/Local/Bass");
}
