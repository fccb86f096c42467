// Drops of presets and folders onto the file folders of a main list over a
// real preset database: the planning of a transfer, the feedback a drag
// sees, and copies, moves and duplicates with the user's scripted answers to
// name conflicts. Another volume is reached through /dev/shm where that is
// a file system of its own, and through the transfer's seams everywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <fstream>

#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;
using PresetFileFolder_detail::TransferItem;

namespace {

// A library of the test's own presets below "Local", scanned, a main list
// attached, and alerts answered from a script.
struct DropTransferLibrary {
    // The presets and "Empty" have to be on disk before openReady, because the scan is what gives
    // them rows and makes the folders known. The list comes after the database, and its folder
    // tree is built before the database is attached to it.
    explicit DropTransferLibrary(const std::vector<std::string>& presets,
                                 int32_t listKind = ModulePresetList::kMainPatches) {
        for (const std::string& relative : presets) lib.writePreset(lib.local, relative);
        fs::create_directories(lib.local / "Empty");
        database = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main", listKind, 64);
        ZT_Test::makeDatabaseTree(*list, lib.local.string(), lib.user.string());
        ZT_Test::attachDatabase(*list, editor, database);
    }
    // The list goes first, while the database and the editor it was built on are still alive.
    // Resetting it here keeps that true even if the members below are put in another order.
    ~DropTransferLibrary() { list.reset(); }

    // "" is the root folder "Local" itself.
    std::string path(const std::string& relative) const {
        return relative.empty() ? lib.local.string() : (lib.local / relative).string();
    }
    // Asks the database alone, so a result says nothing about the disk; the tests check the file
    // separately where both matter.
    std::optional<int64_t> id(const std::string& relative) {
        return database->findPresetID(path(relative));
    }
    // Looked up afresh on each call, because the pointer belongs to the list's tree and dies when
    // the tree is rebuilt. Don't keep one across a drop.
    PresetFolder* folder(const std::string& relative) {
        return list->rootFolder->findFSPathInPresets(path(relative));
    }
    ZT_DragDrop::Info actions(const std::string& onto, ZT_DragDrop::SessionCore& session) {
        return folder(onto)->getDropActions(session);
    }
    // Asks for the feedback (which chooses the operation), then drops.
    bool drop(const std::string& onto, ZT_DragDrop::SessionCore& session) {
        actions(onto, session);
        return folder(onto)->performDrop(session);
    }

    ZT_Test::PresetLibrary lib;
    // The editor takes the host's address and the list takes the editor's, so the declaration
    // order host, editor, list has to stay.
    ZT_Test::EngineHost host;
    ZT_Test::RecordingEditor editor{&host};
    std::shared_ptr<ZT_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
};

// A drag source inside the editor (its presets are not checked again).
class DropTransferSource final : public ZT_Clipboard::Initiator {
public:
    void fillClipboard(ZT_Clipboard::Clipboard&) override {}
    // 6 is 2 (move) plus 4 (copy), the same bits that the sessions carry in their clipboard's
    // operations.
    int32_t getDragOperations() override { return 6; }
    void itemsMoved(const std::vector<std::string>&, bool) override {}
    std::string getModuleShortName() override { return "main"; }
    ZT_Clipboard::DragItemLook getDragItemLook(const std::string&, int32_t) override { return {}; }
};

// Puts the paths into one clipboard item, so a drag of several presets still has its results in
// items[0]. Without an initiator the drag counts as coming from outside and its content is checked
// before the transfer. The chosen operation is not set here: getDropActions has to run first and
// store it in the session.
ZT_DragDrop::SessionCore dropTransferSession(ZT_Clipboard::Type type,
                                             std::vector<std::string> paths, int32_t operations,
                                             uint32_t modifiers = 0,
                                             ZT_Clipboard::Initiator* initiator = nullptr) {
    ZT_DragDrop::SessionCore session;
    session.mClipboard.addItem(ZT_Clipboard::Item::withPaths(type, std::move(paths)));
    session.mClipboard.operations = operations;
    session.mClipboard.initiator = initiator;
    session.mModifierKeys = modifiers;
    return session;
}

// Seams that make every path lie on another volume: renames fail with
// EXDEV (so moves copy and remove), the volume question answers "other".
class OtherVolumeSeams {
public:
    // The three seams are the rename, the copy and the volume question. The copy seam stays empty,
    // so files are really copied and the cases across volumes can look at the result on disk.
    OtherVolumeSeams()
        : m_previous(PresetFileFolder_detail::setVolumeSeams(
              {[](const char*, const char*) { return EXDEV; },
               {},
               [](const ZT_Clipboard::Item&, const std::string&) {
                   return std::optional<bool>(false);
               }})) {}
    // setVolumeSeams hands back what was installed before, and that is put back here. Objects of
    // this kind therefore have to end in the reverse order of their creation, which plain scopes
    // give.
    ~OtherVolumeSeams() { PresetFileFolder_detail::setVolumeSeams(m_previous); }

private:
    PresetFileFolder_detail::VolumeSeams m_previous;
};

// Installs seams for the lifetime of the object.
class ScopedTransferSeams {
public:
    explicit ScopedTransferSeams(PresetFileFolder_detail::VolumeSeams seams)
        : m_previous(PresetFileFolder_detail::setVolumeSeams(std::move(seams))) {}
    ~ScopedTransferSeams() { PresetFileFolder_detail::setVolumeSeams(m_previous); }

private:
    PresetFileFolder_detail::VolumeSeams m_previous;
};

// Replaces the content of an existing file and makes its parent folders. Binary mode keeps the
// bytes as given, and the temporary stream is closed at the end of the statement, so the file is
// complete on return. The database hears nothing of it.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << text;
}

}  // namespace

