// A preset list row dragged by real input (xdotool) onto a folder of the
// tree beside it, in the editor's window as hosts hold it: a top-level
// window, a child of a host window that carries XdndAware (handed over
// plainly, as Ardour and Qtractor do, or embedded with XEmbed) and a child
// of a host window without it. In each, "[no Tags]" takes the tags off the
// dropped preset and "Favourite 1" marks it, and every way a drag ends
// (dropped, refused, cancelled with Escape, released outside the editor)
// leaves the info display without the drag's text and no folder outlined.
// The host's window hears nothing of a drag that stays inside the editor.
// Each step waits for what it needs (the press seen, the drag begun, the
// drop offered, the drag over), never for a time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetFavouriteFolder.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetTagFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XEmbedTestHost.h"
#include "tests/support/XTestSupport.h"

namespace {

// The window above the editor's.
struct WindowAbove {
    const char* name;
    bool host;    // a host's window (else the editor is a top-level window)
    bool embeds;  // the host speaks XEmbed
    bool aware;   // the host's window carries XdndAware
};

const WindowAbove kWindowsAbove[] = {
    {"top-level window", false, false, false},
    {"plain parent with XdndAware", true, false, true},
    {"XEmbed parent with XdndAware", true, true, true},
    {"plain parent without XdndAware", true, false, false},
};

// The editor: the folder tree (left), the list of /Local/A's presets
// (right) and the info display (below), over a library of two tagged
// presets, with "[no Tags]" and the favourite folders in the tree.
struct FolderDropEditor {
    static constexpr ZT_Rect kTree{0, 0, 200, 300};
    static constexpr ZT_Rect kList{210, 0, 300, 300};
    static constexpr ZT_Rect kInfo{0, 310, 510, 30};

    explicit FolderDropEditor(const WindowAbove& above) {
        lib.writePreset(lib.local, "A/Warm.vpt", "Categories:\n'Pad:Warm Pad'\n");
        lib.writePreset(lib.local, "A/Cold.vpt", "Features:\n'Mono'\n");
        if (above.host) {
            host = std::make_unique<ZT_Test::XEmbedTestHost>(ZT_Test::xDisplay(), 800, 600,
                                                             above.embeds, above.aware);
            if (!host->ok()) return;
            rig.beside = [this] { host->serve(0); };
        }
        rig.open(
            [&](ZT_Test::X11TestViewMan& vm, ZT_ViewControl* root) {
                tree =
                    static_cast<ZT_View_PresetManager*>(ZT_View_PresetManager::create(&vm, &kTree));
                root->addControl(tree, ZT_ViewControl::kAllLayers, false);
                selector = static_cast<ZT_View_PresetSelector*>(
                    ZT_View_PresetSelector::create(&vm, &kList));
                root->addControl(selector, ZT_ViewControl::kAllLayers, false);
                info = static_cast<ZT_View_InfoDisplay*>(ZT_View_InfoDisplay::create(&vm, &kInfo));
                root->addControl(info, ZT_ViewControl::kAllLayers, false);
            },
            true, host ? host->parent() : 0);
        if (rig.view->getWindow() == nullptr) return;
        database = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        if (!database) return;
        list = ZT_PresetViewsTest::adoptPresetsList(*rig.viewMan, rig.base.door, lib, database);
        PresetFolder* root = list->rootFolder.get();
        noTags = attach(std::make_unique<PresetUntaggedFolder>(), root);
        auto* favourites = attach(std::make_unique<PresetFavouriteParentFolder>(), root);
        for (int32_t mark = 1; mark <= 3; ++mark)
            attach(std::make_unique<PresetFavouriteFolder>(mark), favourites);
        favourites->setExpanded(true);
        favourite1 = PresetFolder::visit(
            root, [](PresetFolder* f) { return f->getName() == "Favourite 1"; });
        tree->setList("Presets", list);
        selector->setList("Presets", nullptr, list);
        list->setSelectedFolder(list->folderAtPath("/Local/A", false), true);
        rig.runUntilPresented();
    }

    template <class Folder>
    Folder* attach(std::unique_ptr<Folder> folder, PresetFolder* parent) {
        folder->setParent(parent, true);
        return static_cast<Folder*>(parent->appendChild(std::move(folder)));
    }

