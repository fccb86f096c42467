// The preset selector in an X11 window under Xvfb, with the real preset
// list of a temporary factory bank: two selected presets dragged out reach
// an outside XDND target (a GTK window) as text/uri-list, copied.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_FileUri.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

TEST(PresetSelectorX11, TwoSelectedPresetsDragOutToAnXdndTargetAsCopies) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    if (!ZT_Test::haveGtkPeer())
        GTEST_SKIP() << "no GTK 3 for python3 (gir1.2-gtk-3.0, python3-gi)";
    ZT_Test::PresetLibrary lib;
    lib.copyFactoryBank(lib.local, 2);  // Arpeggio, Bass
    ZT_Test::X11ViewRig rig;
    ZT_View_PresetSelector* selector = nullptr;
    rig.open([&](ZT_Test::X11TestViewMan& vm, ZT_ViewControl* root) {
        const ZT_Rect bounds{0, 0, 300, 200};
        selector =
            static_cast<ZT_View_PresetSelector*>(ZT_View_PresetSelector::create(&vm, &bounds));
        root->addControl(selector, ZT_ViewControl::kAllLayers, false);
    });
    std::shared_ptr<ZT_Presets::Database> database(lib.openReady());
    ASSERT_TRUE(database);
    ModulePresetList* list =
        ZT_PresetViewsTest::adoptPresetsList(*rig.viewMan, rig.base.door, lib, database);
    list->setSelectedFolder(list->folderAtPath("/Local/Bass", false), true);
    selector->setList("Presets", nullptr, list);
    ASSERT_EQ(list->displayedPresets.size(), 6u);
    // Acid Line and Deep Sub selected (rows 0 and 1).
    selector->mouseDown({20, 8}, 0);
    selector->mouseDown({20, 24}, ZT_Modifier::Shift);
    const std::vector<std::string> dragged = list->selectedPaths;
    ASSERT_EQ(dragged.size(), 2u);

    ZT_Test::BackgroundTool peer(ZT_Test::gtkPeerCommand({"target", "600", "100", "150", "150"}));
    ASSERT_TRUE(peer.started());
    rig.run(15.0, [&] { return peer.hasLine("READY"); });
    std::string line;
    // The drag starts past 10 points and a quarter second after the press.
    rig.xdotool(
        {"mousemove", "40", "24", "mousedown", "1", "sleep", "0.3", "mousemove", "60", "40"});
    rig.xdotool({"mousemove", "660", "170"}, [&] { return peer.hasLine("MOTION 1"); });
    rig.xdotool({"mousemove", "670", "180"}, [&] { return peer.hasLine("MOTION 2"); });
    rig.xdotool({"mouseup", "1"}, [&] { return peer.hasLine("DROP", &line); });
    EXPECT_EQ(line, "DROP copy " + ZT_Platform::fileUriForPath(dragged[0]) + " " +
                        ZT_Platform::fileUriForPath(dragged[1]))
        << peer.output();
    // A copy: the presets are still where they were.
    for (const std::string& path : dragged) EXPECT_TRUE(boost::filesystem::exists(path)) << path;
}