// Plans the five sources without transferring any, then asks for free names item by item. The
// sources are chosen so that the plan meets a taken name, a preset that already lies in the target
// folder, and folders whose names are free there.
TEST(PresetDropTransfer, PlanningGivesActionsConflictsAndFreeNumberedNames) {
    DropTransferLibrary d({"Pads/Warm.vpt", "Pads/Lead 3.vpt", "Bass/Warm.vpt", "Bass/Lead 3.vpt",
                           "Bass/Lead 4.vpt", "Bass/Pad.vpt"});
    PresetFileFolder_detail::TransferSet set;
    // The list is what connects the plan with the database: presetID() and knownToDatabase() below
    // are expected to find rows and folders through it.
    set.list = d.list.get();
    PresetFileFolder_detail::collectTransfer(
        set,
        {d.path("Pads/Warm.vpt"), d.path("Bass/Pad.vpt"), d.path("Pads/Lead 3.vpt"),
         d.path("Pads") + "/.", d.path("Empty") + "/"},
        d.path("Bass"));
    // The items keep the order of the given paths, which the indexes below rely on.
    ASSERT_EQ(set.items.size(), 5u);
    EXPECT_EQ(set.items[0].action, TransferItem::kTargetExists);
    EXPECT_EQ(set.items[0].presetID(), d.id("Pads/Warm.vpt"));
    // Bass/Pad.vpt dropped onto Bass would land on itself. That has an action of its own, apart
    // from a name taken by another file.
    EXPECT_EQ(set.items[1].action, TransferItem::kTargetIsSource);
    EXPECT_EQ(set.items[2].action, TransferItem::kTargetExists);
    // "Pads/." stands for Pads; a trailing "/" is dropped; both are folders
    // the folder cache knows.
    EXPECT_EQ(set.items[3].sourcePath, d.path("Pads"));
    EXPECT_EQ(set.items[3].targetPath, d.path("Bass/Pads"));
    EXPECT_TRUE(set.items[3].isDirectory);
    EXPECT_EQ(set.items[3].action, TransferItem::kTargetFree);
    EXPECT_EQ(set.items[4].sourcePath, d.path("Empty"));
    EXPECT_TRUE(set.items[3].knownToDatabase());

    // Items 0 and 2 are the conflicts; item 1, which is its own target, is not one. The result
    // points into set.items, so that vector must not grow or be reordered while the pointers are
    // in use.
    const std::vector<TransferItem*> conflicts =
        PresetFileFolder_detail::collectConflicts(set.items);
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0], &set.items[0]);

    // "Lead 3" with 3 and 4 taken counts on to 5; "Pad" gets " 2"; a folder
    // too.
    PresetFileFolder_detail::makeUniqueTarget(set.items[2], 64);
    EXPECT_EQ(set.items[2].finalPath, d.path("Bass/Lead 5.vpt"));
    PresetFileFolder_detail::makeUniqueTarget(set.items[1], 64);
    EXPECT_EQ(set.items[1].finalPath, d.path("Bass/Pad 2.vpt"));
    // Bass/Pads was free when the transfer was planned. Making it now takes the name on disk, so
    // the next free one is "Pads 2".
    fs::create_directories(d.path("Bass/Pads"));
    PresetFileFolder_detail::makeUniqueTarget(set.items[3], 64);
    EXPECT_EQ(set.items[3].finalPath, d.path("Bass/Pads 2"));
}

// The walk has to enter a linked folder that lies elsewhere, yet stop at a link that leads back to
// a folder it is already inside; otherwise Src/Sub/Loop/Sub/Loop and so on would never end.
TEST(PresetDropTransfer, DirectoryExpansionFollowsLinksButNoLinkLoop) {
    ZT_Test::TempDir dir;
    const fs::path src = dir.path() / "Src";
    writeText(src / "A.vpt", "a");
    writeText(src / "Sub" / "B.vpt", "b");
    writeText(dir.path() / "Elsewhere" / "C.vpt", "c");
    // The first argument is what the link points at, the second is the link itself.
    fs::create_directory_symlink(src, src / "Sub" / "Loop");              // back into the walk
    fs::create_directory_symlink(dir.path() / "Elsewhere", src / "Out");  // a folder it is not in
    // A link to a file gives a record under the link's own name, so Alias.vpt is listed beside
    // A.vpt.
    fs::create_symlink(src / "A.vpt", src / "Alias.vpt");

    std::vector<TransferItem> records;
    std::vector<std::string> directories;
    // "/t/Src" is never made: the walk only works out the target paths from it. Src/Sub/B.vpt, for
    // example, becomes "/t/Src/Sub/B.vpt".
    PresetFileFolder_detail::collectDirectory(records, directories, src.string(), "/t/Src",
                                              nullptr);
    std::set<std::string> targets;
    for (const TransferItem& r : records) {
        EXPECT_EQ(r.fromDirectory, 1);
        targets.insert(r.targetPath);
    }
    EXPECT_EQ(targets, (std::set<std::string>{"/t/Src/A.vpt", "/t/Src/Alias.vpt",
                                              "/t/Src/Sub/B.vpt", "/t/Src/Out/C.vpt"}));
    // The set above would hide a target that was recorded twice; the count rules that out.
    EXPECT_EQ(records.size(), 4u);
    // Compared as sets, since the order of the walk is not part of the contract. Loop is listed as
    // a folder, but no target above lies below it: it was noted and not entered.
    EXPECT_EQ(std::set<std::string>(directories.begin(), directories.end()),
              (std::set<std::string>{"/t/Src", "/t/Src/Sub", "/t/Src/Sub/Loop", "/t/Src/Out"}));
}