    // The centre of the list row of `name`, of the tree row of `folder`,
    // in window (and, the windows lying at the screen's corner, screen)
    // pixels; (-1, -1) when it is not shown.
    vec2 rowOf(const std::string& name) {
        for (size_t i = 0; i < list->displayedPresets.size(); ++i)
            if (list->displayedPresets[i].record->name == name) {
                const ZT_Rect r = selector->rowRect(static_cast<int32_t>(i));
                return {r.x + 40.0f, r.y + r.h * 0.5f};
            }
        return {-1, -1};
    }
    vec2 rowOf(PresetFolder* folder) {
        for (float y = kTree.y + 8.0f; y < kTree.y + kTree.h; y += 16.0f)
            if (folder != nullptr && tree->folderAtPoint({kTree.x + 60.0f, y}) == folder)
                return {kTree.x + 60.0f, y};
        return {-1, -1};
    }

    // xdotool's moves to (x, y) until `done`: a point aside and back, as a
    // hand moves on. Each move is handled by the editor before `done` is
    // asked; what a move leads to may come a little later (a host's answer,
    // the drag's start a quarter second after the press), so `done` is
    // awaited half a second before the next move, for at most a minute.
    bool moveUntil(vec2 to, const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;
             !done() && std::chrono::steady_clock::now() - start < std::chrono::minutes(1); ++i) {
            rig.xdotool(
                {"mousemove", std::to_string(int(to.x) + i % 2), std::to_string(int(to.y))});
            rig.run(0.5, done);
        }
        return done();
    }

    int32_t tagCount(const std::string& name) {
        const std::optional<int64_t> id = database->findPresetID((lib.local / "A" / name).string());
        if (!id) return -1;
        const std::optional<std::string> count =
            lib.shell("SELECT COUNT(*) FROM tagMap WHERE presetID=" + std::to_string(*id) +
                      " AND tagID >= 10000;");
        return count ? std::stoi(*count) : -1;
    }
    int32_t favouriteOf(const std::string& name) {
        const std::optional<int64_t> id = database->findPresetID((lib.local / "A" / name).string());
        return id ? database->getFavourite(*id).value_or(0) : -1;
    }

    ZT_Test::PresetLibrary lib;  // first: its home is the editor's
    std::unique_ptr<ZT_Test::XEmbedTestHost> host;
    ZT_Test::X11ViewRig rig;
    ZT_View_PresetManager* tree = nullptr;
    ZT_View_PresetSelector* selector = nullptr;
    ZT_View_InfoDisplay* info = nullptr;
    std::shared_ptr<ZT_Presets::Database> database;
    ModulePresetList* list = nullptr;
    PresetFolder* noTags = nullptr;
    PresetFolder* favourite1 = nullptr;
};

enum class FolderDragEnding { Dropped, Escape, ReleasedOutside };

// One drag of the scenario, in order (each finds the state the ones
// before left).
struct FolderDrag {
    const char* what;
    const char* preset;
    bool toFavourite;     // onto "Favourite 1", else onto "[no Tags]"
    const char* offered;  // the info display's text over the folder
    bool outlined;        // the folder outlined meanwhile
    FolderDragEnding ending;
};

const FolderDrag kFolderDrags[] = {
    {"a tagged preset dropped on [no Tags]", "Warm.vpt", false, "Remove All Tags", true,
     FolderDragEnding::Dropped},
    {"a preset dropped on Favourite 1", "Cold.vpt", true, "Mark As Favourite 1", true,
     FolderDragEnding::Dropped},
    {"a preset without tags refused by [no Tags]", "Warm.vpt", false, "Not Allowed", false,
     FolderDragEnding::Dropped},
    {"a drag cancelled with Escape", "Cold.vpt", false, "Remove All Tags", true,
     FolderDragEnding::Escape},
    {"a drag released outside the editor", "Cold.vpt", false, "Remove All Tags", true,
     FolderDragEnding::ReleasedOutside},
};

