// The editor's soundset receiver over the product's engine, its door and
// its real "Presets" database in a home of its own: drags of packages and
// folders judged and answered, an install that holds the database while it
// writes and gives replaced presets back their ids and marks, drops refused
// while the database scans, the compatibility rule, and the receiver's
// life while its job runs and while its modal alerts are up.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_DirArchiveReader.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ArchiveReceiverRig.h"
#include "tests/support/TestViewMan.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Test::configARV;
using ZT_Test::HookedAlertsARV;
using ZT_Test::packageARV;
using ZT_Test::ReceiverEditorARV;
using ZT_Test::ReceiverProbeARV;

// The states the "Presets" database tells its delegates, in order.
class StateRecorderARV final : public ZT_Presets::DatabaseUpdatesDelegate {
public:
    void handleDatabaseStateChanged(ZT_Presets::Database*, int32_t state) override {
        states.push_back(state);
    }
    void handlePresetCountsChanged(ZT_Presets::Database*) override {}
    void handlePresetListChanged(ZT_Presets::Database*) override {}
    void handlePresetFoldersChanged(ZT_Presets::Database*, bool) override {}
    void handlePresetTagChanged(ZT_Presets::Database*) override {}
    void handlePresetMetaDataChanged(ZT_Presets::Database*, ZT_PresetMetaDataType) override {}
    void handleSearchListChanged(ZT_Presets::Database*) override {}
    void handleSearchItemChanged(ZT_Presets::Database*) override {}
    void detachFromDatabase(ZT_Presets::Database*) override {}
    void handleContentInstalled(ZT_Presets::Database*) override { ++installedNotices; }
    std::vector<int32_t> states;
    int installedNotices = 0;
};

}  // namespace

TEST(ArchiveReceiver, ADroppedPackageInstallsKeepingIdsAndMarksAndSelectsItsTitle) {
    ZT_REQUIRE_PROGRAM("python3");
    ReceiverEditorARV e;
    const fs::path warm = e.userPresets() / "Night Pads" / "Warm.vpt";
    ZT_Test::writeFile(warm, "my own warm pad");
    e.open();
    ASSERT_TRUE(e.ready());
    const std::optional<int64_t> warmID = e.database().findPresetID(warm.string());
    ASSERT_TRUE(warmID);
    e.database().setFavourite(*warmID, 1);
    StateRecorderARV recorder;
    e.database().addDelegate(&recorder);

    const fs::path package = packageARV(e.home(), "Night Pads",
                                        {{"Presets/Pulsemire/Night Pads/Warm.vpt", "warm pad"},
                                         {"Presets/Pulsemire/Night Pads/Cold.vpt", "cold pad"},
                                         {"Modules/Osc/table.bin", "wave"}});
    ZT_DragDrop::Session session = e.drag({package.string()});
    e.vm->createArchiveReceiver(session);
    ASSERT_NE(e.vm->archiveReceiver(), nullptr);
    EXPECT_EQ(e.vm->dragUpdated(session), ZT_Clipboard::kOperationMove);
    EXPECT_EQ(session.mInfo.mMessage, "install '%1'");
    EXPECT_EQ(session.mInfo.mMessageArg, "Night Pads");

    ASSERT_TRUE(e.vm->performDrop(session));
    EXPECT_TRUE(e.vm->isArchiveDropBlocked());
    EXPECT_EQ(e.database().state(), ZT_Presets::kScanning);
    ASSERT_TRUE(e.jobsDone());
    EXPECT_EQ(e.vm->archiveReceiver(), nullptr);

    ASSERT_GE(recorder.states.size(), 3u);
    EXPECT_EQ(
        std::vector<int32_t>(recorder.states.begin(), recorder.states.begin() + 3),
        (std::vector<int32_t>{ZT_Presets::kReady, ZT_Presets::kScanning, ZT_Presets::kReady}));
    EXPECT_EQ(ZT_Test::readFile(warm), "warm pad");
    // The install gives the replaced preset its id back; the file events it
    // caused were held while it ran and call for a full scan after it, which
    // numbers the presets in the order the folders list them (the file
    // system's). What the user sees must hold either way: the preset keeps
    // its mark.
    const std::optional<int64_t> warmAfter = e.database().findPresetID(warm.string());
    ASSERT_TRUE(warmAfter);
    EXPECT_EQ(e.database().getFavourite(*warmAfter), 1);
    EXPECT_TRUE(e.database().findPresetID((e.userPresets() / "Night Pads" / "Cold.vpt").string()));
    EXPECT_EQ(e.list().selectedFolderPath, "/User/Night Pads");
    EXPECT_EQ(e.alerts->asked,
              std::vector<std::string>{"Some modified files were found and have been backed up."});
    ASSERT_EQ(e.probe->progress.size(), 1u);
    EXPECT_TRUE(e.probe->progress[0]->isFinished());
    EXPECT_EQ(e.probe->modules, std::vector<std::string>{"Osc"});
    EXPECT_GE(recorder.installedNotices, 1);
    e.database().removeDelegate(&recorder);
}