// First a single preset that is the list's current one, then a whole folder that is the selected
// one. In both cases the list must not go on pointing at something that is gone.
TEST(PresetDropTransfer, TrashForgetsFilesAndFoldersAndSelectsTheFolderAbove) {
    DropTransferLibrary d({"Bass/Deep.vpt", "Pads/Warm.vpt", "Pads/Cold.vpt"});
    const int64_t warm = *d.id("Pads/Warm.vpt");
    d.list->currentPresetID = warm;
    ASSERT_TRUE(d.list->moveToTrash(d.path("Pads/Warm.vpt")));
    EXPECT_FALSE(fs::exists(d.path("Pads/Warm.vpt")));
    EXPECT_FALSE(d.list->currentPresetID.has_value());
    // Asked by id and not by path, so this shows that the row itself was removed and not merely
    // given another path.
    EXPECT_FALSE(d.database->getPreset(warm));

    // Selecting the folder about to go forces the list to choose another. Below Local the names
    // are Bass, Empty and Pads, so Empty is the one before Pads.
    d.list->setSelectedFolder(d.folder("Pads"), true);
    ASSERT_TRUE(d.list->moveToTrash(d.path("Pads")));
    EXPECT_FALSE(fs::exists(d.path("Pads")));
    // Cold.vpt was never named in a call; its row goes because it lies below the trashed folder.
    EXPECT_FALSE(d.id("Pads/Cold.vpt"));
    EXPECT_EQ(d.list->selectedFolderPath, "/Local/Empty");  // above it in name order
    EXPECT_FALSE(d.folder("Pads"));
    EXPECT_FALSE(d.list->moveToTrash(d.path("Pads")));  // gone: nothing to do
}

// One row of the feedback table. The rows are filled by position, so a new field has to go into
// the same place in each of them.
struct DropFeedbackCase {
    const char* what;
    ZT_Clipboard::Type type;
    std::vector<std::string> paths;  // below Local
    const char* onto;
    int32_t operations;
    // 0 for no key, 4 for Option.
    uint32_t modifiers;
    bool otherVolume;
    // The message with its "%1" still in it; the folder's name is checked separately.
    const char* message;
    // 0 refused, 1 unpack, 2 move, 4 copy.
    int32_t operation;
    // How many of the dragged things the drop concerns. With Warm from Pads and Deep from Bass
    // dropped onto Pads it is 1, as Warm is there already. A refusal does not mean 0: two presets
    // dropped onto their own folder are refused with a count of 2.
    int32_t affected;
};

