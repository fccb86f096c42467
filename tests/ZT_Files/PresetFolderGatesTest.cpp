// The database gate of the folders whose drops edit the database: the tag,
// untagged, author, bank and favourite folders and their parents offer a
// drop only while the list's database is ready (state 6). A table of every
// such folder with a drop it offers when ready, against each state that is
// not ready: this process installing (2), its rescan's folder cache written
// (3), its catalogue being replaced (5), and another opening of the file
// scanning (4, the list's database a follower); ready again, each is
// offered again.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/PresetFolders/PresetFavouriteFolder.h"
#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetFolders/PresetMetaDataFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetTagFolder.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;

namespace {

// Three presets below "Local/A" (one with author, bank and a category tag,
// one with another author and a feature, one plain), scanned; Warm marked
// Favourite 3 and written into a favourites file; a main list with every
// folder whose drop edits the database. The list's database is the owner,
// or a second opening of the file that follows it.
struct GateLibrary {
    explicit GateLibrary(bool listFollows) {
        lib.writePreset(lib.local, "A/Warm.vpt",
                        "Author:\n'O'Brien'\n\nBank:\n'B1'\n\nCategories:\n'Pad:Warm Pad'\n");
        lib.writePreset(lib.local, "A/Cold.vpt", "Author:\n'Vorn'\n\nFeatures:\n'Mono'\n");
        lib.writePreset(lib.local, "A/Plain.vpt", "");
        owner = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        if (!owner) return;
        database = owner;
        if (listFollows) {
            database = std::shared_ptr<ZT_Presets::Database>(lib.open());
            lib.setUp(*database);
            if (!PresetLibrary::tickUntilReady(*database)) return;
        }
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                  ModulePresetList::kMainPatches, 64);
        ZT_Test::makeDatabaseTree(*list, lib.local.string(), lib.user.string());
        ZT_Test::attachDatabase(*list, editor, database);
        const ZT_Tags::TagGroup* features = database->tagDescription().findGroup("Features");
        int64_t mono = -1;
        for (const ZT_Tags::Tag& t : features->tags)
            if (t.name == "Mono") mono = t.tagID;
        attach(std::make_unique<PresetTagFolder>(ZT_Tags::Tag{mono, "Mono", {}}, false));
        attach(std::make_unique<PresetUntaggedFolder>());
        for (PresetFolder* parent : {attach(std::make_unique<PresetAuthorParentFolder>()),
                                     attach(std::make_unique<PresetBankParentFolder>())})
            parent->handleDisplayRootChanged();
        PresetFolder* favourites = attach(std::make_unique<PresetFavouriteParentFolder>());
        for (const int32_t mark : {3, 5})
            attach(std::make_unique<PresetFavouriteFolder>(mark), favourites);
        ZT_ProcessDescription description{};
        host.getProcessDescription(description);
        if (list->setFavouriteMarks({path("A/Warm.vpt")}, 3) != 1) return;
        favouritesFile = (lib.local.parent_path() / "Favourite 3.vorn-fav").string();
        if (!database->writeFavouritesFile(favouritesFile, description.manufacturer,
                                           description.main, description.sub, 3))
            favouritesFile.clear();
    }
    ~GateLibrary() { list.reset(); }

    PresetFolder* attach(std::unique_ptr<PresetFolder> folder, PresetFolder* parent = nullptr) {
        if (!parent) parent = list->rootFolder.get();
        folder->setParent(parent, true);
        return parent->appendChild(std::move(folder));
    }
    PresetFolder* folder(const std::string& name) {
        return PresetFolder::visit(list->rootFolder.get(),
                                   [&](PresetFolder* f) { return f->getName() == name; });
    }
    std::string path(const std::string& relative) const { return (lib.local / relative).string(); }

    ZT_Test::PresetLibrary lib;
    ZT_Test::EngineHost host;
    ZT_Test::RecordingEditor editor{&host};
    std::shared_ptr<ZT_Presets::Database> owner;
    std::shared_ptr<ZT_Presets::Database> database;  // the list's
    std::unique_ptr<ModulePresetList> list;
    std::string favouritesFile;
};

// One drop of the table: the folder and the session a drag brings to it.
struct GateDrop {
    const char* what;
    const char* folder;
    std::function<ZT_DragDrop::SessionCore(GateLibrary&)> session;
};

ZT_DragDrop::SessionCore gateSession(ZT_Clipboard::Item item, int32_t operations) {
    ZT_DragDrop::SessionCore session;
    session.mClipboard.addItem(item);
    session.mClipboard.operations = operations;
    return session;
}

std::function<ZT_DragDrop::SessionCore(GateLibrary&)> gatePresets(std::vector<std::string> relative,
                                                                  int32_t operations = 16) {
    return [relative, operations](GateLibrary& g) {
        ZT_Clipboard::Item::Paths paths;
        for (const std::string& r : relative) paths.push_back(g.path(r));
        return gateSession(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, paths), operations);
    };
}

ZT_DragDrop::SessionCore gateFolderA(GateLibrary& g) {
    return gateSession(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kDirectory, {g.path("A")}), 16);
}

ZT_DragDrop::SessionCore gateFavouritesFile(GateLibrary& g) {
    return gateSession(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kFavourites, {g.favouritesFile}),
                       1);
}

