// The host's present-preset report on its own thread: it fills the list's
// hand-over slot while a load holds the list's lock, without waiting for it
// and without allocating, and the next frame tick makes the preset current.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ZT_Files/PresetList/ZT_PendingPresetSlot.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/AllocationCount.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

TEST(PresetListRealTime, AReportNeverWaitsForALoadAndAllocatesNothing) {
    PresetListFixture rig(2);  // Arpeggio, Bass
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    list.setSelectedFolder(rig.folder("/Local/Bass"), true);
    rig.host.engine().setPresetName("Bass/Growl Bass.vpt");

    std::atomic<bool> reported{false};
    std::atomic<long> allocations{-1};
    bool reportedDuringLoad = false;
    std::thread host;
    rig.host.onSetStateInfo = [&] {
        // The load holds the list's lock from here until the state is in.
        host = std::thread([&] {
            AllocationCount count;
            rig.host.presentPresetChanged(list);
            allocations = count.news();
            reported = true;
        });
        // A report that waits for the load never comes here: the bound ends
        // that wait, generous for a thread that starts late on a loaded
        // machine.
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reported && std::chrono::steady_clock::now() < give)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        reportedDuringLoad = reported;
    };
    // A load that keeps the current preset as it is (as a batch conversion
    // does), so the host's report still counts.
    list.loadPresetFile((rig.lib.local / "Arpeggio" / "Octave Jumper.vpt").string());
    host.join();
    rig.host.onSetStateInfo = nullptr;

    EXPECT_TRUE(reportedDuringLoad);
    EXPECT_EQ(allocations, 0);
    {
        // The count sees an allocation when there is one.
        AllocationCount control;
        std::string made(100, 'x');
        EXPECT_GT(control.news(), 0) << made;
    }
    EXPECT_TRUE(list.isPresetSelectionPending());
    EXPECT_EQ(list.currentPresetName, "...");

    rig.editor.tick();
    EXPECT_FALSE(list.isPresetSelectionPending());
    EXPECT_EQ(list.currentPresetName, "Growl Bass");
    EXPECT_EQ(list.currentPresetExtension, ".vpt");
    EXPECT_EQ(list.currentPresetID,
              rig.database->findPresetIDByName("Growl Bass", ".vpt", "/Local/Bass"));
    ASSERT_EQ(list.selectedPaths.size(), 1u);
    EXPECT_EQ(list.selectedPaths[0], (rig.lib.local / "Bass" / "Growl Bass.vpt").string());
    EXPECT_EQ(rig.editor.parameterRefreshes, 1);
    EXPECT_EQ(rig.editor.presetNameNotices, 1);

    // Once the list shows a preset of its own, a report changes nothing.
    rig.host.engine().setPresetName("Acid Line.vpt");
    rig.host.presentPresetChanged(list);
    rig.editor.tick();
    EXPECT_EQ(list.currentPresetName, "Growl Bass");
}

TEST(PresetListRealTime, TheSlotKeepsTheLatestOfManyReports) {
    ZT_PendingPresetSlot slot;
    std::string name, extension;
    EXPECT_FALSE(slot.take(name, extension));
    // One writer, one reader, both busy: every take sees a whole pair that
    // was written, and the last one stands at the end.
    constexpr int kReports = 20000;
    std::thread writer([&] {
        char text[32];
        for (int i = 0; i < kReports; ++i) {
            const int n = std::snprintf(text, sizeof text, "Preset %d", i);
            slot.store(text, size_t(n), i % 2 ? ".vpt" : ".fxp");
        }
    });
    int taken = 0, last = -1;
    while (last < kReports - 1) {
        if (!slot.take(name, extension)) continue;
        ++taken;
        ASSERT_EQ(name.rfind("Preset ", 0), 0u) << name;
        const int i = std::stoi(name.substr(7));
        EXPECT_GT(i, last);
        EXPECT_EQ(extension, i % 2 ? ".vpt" : ".fxp");
        last = i;
    }
    writer.join();
    EXPECT_GE(taken, 1);
    // Long names are cut to 255 bytes.
    const std::string longName(400, 'x');
    slot.store(longName.c_str(), longName.size(), ".vpt");
    ASSERT_TRUE(slot.take(name, extension));
    EXPECT_EQ(name, std::string(255, 'x'));
}

}  // namespace