// One library serves all the rows, because asking for feedback changes nothing on disk. The ZIP
// and tuning files are never written, so their feedback has to come from the clipboard type and
// the path alone.
TEST(PresetDropTransfer, FeedbackByPlaceOperationsOptionAndVolume) {
    DropTransferLibrary d({"Pads/Warm.vpt", "Pads/Cold.vpt", "Pads/Sub/Soft.vpt", "Bass/Deep.vpt"});
    const ZT_Clipboard::Type patch = ZT_Clipboard::kPatch, folder = ZT_Clipboard::kDirectory;
    // Presets move within a volume and copy to another one, and Option always means copy. For
    // folders Option swaps the default instead: within a volume a move becomes a copy, to another
    // volume the copy becomes a move. What the source offers limits both, so a preset offered for
    // move only is moved even across volumes.
    const DropFeedbackCase cases[] = {
        {"preset, same volume", patch, {"Pads/Warm.vpt"}, "Bass", 6, 0, false, "Move To %1", 2, 1},
        {"preset, same volume, Option",
         patch,
         {"Pads/Warm.vpt"},
         "Bass",
         6,
         4,
         false,
         "Copy To %1",
         4,
         1},
        {"preset, other volume", patch, {"Pads/Warm.vpt"}, "Bass", 6, 0, true, "Copy To %1", 4, 1},
        {"preset, other volume, Option",
         patch,
         {"Pads/Warm.vpt"},
         "Bass",
         6,
         4,
         true,
         "Copy To %1",
         4,
         1},
        {"preset, other volume, move only",
         patch,
         {"Pads/Warm.vpt"},
         "Bass",
         2,
         0,
         true,
         "Move To %1",
         2,
         1},
        {"presets onto their folder",
         patch,
         {"Pads/Warm.vpt", "Pads/Cold.vpt"},
         "Pads",
         6,
         0,
         false,
         "Not Allowed",
         0,
         2},
        {"presets onto their folder, Option",
         patch,
         {"Pads/Warm.vpt"},
         "Pads",
         6,
         4,
         false,
         "Duplicate",
         4,
         1},
        {"presets onto their folder, copy only",
         patch,
         {"Pads/Warm.vpt"},
         "Pads",
         4,
         0,
         false,
         "Duplicate",
         4,
         1},
        {"one here, one not",
         patch,
         {"Pads/Warm.vpt", "Bass/Deep.vpt"},
         "Pads",
         6,
         0,
         false,
         "Move To %1",
         2,
         1},
        {"folder onto its parent", folder, {"Pads/Sub"}, "Pads", 6, 0, false, "Duplicate", 4, 1},
        {"folder onto itself", folder, {"Pads"}, "Pads", 6, 0, false, "Not Allowed", 0, 0},
        {"folder onto its sub-folder",
         folder,
         {"Pads"},
         "Pads/Sub",
         6,
         0,
         false,
         "Copy To %1",
         4,
         1},
        {"folder onto a sibling", folder, {"Pads"}, "Bass", 6, 0, false, "Move To %1", 2, 1},
        {"folder onto a sibling, Option",
         folder,
         {"Pads"},
         "Bass",
         6,
         4,
         false,
         "Copy To %1",
         4,
         1},
        {"folder, other volume", folder, {"Pads"}, "Bass", 6, 0, true, "Copy To %1", 4, 1},
        {"folder, other volume, Option", folder, {"Pads"}, "Bass", 6, 4, true, "Move To %1", 2, 1},
        {"folder, source offers copy only",
         folder,
         {"Pads"},
         "Bass",
         4,
         0,
         false,
         "Copy To %1",
         4,
         1},
        {"ZIP",
         ZT_Clipboard::kZipArchive,
         {"Bass/x.zip"},
         "Bass",
         1,
         0,
         false,
         "Unpack In %1",
         1,
         1},
        {"ZIP, no unpack offered",
         ZT_Clipboard::kZipArchive,
         {"Bass/x.zip"},
         "Bass",
         6,
         0,
         false,
         "Not Allowed",
         0,
         1},
        {"tuning file in a patch list",
         ZT_Clipboard::kTuning,
         {"Bass/x.tun"},
         "Bass",
         6,
         0,
         false,
         "Not Allowed",
         0,
         0},
    };
    for (const DropFeedbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one turn of the loop, so the next row sees the real volumes again.
        std::optional<OtherVolumeSeams> seams;
        if (c.otherVolume) seams.emplace();
        std::vector<std::string> paths;
        for (const std::string& p : c.paths) paths.push_back(d.path(p));
        ZT_DragDrop::SessionCore session =
            dropTransferSession(c.type, paths, c.operations, c.modifiers);
        const ZT_DragDrop::Info info = d.actions(c.onto, session);
        EXPECT_EQ(info.mMessage, c.message);
        EXPECT_EQ(info.mOperation, c.operation);
        // The operation is also left in the session, which is where performDrop takes it from.
        EXPECT_EQ(session.mInfo.mOperation, c.operation);
        EXPECT_EQ(info.mAffectedItems, c.affected);
        // The argument is only the folder's last name: dropping onto "Pads/Sub" gives "Sub".
        // Messages without "%1" come with an empty argument.
        EXPECT_EQ(info.mMessageArg, std::string(c.message).find("%1") != std::string::npos
                                        ? fs::path(c.onto).filename().string()
                                        : "");
    }
    // A promised ZIP archive is neither offered nor performed.
    ZT_DragDrop::SessionCore promised;
    // The promiser is null, so the refusal has to come without asking it for anything, although
    // unpacking is offered.
    promised.mClipboard.addItem(
        ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kZipArchive, nullptr));
    promised.mClipboard.operations = 1;
    EXPECT_EQ(d.actions("Bass", promised).mMessage, "Not Allowed");
    EXPECT_FALSE(d.folder("Bass")->performDrop(promised));
}

// A list kind without preset files has no type to compare a drop with. Both calls have to turn
// that into a refusal, since an exception would leave through the drag handling.
TEST(PresetDropTransfer, UnsupportedListKindRefusesTheDropWithoutThrowing) {
    DropTransferLibrary d({"Pads/Warm.vpt"}, ModulePresetList::kNoPresetFiles);
    ZT_DragDrop::SessionCore session =
        dropTransferSession(ZT_Clipboard::kPatch, {d.path("Pads/Warm.vpt")}, 6);
    ZT_DragDrop::Info info;
    EXPECT_NO_THROW(info = d.actions("", session));
    EXPECT_EQ(info.mMessage, "Not Allowed");
    EXPECT_EQ(session.mInfo.mOperation, 0);
    // Sets a copy by hand, as if the feedback had allowed it. With 0 left in place performDrop
    // could refuse for that reason alone, and its own check of the list kind would go untested.
    session.mInfo.mOperation = 4;
    // Starts as true so that the check below fails unless performDrop really returned false.
    bool dropped = true;
    EXPECT_NO_THROW(dropped = d.folder("")->performDrop(session));
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(fs::exists(d.path("Pads/Warm.vpt")));
    EXPECT_NE(d.lib.log().find("unsupported type"), std::string::npos);
}

// One drop of Warm and Cold from Pads onto Bass, where only Warm.vpt is taken. The rows are filled
// by position.
struct DropPerformCase {
    const char* what;
    int32_t operations;  // offered by the source
    uint32_t modifiers;  // 4: Option
    bool otherVolume;
    bool copy;  // the operation the feedback chose
    // The button the script presses when the question about Warm.vpt comes up.
    const char* answer;
    // Afterwards: the files in Bass, what Bass/Warm.vpt holds, which
    // sources are left.
    std::set<std::string> bass;
    const char* warmText;
    // After Skip in a move only Warm is left behind; after Stop both are, as the transfer ends
    // before Cold's turn.
    bool warmLeft, coldLeft;
    // Of the answers only Stop makes performDrop return false; a skipped preset still counts as a
    // drop carried out.
    bool result;
};