TEST(PresetFolderDropX11, ARowDroppedOnAFolderDropsAndLeavesNoTextOrOutline) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_REQUIRE_TOOL("sqlite3", "sqlite3");
    for (const WindowAbove& above : kWindowsAbove) {
        SCOPED_TRACE(above.name);
        FolderDropEditor e(above);
        ASSERT_TRUE(!e.host || e.host->ok());
        ZT_Platform::Window* window = e.rig.view->getWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(e.database);
        ASSERT_NE(e.favourite1, nullptr);
        if (above.embeds)
            EXPECT_EQ(e.host->verdict(window->nativeId()),
                      ZT_Test::XEmbedTestHost::Verdict::Embedded);
        ASSERT_EQ(e.list->displayedPresets.size(), 2u);
        // Room beside the editor in the host's window (800 x 600).
        ASSERT_LT(window->width() + 40, 800);
        ASSERT_LT(window->height(), 600);
        ASSERT_GT(e.tagCount("Warm.vpt"), 0);
        ASSERT_GT(e.tagCount("Cold.vpt"), 0);
        const int32_t coldTags = e.tagCount("Cold.vpt");
        ZT_SessionCoreX11& session = e.rig.view->getSessionCore();
        for (const FolderDrag& drag : kFolderDrags) {
            SCOPED_TRACE(drag.what);
            PresetFolder* folder = drag.toFavourite ? e.favourite1 : e.noTags;
            const std::string name = boost::filesystem::path(drag.preset).stem().string();
            const vec2 row = e.rowOf(name), onto = e.rowOf(folder);
            ASSERT_GE(row.x, 0);
            ASSERT_GE(onto.x, 0);
            const int hostHeard = e.host ? e.host->xdndMessages() : 0;
            // The press selects the row and announces a drag; moves start it
            // once it is 10 points and a quarter second away.
            e.rig.xdotool({"mousemove", std::to_string(int(row.x)), std::to_string(int(row.y)),
                           "mousedown", "1"},
                          [&] { return session.mState == 1; });
            ASSERT_EQ(session.mState, 1);
            ASSERT_TRUE(e.moveUntil({row.x, row.y + 14.0f}, [&] { return window->isDragging(); }));
            // Over the folder: the drop offered (text, outline).
            const auto offered = [&] {
                return e.tree->folderAtPoint({session.mPointX, session.mPointY}) == folder &&
                       e.info->getDragMessage() == drag.offered &&
                       (e.tree->getDropHoverPath() == folder->getPath()) == drag.outlined;
            };
            if (!e.moveUntil(onto, offered)) {
                ADD_FAILURE() << "not offered over the folder: \"" << e.info->getDragMessage()
                              << "\", outlined \"" << e.tree->getDropHoverPath() << "\"";
                e.rig.xdotool({"mouseup", "1"}, [&] { return !window->isDragging(); });
                break;  // the next window
            }
            switch (drag.ending) {
                case FolderDragEnding::Dropped:
                    e.rig.xdotool({"mouseup", "1"}, [&] { return !window->isDragging(); });
                    break;
                case FolderDragEnding::Escape:
                    e.rig.xdotool({"key", "Escape"}, [&] { return !window->isDragging(); });
                    e.rig.xdotool({"mouseup", "1"});
                    break;
                case FolderDragEnding::ReleasedOutside:
                    // Beside the editor: over the host's window, or over
                    // nothing but the screen.
                    e.moveUntil({float(window->width() + 40), 100.0f},
                                [&] { return session.mPointX >= float(window->width()); });
                    e.rig.xdotool({"mouseup", "1"}, [&] { return !window->isDragging(); });
                    break;
            }
            ASSERT_FALSE(window->isDragging());
            EXPECT_EQ(e.info->getDragMessage(), "");
            EXPECT_EQ(e.tree->getDropHoverPath(), "");
            EXPECT_EQ(session.mState, 0);
            if (e.host && drag.ending != FolderDragEnding::ReleasedOutside)
                EXPECT_EQ(e.host->xdndMessages(), hostHeard) << "the host heard the drag";
        }
        // What the drops did, and what the others did not.
        EXPECT_EQ(e.tagCount("Warm.vpt"), 0);
        EXPECT_EQ(e.favouriteOf("Cold.vpt"), 1);
        EXPECT_EQ(e.tagCount("Cold.vpt"), coldTags);
        EXPECT_EQ(e.favouriteOf("Warm.vpt"), 0);
    }
}

}  // namespace