// A drop while the database scans is refused and starts nothing; once the
// scan is over the same drag installs.
TEST(ArchiveReceiver, ADropWhileTheDatabaseScansWaitsForIt) {
    ReceiverEditorARV e;
    e.open();
    ASSERT_TRUE(e.ready());
    const fs::path folder = e.home() / "Drift";
    ZT_Test::writeSoundsetFolder(
        folder, {{"config.json", configARV("Drift")}, {"Presets/Pulsemire/Drift/One.vpt", "one"}});
    ZT_DragDrop::Session session = e.drag({folder.string()});
    e.vm->createArchiveReceiver(session);
    ASSERT_NE(e.vm->archiveReceiver(), nullptr);

    // A slow scan pauses before it writes: the database stays busy until
    // it is stopped. Its thread may already have walked the folders and
    // written their cache (the state moves on to "reading presets"): busy
    // either way.
    e.database().rescan(false, true, false);
    const int32_t scanning = e.database().state();
    ASSERT_TRUE(scanning == ZT_Presets::kScanning || scanning == ZT_Presets::kReadingPresets)
        << "state " << scanning;
    e.vm->dragUpdated(session);
    EXPECT_EQ(session.mInfo.mMessage, "blocked during preset scan");
    EXPECT_EQ(session.mInfo.mOperation, 0);
    EXPECT_FALSE(e.vm->performDrop(session));
    EXPECT_NE(e.log.text().find("ERROR: on drop blocked."), std::string::npos);
    EXPECT_FALSE(e.vm->isArchiveJobRunning());

    e.database().abortScan();
    ASSERT_TRUE(e.ready());
    e.vm->dragUpdated(session);
    EXPECT_EQ(session.mInfo.mMessage, "install '%1'");
    ASSERT_TRUE(e.vm->performDrop(session));
    ASSERT_TRUE(e.jobsDone());
    EXPECT_TRUE(e.database().findPresetID((e.userPresets() / "Drift" / "One.vpt").string()));
    // One preset: the share of the registration is whole, not 0 / 0.
    ASSERT_EQ(e.probe->progress.size(), 1u);
    EXPECT_FLOAT_EQ(e.probe->progress[0]->getProgress(), 100.0f);
}