// Each row gets a fresh library, because the drops change both the disk and the database. The
// checks then compare three things that have to agree: the files, the rows and the paths reported
// back to the drag's source.
TEST(PresetDropTransfer, CopiesAndMovesWithScriptedAnswers) {
    // The author tells the two Warm.vpt files apart once they have been moved, replaced or
    // numbered.
    const std::string droppedText = "/*@Meta\n\nAuthor:\n'New'\n\n*/\n",
                      oldText = "/*@Meta\n\nAuthor:\n'Old'\n\n*/\n";
    const std::set<std::string> both{"Warm.vpt", "Cold.vpt"},
        three{"Warm.vpt", "Warm 2.vpt", "Cold.vpt"};
    const DropPerformCase cases[] = {
        {"move, Skip", 6, 0, false, false, "Skip", both, "'Old'", true, false, true},
        {"move, Replace", 6, 0, false, false, "Replace", both, "'New'", false, false, true},
        {"move, Keep Both", 6, 0, false, false, "Keep Both", three, "'Old'", false, false, true},
        {"move, Stop", 6, 0, false, false, "Stop", {"Warm.vpt"}, "'Old'", true, true, false},
        {"move across volumes, Replace", 2, 0, true, false, "Replace", both, "'New'", false, false,
         true},
        {"copy, Replace", 6, 4, false, true, "Replace", both, "'New'", true, true, true},
        {"copy, Keep Both", 6, 4, false, true, "Keep Both", three, "'Old'", true, true, true},
        {"copy, Stop", 6, 4, false, true, "Stop", {"Warm.vpt"}, "'Old'", true, true, false},
        {"copy across volumes, Skip", 6, 0, true, true, "Skip", both, "'Old'", true, true, true},
    };
    for (const DropPerformCase& c : cases) {
        SCOPED_TRACE(c.what);
        DropTransferLibrary d({"Pads/Warm.vpt", "Pads/Cold.vpt", "Bass/Warm.vpt"});
        // Rewritten after the scan, so both files keep the rows they already have and only their
        // content differs.
        writeText(d.path("Pads/Warm.vpt"), droppedText + ZT_Test::PresetLibrary::patchBody());
        writeText(d.path("Bass/Warm.vpt"), oldText + ZT_Test::PresetLibrary::patchBody());
        const std::optional<int64_t> warmID = d.id("Pads/Warm.vpt"), coldID = d.id("Pads/Cold.vpt");
        const std::optional<int64_t> oldID = d.id("Bass/Warm.vpt");
        ASSERT_TRUE(warmID && coldID && oldID);
        // A mark on the preset without a conflict, to be found again at its new place.
        d.database->setFavourite(*coldID, 2);

        std::optional<OtherVolumeSeams> seams;
        if (c.otherVolume) seams.emplace();
        ZT_Test::ScopedAlerts alerts({c.answer});
        DropTransferSource inside;
        ZT_DragDrop::SessionCore session = dropTransferSession(
            ZT_Clipboard::kPatch, {d.path("Pads/Warm.vpt"), d.path("Pads/Cold.vpt")}, c.operations,
            c.modifiers, &inside);
        // Not only a check: this call stores the operation that the performDrop on the next line
        // carries out.
        EXPECT_EQ(d.actions("Bass", session).mOperation, c.copy ? 4 : 2);
        EXPECT_EQ(d.folder("Bass")->performDrop(session), c.result);

        // Exactly one question, since Cold.vpt is free in Bass. This is an ASSERT because the next
        // check reads the first entry.
        ASSERT_EQ(alerts->asked().size(), 1u);
        EXPECT_EQ(alerts->asked()[0],
                  "Preset Warm.vpt already exists at " + d.path("Bass") +
                      ". | What to do? | [Skip] [Replace] [Keep Both] [Stop] style 2");
        // The whole folder is listed, so a temporary file left beside the presets would show up as
        // well.
        std::set<std::string> bass;
        for (const fs::directory_entry& e : fs::directory_iterator(d.path("Bass")))
            bass.insert(e.path().filename().string());
        EXPECT_EQ(bass, c.bass);
        EXPECT_NE(ZT_Test::readFile(d.path("Bass/Warm.vpt")).find(c.warmText), std::string::npos);
        EXPECT_EQ(fs::exists(d.path("Pads/Warm.vpt")), c.warmLeft);
        EXPECT_EQ(fs::exists(d.path("Pads/Cold.vpt")), c.coldLeft);

        // Only copies report where they went, in the user data of the dragged item. The entry is
        // there even after Stop, with an empty list.
        const boost::any* resulting = session.mClipboard.items[0].findUserData("ResultingPaths");
        EXPECT_EQ(resulting != nullptr, c.copy);
        // The database follows the disk: a moved preset keeps its id (and
        // its new name after Keep Both), a copy is a new row with its
        // source's mark, a replaced file's row is gone.
        const std::string answer = c.answer;
        if (!c.result) {
            EXPECT_EQ(d.id("Bass/Warm.vpt"), oldID);
            EXPECT_FALSE(d.id("Bass/Cold.vpt"));
            if (resulting) {
                EXPECT_TRUE(boost::any_cast<std::vector<std::string>>(*resulting).empty());
            }
            continue;
        }
        const std::optional<int64_t> cold = d.id("Bass/Cold.vpt");
        ASSERT_TRUE(cold);
        // Holds for both operations by different ways: a moved preset keeps its row and so its
        // mark, while a copy's new row has to be given the mark of its source.
        EXPECT_EQ(d.database->getFavourite(*cold), std::optional<int32_t>(2));
        EXPECT_EQ(cold == coldID, !c.copy);
        if (answer == "Replace") {
            EXPECT_FALSE(d.database->getPreset(*oldID));
            EXPECT_TRUE(d.id("Bass/Warm.vpt"));
            // After a moved Replace the dropped preset's own row stands at Bass/Warm.vpt; the row
            // of the old file is not used again.
            if (!c.copy) {
                EXPECT_EQ(d.id("Bass/Warm.vpt"), warmID);
            }
        } else {
            EXPECT_EQ(d.id("Bass/Warm.vpt"), oldID);
        }
        if (answer == "Keep Both") {
            ASSERT_TRUE(d.id("Bass/Warm 2.vpt"));
            // With a move the numbered file is the dropped preset itself and keeps its id; with a
            // copy it has a new one.
            EXPECT_EQ(d.id("Bass/Warm 2.vpt") == warmID, !c.copy);
        }
        if (resulting) {
            const auto paths = boost::any_cast<std::vector<std::string>>(*resulting);
            // Two paths in the order of the drag, even after Skip: a skipped preset is reported
            // with the path of the file that was already there.
            ASSERT_EQ(paths.size(), 2u);
            EXPECT_EQ(paths[0],
                      d.path(answer == "Keep Both" ? "Bass/Warm 2.vpt" : "Bass/Warm.vpt"));
            EXPECT_EQ(paths[1], d.path("Bass/Cold.vpt"));
        }
    }
}