// "Favourite 3" dragged out of the folder tree (the dragged folder found
// through the session's initiator).
std::function<ZT_DragDrop::SessionCore(GateLibrary&)> gateDraggedFavourite(
    std::shared_ptr<std::unique_ptr<ZT_Test::FolderDragSource>> keep) {
    return [keep](GateLibrary& g) {
        *keep = std::make_unique<ZT_Test::FolderDragSource>(g.list.get(), g.folder("Favourite 3"));
        ZT_DragDrop::SessionCore session =
            gateSession(ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kDirectory, nullptr), 16);
        session.mClipboard.initiator = keep->get();
        return session;
    };
}

std::vector<GateDrop> gateDrops() {
    auto source = std::make_shared<std::unique_ptr<ZT_Test::FolderDragSource>>();
    return {
        {"presets losing their tags", "[no Tags]", gatePresets({"A/Warm.vpt", "A/Plain.vpt"})},
        {"presets taking a tag", "Mono", gatePresets({"A/Warm.vpt"}, 48)},
        {"presets taking an author", "O'Brien", gatePresets({"A/Plain.vpt"})},
        {"presets losing their author", "[no Author]", gatePresets({"A/Warm.vpt"})},
        {"presets given a new author", "Author", gatePresets({"A/Warm.vpt"})},
        {"a folder given a new author", "Author", gateFolderA},
        {"presets taking a bank", "B1", gatePresets({"A/Plain.vpt"})},
        {"presets losing their bank", "[no Bank]", gatePresets({"A/Warm.vpt"})},
        {"a folder made a new bank", "Bank", gateFolderA},
        {"presets marked", "Favourite 3", gatePresets({"A/Plain.vpt"})},
        {"a folder's presets marked", "Favourite 3", gateFolderA},
        {"a favourite folder merged", "Favourite 5", gateDraggedFavourite(source)},
        {"a favourites file imported to a mark", "Favourite 5", gateFavouritesFile},
        {"a favourites file imported", "Favourites", gateFavouritesFile},
    };
}

// Every drop of the table offered (it is one the folder takes when the
// database is ready), or every one refused: "Not Allowed", no operation,
// nothing affected, and no operation left in the session.
void expectGateDrops(GateLibrary& g, bool offered) {
    for (const GateDrop& drop : gateDrops()) {
        SCOPED_TRACE(std::string(drop.what) + " on " + drop.folder);
        PresetFolder* target = g.folder(drop.folder);
        ASSERT_NE(target, nullptr);
        ZT_DragDrop::SessionCore session = drop.session(g);
        const ZT_DragDrop::Info info = target->getDropActions(session);
        if (offered) {
            EXPECT_NE(info.mMessage, "Not Allowed");
            EXPECT_NE(info.mOperation, 0);
            EXPECT_GT(info.mAffectedItems, 0);
        } else {
            EXPECT_EQ(info.mMessage, "Not Allowed");
            EXPECT_EQ(info.mOperation, 0);
            EXPECT_EQ(info.mAffectedItems, 0);
            EXPECT_EQ(session.mInfo.mOperation, 0);
        }
    }
}

}  // namespace

TEST(PresetFolderGates, EveryDropThatEditsTheDatabaseWaitsForItToBeReady) {
    struct Row {
        const char* what;
        int32_t state;
        const char* phase;  // where the owner's rescan is held; "" an install instead
    };
    const Row rows[] = {
        {"this process installing", ZT_Presets::kScanning, ""},
        {"this process's folder cache written", ZT_Presets::kReadingPresets, "parsed"},
        {"this process's catalogue being replaced", ZT_Presets::kRebuilding, "written"},
        {"another opening of the file scanning", ZT_Presets::kForeignScan, "parsed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool follows = row.state == ZT_Presets::kForeignScan;
        GateLibrary g(follows);
        ASSERT_TRUE(g.list);
        ASSERT_FALSE(g.favouritesFile.empty());
        expectGateDrops(g, true);

        if (*row.phase == 0) {
            g.owner->beginInstall();
            ASSERT_EQ(g.database->state(), row.state);
            expectGateDrops(g, false);
            g.owner->endInstall();
        } else {
            // The owner's rescan, held at its phase until released.
            std::promise<void> reached, release;
            std::shared_future<void> released = release.get_future().share();
            g.owner->impl().scanPhaseHook = [&, once = true](const char* phase) mutable {
                if (std::string(phase) != row.phase || !std::exchange(once, false)) return;
                reached.set_value();
                released.wait();
            };
            g.owner->rescan(false, false, false);
            reached.get_future().wait();
            if (follows) {
                ASSERT_TRUE(PresetLibrary::tickUntil(*g.database, [&] {
                    return g.database->state() == ZT_Presets::kForeignScan;
                })) << "the follower never saw the scan";
            }
            EXPECT_EQ(g.database->state(), row.state);
            expectGateDrops(g, false);
            release.set_value();
            ASSERT_TRUE(PresetLibrary::tickUntilReady(*g.owner));
            g.owner->impl().scanPhaseHook = nullptr;
        }
        // Ready again: offered again.
        ASSERT_TRUE(PresetLibrary::tickUntil(
            *g.database, [&] { return g.database->state() == ZT_Presets::kReady; }));
        expectGateDrops(g, true);
    }
}