// What a drag makes of the editor: which drags get a receiver, what the
// feedback says with Shift and Option, and that a refused drag drops
// nothing.
TEST(ArchiveReceiver, DragsAreJudgedAndAnswered) {
    ReceiverEditorARV e;
    e.open();
    ASSERT_TRUE(e.ready());
    const fs::path good = e.home() / "Good";
    ZT_Test::writeSoundsetFolder(good, {{"config.json", configARV("Good Title")}});
    const fs::path plain = e.home() / "Plain";
    fs::create_directories(plain);
    const fs::path foreign = e.home() / "Foreign";
    ZT_Test::writeSoundsetFolder(
        foreign, {{"config.json", R"({"main_product": "Other", "sub_product": "Pulsemire"})"}});

    // A folder without "config.json" among them: no receiver.
    ZT_DragDrop::Session mixed = e.drag({good.string(), plain.string()});
    e.vm->createArchiveReceiver(mixed);
    EXPECT_EQ(e.vm->archiveReceiver(), nullptr);

    struct Case {
        uint32_t modifiers;
        int32_t allowed;
        const char* message;
        int32_t operation;
    };
    const Case cases[] = {
        {0, ZT_Clipboard::kOperationMove | ZT_Clipboard::kOperationCopy, "install '%1'", 2},
        {4, ZT_Clipboard::kOperationMove | ZT_Clipboard::kOperationCopy, "install '%1'", 4},
        {1, ZT_Clipboard::kOperationCopy, "pack '%1'", 4},
        {5, ZT_Clipboard::kOperationUnpack, "pack '%1'", 1},
        {0, ZT_Clipboard::kOperationLink, "install '%1'", 0},
    };
    for (const Case& c : cases) {
        ZT_DragDrop::Session session = e.drag({good.string()}, c.modifiers);
        session.mClipboard.operations = c.allowed;
        e.vm->createArchiveReceiver(session);
        ASSERT_NE(e.vm->archiveReceiver(), nullptr);
        EXPECT_TRUE(e.vm->archiveReceiver()->isPackMode());
        EXPECT_EQ(e.vm->dragUpdated(session), c.operation) << c.message << " " << c.modifiers;
        EXPECT_EQ(session.mInfo.mMessage, c.message);
        EXPECT_EQ(session.mInfo.mMessageArg, "Good Title");
    }

    ZT_DragDrop::Session refused = e.drag({foreign.string()});
    e.vm->createArchiveReceiver(refused);
    ASSERT_NE(e.vm->archiveReceiver(), nullptr);
    EXPECT_TRUE(e.vm->archiveReceiver()->isRejected());
    EXPECT_EQ(e.vm->dragUpdated(refused), 0);
    EXPECT_EQ(refused.mInfo.mMessage, "'%1' not compatible");
    EXPECT_FALSE(e.vm->performDrop(refused));
    const std::string log = e.log.text();
    EXPECT_NE(log.find("ERROR: archive '" + foreign.string() + "' does not conform to plugin."),
              std::string::npos);
    EXPECT_NE(log.find("ERROR: on drop archive rejected."), std::string::npos);
    EXPECT_FALSE(e.vm->isArchiveJobRunning());
}

// The rule a soundset's configuration must meet on a plug-in "Pulsemire",
// sub product "B", version 2.0.5.
TEST(ArchiveReceiver, CompatibilityFollowsProductSubProductAndVersion) {
    ZT_Test::LogCapture log;
    ZT_ProcessDescription description = {};
    std::snprintf(description.main, sizeof description.main, "Pulsemire");
    std::snprintf(description.sub, sizeof description.sub, "B");
    description.Version = 2u << 16 | 0u << 8 | 5u;
    struct Case {
        const char* config;
        bool accepted;
        const char* logged;
    };
    const Case cases[] = {
        {R"("sub_product": ["B"])", false,
         "ERROR: soundset 'T' hasn't required key 'main_product'."},
        {R"("main_product": "Other", "sub_product": ["B"])", false,
         "ERROR: soundset 'T' product Other not compatible with product Pulsemire."},
        {R"("main_product": "Pulsemire", "sub_product": ["B"], "min_product_version": "2.1.0")",
         false,
         "ERROR: product version 131077 is smaller than required value 131328 in soundset 'T' key "
         "'min_product_version'."},
        {R"("main_product": "Pulsemire", "sub_product": ["B"], "min_product_version": "2.0.5")",
         true, ""},
        {R"("main_product": "Pulsemire")", false,
         "ERROR: soundset 'T' hasn't required key 'sub_product'."},
        {R"("main_product": "Pulsemire", "sub_product": ["A", "B"])", true, ""},
        {R"("main_product": "Pulsemire", "sub_product": ["A"])", false,
         "ERROR: subproduct B not compatible with soundset 'T' subproducts 'A'."},
        {R"("main_product": "Pulsemire", "sub_product": ["A", "b"])", false,
         "ERROR: subproduct B not compatible with soundset 'T' subproducts 'A, b'."},
        {R"("main_product": "Pulsemire", "sub_product": [])", false,
         "ERROR: subproduct B not compatible with soundset 'T' subproducts ''."},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = log.home().home() / ("set" + std::to_string(n++));
        ZT_Test::writeSoundsetFolder(
            folder, {{"config.json", std::string(R"({"title": "T", )") + c.config + "}"}});
        ZT_FileArchive::DIR::Reader reader;
        ASSERT_TRUE(reader.load(folder));
        const size_t before = log.text().size();
        EXPECT_EQ(ZT_ArchiveReceiver::checkCompatibility(description, reader), c.accepted)
            << c.config;
        const std::string logged = log.text().substr(before);
        if (*c.logged != '\0')
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged.find("ERROR"), std::string::npos) << logged;
    }
}