// The user has agreed to replace, and then neither renaming nor copying works. The old file may
// only be given up once the new one is in place, so file, row and source all have to be as before.
TEST(PresetDropTransfer, ReplaceWhoseTransferFailsKeepsTheOldFile) {
    const std::string oldText = "/*@Meta\n\nAuthor:\n'Old'\n\n*/\n";
    for (const uint32_t modifiers : {0u, 4u}) {  // move, copy
        SCOPED_TRACE(modifiers ? "copy" : "move");
        DropTransferLibrary d({"Pads/Warm.vpt", "Bass/Other.vpt"});
        writeText(d.path("Bass/Warm.vpt"), oldText + ZT_Test::PresetLibrary::patchBody());
        // Warm.vpt was written after the scan and has no row yet. It needs one, as the test checks
        // that this very row survives.
        d.database->insertPreset(d.path("Bass"), "Warm", ".vpt");
        const std::optional<int64_t> oldID = d.id("Bass/Warm.vpt");
        ASSERT_TRUE(oldID);
        // The rename fails with EIO and not EXDEV, so this is no mere change of volume, and the
        // copy fails with ENOSPC. Move and copy therefore both fail, whichever of the two they
        // try.
        ScopedTransferSeams failing({[](const char*, const char*) { return EIO; },
                                     [](const char*, const char*) { return ENOSPC; },
                                     {}});
        ZT_Test::ScopedAlerts alerts({"Replace"});
        DropTransferSource inside;
        ZT_DragDrop::SessionCore session = dropTransferSession(
            ZT_Clipboard::kPatch, {d.path("Pads/Warm.vpt")}, 6, modifiers, &inside);
        d.actions("Bass", session);
        EXPECT_FALSE(d.folder("Bass")->performDrop(session));
        EXPECT_NE(ZT_Test::readFile(d.path("Bass/Warm.vpt")).find("'Old'"), std::string::npos);
        EXPECT_EQ(d.id("Bass/Warm.vpt"), oldID);
        EXPECT_TRUE(fs::exists(d.path("Pads/Warm.vpt")));
        // Nothing is left beside it either.
        std::set<std::string> bass;
        // An old file set aside under another name, or a half-written copy, would appear here as a
        // third entry.
        for (const fs::directory_entry& e : fs::directory_iterator(d.path("Bass")))
            bass.insert(e.path().filename().string());
        EXPECT_EQ(bass, (std::set<std::string>{"Warm.vpt", "Other.vpt"}));
    }
}

// The three drops build on each other: the copy makes Bass/Pads, the duplicate is made from that
// copy, and the move takes the original Pads, which the copy left in place.
TEST(PresetDropTransfer, FoldersCopyAndMoveWithTheirRowsAndMarks) {
    DropTransferLibrary d({"Pads/Warm.vpt", "Pads/Sub/Soft.vpt", "Bass/Deep.vpt"});
    // Taken before the first drop, to compare with the copy's new ids and with the ids after the
    // move.
    const int64_t warm = *d.id("Pads/Warm.vpt"), soft = *d.id("Pads/Sub/Soft.vpt");
    d.database->setFavourite(warm, 3);

    // Copy Pads into Bass: new rows, marks carried, the folder in the tree.
    ZT_DragDrop::SessionCore copy =
        dropTransferSession(ZT_Clipboard::kDirectory, {d.path("Pads")}, 6, 4);
    ASSERT_EQ(d.actions("Bass", copy).mOperation, 4);
    EXPECT_TRUE(d.drop("Bass", copy));
    const std::optional<int64_t> copied = d.id("Bass/Pads/Warm.vpt");
    ASSERT_TRUE(copied);
    EXPECT_NE(*copied, warm);
    EXPECT_EQ(d.database->getFavourite(*copied), std::optional<int32_t>(3));
    EXPECT_TRUE(d.id("Bass/Pads/Sub/Soft.vpt"));
    // The copied sub-folder has to be in the list's tree too, not only on disk and in the
    // database.
    EXPECT_TRUE(d.folder("Bass/Pads/Sub"));

    // Duplicate Bass/Pads onto Bass: "Pads 2".
    ZT_DragDrop::SessionCore dup =
        dropTransferSession(ZT_Clipboard::kDirectory, {d.path("Bass/Pads")}, 6);
    ASSERT_EQ(d.actions("Bass", dup).mMessage, "Duplicate");
    EXPECT_TRUE(d.drop("Bass", dup));
    EXPECT_TRUE(d.id("Bass/Pads 2/Warm.vpt"));

    // Move Pads into User: the same ids below the new place, the folder
    // selected.
    ZT_DragDrop::SessionCore move =
        dropTransferSession(ZT_Clipboard::kDirectory, {d.path("Pads")}, 6);
    // User lies outside Local, which folder() prefixes, so it is looked up by its full path.
    ASSERT_EQ(d.list->rootFolder->findFSPathInPresets(d.lib.user.string())
                  ->getDropActions(move)
                  .mOperation,
              2);
    // performDrop can be called directly because the feedback just above has already stored the
    // move in the session.
    EXPECT_TRUE(d.list->rootFolder->findFSPathInPresets(d.lib.user.string())->performDrop(move));
    EXPECT_EQ(d.database->findPresetID((d.lib.user / "Pads/Warm.vpt").string()),
              std::optional<int64_t>(warm));
    EXPECT_EQ(d.database->findPresetID((d.lib.user / "Pads/Sub/Soft.vpt").string()),
              std::optional<int64_t>(soft));
    EXPECT_FALSE(fs::exists(d.path("Pads")));
    EXPECT_EQ(d.list->selectedFolderPath, "/User/Pads");
}