// A new drag while a job runs keeps the receiver that serves it: the job
// finishes (database ready, title selected) and the new drag's receiver
// stays the current one.
TEST(ArchiveReceiver, ANewDragKeepsTheReceiverWhoseJobRuns) {
    ReceiverEditorARV e;
    e.open();
    ASSERT_TRUE(e.ready());
    const fs::path folder = e.home() / "Tide";
    ZT_Test::writeSoundsetFolder(
        folder, {{"config.json", configARV("Tide")}, {"Presets/Pulsemire/Tide/Low.vpt", "low"}});
    ZT_DragDrop::Session first = e.drag({folder.string()});
    e.vm->createArchiveReceiver(first);
    ASSERT_TRUE(e.vm->performDrop(first));
    ZT_ArchiveReceiver* working = e.vm->archiveReceiver();
    ASSERT_TRUE(working->isJobRunning());

    ZT_DragDrop::Session second = e.drag({folder.string()});
    e.vm->createArchiveReceiver(second);
    ZT_ArchiveReceiver* next = e.vm->archiveReceiver();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, working);
    EXPECT_TRUE(e.vm->isArchiveJobRunning());
    e.vm->dragUpdated(second);
    EXPECT_EQ(second.mInfo.mMessage, "Not Allowed");
    EXPECT_FALSE(e.vm->performDrop(second));

    ASSERT_TRUE(e.jobsDone());
    EXPECT_EQ(e.vm->archiveReceiver(), next);
    EXPECT_FALSE(next->isJobRunning());
    EXPECT_EQ(e.list().selectedFolderPath, "/User/Tide");
    EXPECT_TRUE(e.database().findPresetID((e.userPresets() / "Tide" / "Low.vpt").string()));
}

// While the closing alert of an install is up, the window system ticks the
// editor and the receiver again, and a new drag comes in: nothing runs
// twice, and the receiver lives until its tick is over.
TEST(ArchiveReceiver, TicksAndDragsInsideAModalAlertReenterNothing) {
    ReceiverEditorARV e;
    const fs::path kept = e.userPresets() / "Reef" / "Coral.vpt";
    ZT_Test::writeFile(kept, "edited");
    e.open();
    ASSERT_TRUE(e.ready());
    StateRecorderARV recorder;
    e.database().addDelegate(&recorder);
    const fs::path folder = e.home() / "Reef";
    ZT_Test::writeSoundsetFolder(folder, {{"config.json", configARV("Reef")},
                                          {"Presets/Pulsemire/Reef/Coral.vpt", "coral"}});
    ZT_DragDrop::Session session = e.drag({folder.string()});
    e.vm->createArchiveReceiver(session);
    ASSERT_TRUE(e.vm->performDrop(session));
    ZT_ArchiveReceiver* receiver = e.vm->archiveReceiver();

    int nested = 0;
    e.alerts->insideAlert = [&] {
        ++nested;
        receiver->timerTick();
        e.vm->timerUpdate();
        ZT_DragDrop::Session other = e.drag({folder.string()});
        e.vm->createArchiveReceiver(other);
        receiver->timerTick();
    };
    ASSERT_TRUE(e.jobsDone());
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(e.alerts->asked,
              std::vector<std::string>{"Some modified files were found and have been backed up."});
    ASSERT_GE(recorder.states.size(), 3u);
    EXPECT_EQ(
        std::vector<int32_t>(recorder.states.begin(), recorder.states.begin() + 3),
        (std::vector<int32_t>{ZT_Presets::kReady, ZT_Presets::kScanning, ZT_Presets::kReady}));
    EXPECT_EQ(recorder.installedNotices, 1);
    EXPECT_EQ(ZT_Test::readFile(kept), "coral");
    e.database().removeDelegate(&recorder);
}

// The editor's "Install Soundset..." action: the panel asks for one package
// in the downloads folder; a cancelled panel does nothing, an incompatible
// package is refused with a critical alert, a compatible one is installed.
TEST(ArchiveReceiver, TheOpenPanelInstallsOneCompatiblePackage) {
    ZT_REQUIRE_PROGRAM("python3");
    ReceiverEditorARV e;
    e.open();
    ASSERT_TRUE(e.ready());

    installSoundsetFromOpenPanel(e.vm.get());
    ASSERT_EQ(e.vm->requests.size(), 1u);
    const ZT_OpenPanelRequest& request = e.vm->requests[0];
    EXPECT_EQ(request.message, "Select vorn Soundset");
    EXPECT_EQ(request.types, std::vector<std::string>{"vorn-soundset"});
    EXPECT_TRUE(request.chooseFiles);
    EXPECT_FALSE(request.chooseFolders);
    EXPECT_FALSE(request.multiple);
    EXPECT_EQ(fs::path(request.directory), e.home() / "Downloads");
    EXPECT_EQ(e.vm->archiveReceiver(), nullptr);
    EXPECT_TRUE(e.alerts->asked.empty());

    const fs::path foreign = e.home() / "Foreign.vorn-soundset";
    ASSERT_TRUE(ZT_Test::makeZip(
        foreign, ZT_Test::zipSpec({{"config.json", R"({"main_product": "Other"})"}})));
    e.vm->chosen = foreign.string();
    installSoundsetFromOpenPanel(e.vm.get());
    EXPECT_EQ(e.alerts->asked, std::vector<std::string>{"Could not Install"});
    EXPECT_EQ(e.alerts->details,
              std::vector<std::string>{"Soundarchive 'Foreign' not compatible | style 4"});
    EXPECT_EQ(e.vm->archiveReceiver(), nullptr);
    EXPECT_FALSE(e.vm->isArchiveJobRunning());

    e.alerts->asked.clear();
    e.vm->chosen =
        packageARV(e.home(), "Dawn", {{"Presets/Pulsemire/Dawn/Rise.vpt", "rise"}}).string();
    installSoundsetFromOpenPanel(e.vm.get());
    EXPECT_TRUE(e.vm->isArchiveJobRunning());
    ASSERT_TRUE(e.jobsDone());
    EXPECT_TRUE(e.alerts->asked.empty());
    EXPECT_TRUE(e.database().findPresetID((e.userPresets() / "Dawn" / "Rise.vpt").string()));
    EXPECT_EQ(e.list().selectedFolderPath, "/User/Dawn");
}

// Shift drops: a package is unpacked beside itself, asking before it
// replaces the folder there (a tick from inside that question does not ask
// again), and a soundset folder that passes the verify is packed beside
// itself with its verify log.
TEST(ArchiveReceiver, ShiftDropsUnpackPackagesAndPackVerifiedFolders) {
    ZT_REQUIRE_PROGRAM("python3");
    ReceiverEditorARV e;
    e.open();
    ASSERT_TRUE(e.ready());
    const fs::path package =
        packageARV(e.home(), "Night", {{"Presets/Pulsemire/Night/Deep.vpt", "deep"}});
    ZT_Test::writeFile(e.home() / "Night" / "old.txt", "old");

    ZT_DragDrop::Session unpacking = e.drag({package.string()}, ZT_Modifier::Shift);
    e.vm->createArchiveReceiver(unpacking);
    e.vm->dragUpdated(unpacking);
    EXPECT_EQ(unpacking.mInfo.mMessage, "unpack '%1'");
    ASSERT_TRUE(e.vm->performDrop(unpacking));
    ZT_ArchiveReceiver* receiver = e.vm->archiveReceiver();
    e.alerts->answer = "Replace";
    e.alerts->insideAlert = [&] { receiver->timerTick(); };
    ASSERT_TRUE(e.jobsDone());
    EXPECT_EQ(e.alerts->asked, std::vector<std::string>{"'" + (e.home() / "Night").string() +
                                                        "' already exist in the location."});
    EXPECT_EQ(ZT_Test::readFile(e.home() / "Night/Presets/Pulsemire/Night/Deep.vpt"), "deep");
    EXPECT_FALSE(fs::exists(e.home() / "Night" / "old.txt"));

    const fs::path source = e.home() / "Good";
    ZT_Test::writeSoundsetFolder(
        source, {{"config.json",
                  configARV("Good Set",
                            R"(, "min_product_version": "1.0.0", "author": "A", "revision": 1)")},
                 {"Tunefiles/Just.tun", "just"}});
    ZT_DragDrop::Session packing = e.drag({source.string()}, ZT_Modifier::Shift);
    e.vm->createArchiveReceiver(packing);
    e.vm->dragUpdated(packing);
    EXPECT_EQ(packing.mInfo.mMessage, "pack '%1'");
    ASSERT_TRUE(e.vm->performDrop(packing));
    ASSERT_TRUE(e.jobsDone());
    EXPECT_TRUE(fs::is_regular_file(e.home() / "Good.vorn-soundset"));
    EXPECT_NE(ZT_Test::readFile(e.home() / "Good.vorn-soundset-log.txt").find("passed"),
              std::string::npos);
    EXPECT_EQ(e.probe->progress.size(), 2u);
}