// None of the drags has an initiator, so their content is checked. The refusal has to give its
// reason and leave Bass as it was.
TEST(PresetDropTransfer, ForeignContentIsRefusedWithTheReason) {
    DropTransferLibrary d({"Bass/Deep.vpt"});
    ZT_Test::TempDir outside;
    std::string foreign = ZT_Test::PresetLibrary::patchBody();
    // 13 is the length of "#ZT=Pulsemire". The new tag is just as long, so nothing else in the
    // file shifts. If the patch body ever lost the tag, replace would throw and the test would
    // fail here.
    foreign.replace(foreign.find("#ZT=Pulsemire"), 13, "#ZT=Otherwise");
    // A preset of our own lies beside the foreign one: a single foreign file is enough to refuse
    // the whole folder.
    writeText(outside.path() / "Kit" / "Ours.vpt", ZT_Test::PresetLibrary::patchBody());
    writeText(outside.path() / "Kit" / "Theirs.vpt", foreign);
    writeText(outside.path() / "notes.txt", "not a preset");

    struct Case {
        ZT_Clipboard::Type type;
        std::string path;
        const char* text;
    } cases[] = {
        {ZT_Clipboard::kDirectory, (outside.path() / "Kit").string(),
         "Drag & Drop Error | Folder contains presets designed for a different product."},
        {ZT_Clipboard::kPatch, (outside.path() / "Kit" / "Theirs.vpt").string(),
         "Drag & Drop Error | Presets in drag are designed for a different product."},
        {ZT_Clipboard::kPatch, (outside.path() / "notes.txt").string(),
         "Drag & Drop Error | Files of unknown format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The script is empty, since these alerts only tell something and no answer is looked at.
        ZT_Test::ScopedAlerts alerts({});
        ZT_DragDrop::SessionCore session = dropTransferSession(c.type, {c.path}, 6, 4);
        EXPECT_FALSE(d.drop("Bass", session));
        ASSERT_EQ(alerts->asked().size(), 1u);
        // Only the beginning is compared, so buttons and style may follow it.
        EXPECT_EQ(alerts->asked()[0].substr(0, std::string(c.text).size()), c.text);
        // The one entry is Deep.vpt.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path("Bass")), fs::directory_iterator()),
                  1);
    }
}

// Does without the seams: a real rename cannot cross file systems, so this move has to copy the
// file and then remove the source.
TEST(PresetDropTransfer, MoveFromARealOtherVolume) {
    DropTransferLibrary d({"Bass/Deep.vpt"});
    struct stat shm, home;
    // Skipped where /dev/shm is missing, can't be written to, or has the same device number as the
    // library, as a move there would be a plain rename.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(d.path("Bass").c_str(), &home) != 0 ||
        shm.st_dev == home.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "/dev/shm is no file system of its own here; the seams cover the case";
    // An array and not a string literal, because mkdtemp writes the final name over the X's. From
    // then on pattern is the folder's path.
    char pattern[] = "/dev/shm/preset-drop-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const fs::path source = fs::path(pattern) / "Far.vpt";
    writeText(source, ZT_Test::PresetLibrary::patchBody());

    // Only asks for the feedback and is never dropped. With both operations offered another volume
    // means copy; the second session offers nothing but move.
    ZT_DragDrop::SessionCore copy = dropTransferSession(ZT_Clipboard::kPatch, {source.string()}, 6);
    EXPECT_EQ(d.actions("Bass", copy).mMessage, "Copy To %1");
    ZT_DragDrop::SessionCore move = dropTransferSession(ZT_Clipboard::kPatch, {source.string()}, 2);
    EXPECT_EQ(d.actions("Bass", move).mMessage, "Move To %1");
    EXPECT_TRUE(d.folder("Bass")->performDrop(move));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_TRUE(d.id("Bass/Far.vpt"));
    // The folder lies outside the library, so the test has to remove it itself. The checks after
    // mkdtemp are EXPECTs, which don't return early and so still let this line run.
    fs::remove_all(pattern);
}

// Replacing a folder is a swap and no merge: Old.vpt exists only in the old Bass/Pads and must be
// gone afterwards, with its row.
TEST(PresetDropTransfer, FolderReplaceAsksWithoutSkipAndSwapsTheWholeFolder) {
    DropTransferLibrary d({"Pads/Warm.vpt", "Bass/Pads/Old.vpt"});
    const int64_t old = *d.id("Bass/Pads/Old.vpt");
    ZT_Test::ScopedAlerts alerts({"Replace"});
    ZT_DragDrop::SessionCore session =
        dropTransferSession(ZT_Clipboard::kDirectory, {d.path("Pads")}, 6, 4);
    EXPECT_TRUE(d.drop("Bass", session));
    ASSERT_EQ(alerts->asked().size(), 1u);
    EXPECT_EQ(alerts->asked()[0], "Folder Pads already exists at " + d.path("Bass") +
                                      ". | What to do? | [Replace] [Keep Both] [Stop] style 2");
    EXPECT_TRUE(fs::exists(d.path("Bass/Pads/Warm.vpt")));
    EXPECT_FALSE(fs::exists(d.path("Bass/Pads/Old.vpt")));
    EXPECT_FALSE(d.database->getPreset(old));
    EXPECT_TRUE(d.id("Bass/Pads/Warm.vpt"));
    // Only the new Pads is left in Bass; the old folder set aside under another name would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path("Bass")), fs::directory_iterator()), 1);
}

namespace {

// Writes its promised presets into the drop's folder and names, in the
// item's user data, the preset each written file was made from.
class DropTransferPromiser final : public ZT_Clipboard::Promiser {
public:
    // The origin is only named in the user data, so the caller chooses which preset's mark the
    // written file is to get.
    DropTransferPromiser(std::string body, std::string from)
        : m_body(std::move(body)), m_from(std::move(from)) {}
    std::vector<std::string> getPromisedPaths(ZT_Clipboard::Item& item,
                                              const std::string& destination) override {
        const fs::path folder = fs::path(destination) / "Given";
        writeText(folder / "One.vpt", m_body);
        writeText(folder / "Deep" / "Two.vpt", m_body);
        // The key is the path of the written file, the value the path of its source. Two.vpt gets
        // no entry, so it has no source to take a mark from.
        item.setUserData((folder / "One.vpt").string(), m_from);
        // Only the top folder is returned. One.vpt and Deep/Two.vpt have to be found by walking
        // it.
        return {folder.string()};
    }

private:
    std::string m_body, m_from;
};

}  // namespace

// The promiser writes straight into the target folder, so nothing is transferred; the files
// already there have to get their rows, marks and tree folders.
TEST(PresetDropTransfer, PromisedFolderIsRegisteredWithTheMarksOfItsSources) {
    DropTransferLibrary d({"Pads/Warm.vpt", "Bass/Deep.vpt"});
    d.database->setFavourite(*d.id("Pads/Warm.vpt"), 4);
    // The clipboard item holds only the promiser's address, so the promiser is declared before the
    // session and outlives it.
    DropTransferPromiser promiser(ZT_Test::PresetLibrary::patchBody(), d.path("Pads/Warm.vpt"));
    ZT_DragDrop::SessionCore session;
    session.mClipboard.addItem(
        ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kDirectory, &promiser));
    session.mClipboard.operations = 4;
    EXPECT_EQ(d.actions("Bass", session).mMessage, "Copy To %1");
    // False does not mean failure here, as the checks below find the written presets registered.
    EXPECT_FALSE(d.folder("Bass")->performDrop(session));  // nothing left to transfer by path
    const std::optional<int64_t> one = d.id("Bass/Given/One.vpt");
    ASSERT_TRUE(one);
    EXPECT_EQ(d.database->getFavourite(*one), std::optional<int32_t>(4));
    EXPECT_TRUE(d.id("Bass/Given/Deep/Two.vpt"));
    EXPECT_TRUE(d.folder("Bass/Given/Deep"));
}

namespace {

// Answers the conflict question while the tree is rebuilt under it, as a
// modal loop that runs the editor's timer would do: the folder the drop was
// made on is destroyed before the answer comes back.
class RebuildingAnswerer final : public ZT_Alert::Presenter {
public:
    // Holds the list by reference, so it must not be left installed as the presenter after the
    // list is gone.
    explicit RebuildingAnswerer(ModulePresetList& list) : m_list(list) {}
    std::string run(const std::string&, const std::string&, const std::vector<std::string>&,
                    int) override {
        // Rebuilding before the answer returns means that performDrop goes on, with "Keep Both",
        // in an object that no longer exists. It may not use members of the folder after the
        // question.
        m_list.rebuildFolderTree();
        return "Keep Both";
    }

private:
    ModulePresetList& m_list;
};

}  // namespace

TEST(PresetDropTransfer, TreeRebuiltDuringTheQuestionLeavesTheDropWhole) {
    DropTransferLibrary d({"Pads/Warm.vpt", "Bass/Warm.vpt"});
    // The earlier presenter is kept so that it can be put back below, before the library with the
    // list goes out of scope.
    const auto previous = ZT_Alert::setPresenter(std::make_shared<RebuildingAnswerer>(*d.list));
    ZT_DragDrop::SessionCore session =
        dropTransferSession(ZT_Clipboard::kPatch, {d.path("Pads/Warm.vpt")}, 6);
    EXPECT_TRUE(d.drop("Bass", session));
    ZT_Alert::setPresenter(previous);
    // "Keep Both" after the rebuild still has to finish both halves of the work, the numbered file
    // on disk and its row in the database.
    EXPECT_TRUE(fs::exists(d.path("Bass/Warm 2.vpt")));
    EXPECT_TRUE(d.id("Bass/Warm 2.vpt"));
}
