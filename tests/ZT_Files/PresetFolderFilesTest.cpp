// File folders and folder drags: what may be renamed, moved, deleted and
// nested; sub-folders; moving a folder to the trash (and keeping it when the
// trash does not take it); the drag items; promised folders and ZIP
// archives written at a destination, with clean names, conflict questions
// and a replaced folder kept until its replacement is written; a folder
// packed as a ZIP archive.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <sys/stat.h>

#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetVirtualFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

// The names in a ZIP archive as python3's zipfile lists them; none without
// python3.
std::optional<std::vector<std::string>> filesTestZipNames(const fs::path& archive) {
    if (!fs::exists("/usr/bin/python3")) return std::nullopt;
    const ProgramRun run = runProgramWithOutput(
        {"/usr/bin/python3", "-c",
         "import zipfile,sys\nprint('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
         archive.string()},
        {}, archive.parent_path() / "zipnames.txt", 20);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

// The promise writer a folder tree view would be: the pressed folder's.
class FilesTestPromiser final : public ZT_Clipboard::Promiser {
public:
    explicit FilesTestPromiser(PresetFolder* folder) : m_folder(folder) {}
    std::vector<std::string> getPromisedPaths(ZT_Clipboard::Item& item,
                                              const std::string& destination) override {
        return m_folder->writePromisedFiles(item, destination);
    }

private:
    PresetFolder* m_folder;
};

// A folder that lists another folder's presets, as the author, bank and
// favourite folders list presets from all over the library.
class FilesTestListing final : public PresetFolder {
public:
    FilesTestListing(std::string name, PresetFolder* source)
        : PresetFolder(std::move(name)), m_source(source) {}
    std::vector<PresetListItem> getPresets() override { return m_source->getPresets(); }

private:
    PresetFolder* m_source;
};

TEST(PresetFolderFiles, PermissionsSubFoldersAndTheTrash) {
    PresetListFixture rig(3);  // Arpeggio, Bass, Brass
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    auto* local = static_cast<PresetFileFolder*>(rig.folder("/Local"));
    auto* bass = static_cast<PresetFileFolder*>(rig.folder("/Local/Bass"));
    EXPECT_FALSE(local->canRename() || local->canMove() || local->canDelete());
    EXPECT_TRUE(local->canCreateSubfolder());
    EXPECT_TRUE(bass->canRename() && bass->canMove() && bass->canDelete());
    EXPECT_EQ(bass->getDragOperations(2), 54);
    EXPECT_NE(bass->getIconName(&rig.editor, true), nullptr);
    EXPECT_EQ(rig.editor.graphicsAsked, std::vector<std::string>{"BrowserIcon-FileFolder"});

    // Sub-folders: sorted in, the directory made on request; the depth
    // limit; "MIDI Programs" keeps its name.
    PresetFolder* made = bass->createSubfolder("MIDI Programs");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getPath(), "/Local/Bass/MIDI Programs");
    EXPECT_FALSE(made->canRename());  // no directory yet
    static_cast<PresetFileFolder*>(made)->createDirectory();
    EXPECT_FALSE(made->canRename());
    EXPECT_TRUE(made->canMove() && made->canDelete());
    bass->createSubfolder("A First");
    EXPECT_EQ(bass->getChildren()[0]->getName(), "A First");
    PresetFileFolder* deep = bass;
    for (int depth = 3; depth <= 6; ++depth)
        deep = static_cast<PresetFileFolder*>(deep->createSubfolder("D" + std::to_string(depth)));
    deep->createDirectory();
    EXPECT_EQ(deep->getDepth(), 6);
    EXPECT_FALSE(deep->canCreateSubfolder());

    // The selected folder to the trash: the folder above it becomes the
    // selection, its rows and its tree folder go.
    list.setSelectedFolder(rig.folder("/Local/Brass"), true);
    const int64_t horns = *rig.database->findPresetIDByName("Soft Horns", ".vpt", "/Local/Brass");
    rig.folder("/Local/Brass")->performFolderAction("Move to Trash", {});
    EXPECT_FALSE(fs::exists(rig.lib.local / "Brass"));
    EXPECT_FALSE(rig.database->getPreset(horns));
    EXPECT_FALSE(rig.folder("/Local/Brass"));
    EXPECT_EQ(list.selectedFolderPath.rfind("/Local/Bass", 0), 0u) << list.selectedFolderPath;
    EXPECT_TRUE(fs::exists(rig.lib.home() / ".local" / "share" / "Trash" / "files" / "Brass"));

    // A trash that cannot take it (its folder is a file): everything stays,
    // and the user is told.
    fs::remove_all(rig.lib.home() / ".local" / "share" / "Trash");
    writeFile(rig.lib.home() / ".local" / "share" / "Trash", "not a folder");
    const int64_t acid = *rig.database->findPresetIDByName("Acid Line", ".vpt", "/Local/Bass");
    rig.folder("/Local/Arpeggio")->performFolderAction("Move to Trash", {});
    rig.folder("/Local/Bass")->performFolderAction("Move to Trash", {});
    EXPECT_TRUE(fs::is_directory(rig.lib.local / "Bass"));
    EXPECT_TRUE(rig.database->getPreset(acid));
    EXPECT_TRUE(rig.folder("/Local/Bass"));
    ASSERT_EQ(rig.editor.messageBoxes.size(), 2u);
    EXPECT_EQ(rig.editor.messageBoxes[1],
              "Move to Trash Error|The folder 'Bass' could not be moved to the trash. Nothing was "
              "removed.");
    // Other actions are not this folder's.
    rig.folder("/Local/Bass")->performFolderAction("Delete", {});
    EXPECT_TRUE(rig.folder("/Local/Bass"));
}

TEST(PresetFolderFiles, PromisedFoldersAndArchivesWriteOnlyBelowTheirDestination) {
    PresetListFixture rig(2);  // Arpeggio, Bass
    ASSERT_TRUE(rig.database);
    auto* bass = static_cast<PresetFileFolder*>(rig.folder("/Local/Bass"));
    const int bassPresets = bass->getPresetCount();

    // The drag items: the directory itself, or a ZIP archive promised.
    ZT_Clipboard::Clipboard clipboard;
    FilesTestPromiser promiser(bass);
    bass->createDragItem(clipboard, &promiser, 0);
    bass->createDragItem(clipboard, &promiser, 2);
    bass->createDragItem(clipboard, &promiser, 7);
    ASSERT_EQ(clipboard.items.size(), 2u);
    EXPECT_EQ(clipboard.items[0].getPaths(), std::vector<std::string>{bass->fsPath});
    EXPECT_FALSE(clipboard.items[0].promised);
    EXPECT_EQ(clipboard.items[1].contentType, ZT_Clipboard::kZipArchive);
    EXPECT_EQ(clipboard.items[1].getString("DropName"), std::optional<std::string>("Bass.zip"));
    EXPECT_EQ(clipboard.items[1].pathsOnSameVolume("/"), std::nullopt);  // promised

    // Names from folder names are cleaned to one safe element.
    struct Named {
        const char* name;
        const char* dropName;
    };
    const Named names[] = {{".hidden:name", "_hidden name"},
                           {"   ", "folder"},
                           {"../../etc", "_. .. etc"},
                           {"a/b\\c", "a b c"}};
    for (const Named& n : names) {
        auto folder = std::make_unique<PresetVirtualFolder>(n.name);
        ZT_Clipboard::Clipboard c;
        folder->createDragItem(c, &promiser, 1);
        folder->createDragItem(c, &promiser, 2);
        EXPECT_EQ(c.items[0].getString("DropName"), std::optional<std::string>(n.dropName));
        EXPECT_EQ(c.items[1].getString("DropName"),
                  std::optional<std::string>(std::string(n.dropName) + ".zip"));
    }

    // A promised folder: its presets and its sub-folders' as files.
    fs::create_directories(rig.lib.local / "Bass" / "Sub");
    rig.lib.writePreset(rig.lib.local, "Bass/Sub/Deep Sub.vpt");  // a name the parent has too
    rig.database->rescan(false, false, false);
    ASSERT_TRUE(rig.tickUntil([&] {
        PresetFolder* sub = rig.folder("/Local/Bass/Sub");
        return rig.database->lastToldState() == ZT_Presets::kReady && sub &&
               sub->getPresetCount() == 1;
    }));
    bass = static_cast<PresetFileFolder*>(rig.folder("/Local/Bass"));
    FilesTestListing listing("Bass", bass);
    auto sub = std::make_unique<FilesTestListing>("Sub", rig.folder("/Local/Bass/Sub"));
    sub->setParent(&listing, true);
    listing.appendChild(std::move(sub));
    FilesTestPromiser listingPromiser(&listing);
    FilesTestPromiser folderPromiser(bass);
    ZT_Clipboard::Item promise =
        ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kDirectory, &listingPromiser);
    const fs::path destination = rig.lib.home() / "drop";
    fs::create_directories(destination);
    std::vector<std::string> written = promise.getStringList(destination.string());
    ASSERT_EQ(written, std::vector<std::string>{(destination / "Bass").string()});
    EXPECT_EQ(std::distance(fs::directory_iterator(destination / "Bass"), fs::directory_iterator()),
              bassPresets + 1);  // and "Sub"
    EXPECT_TRUE(fs::exists(destination / "Bass" / "Sub" / "Deep Sub.vpt"));
    EXPECT_EQ(promise.getString((destination / "Bass" / "Acid Line.vpt").string()),
              std::optional<std::string>((rig.lib.local / "Bass" / "Acid Line.vpt").string()));

    // Again at the same place: the question, then each answer.
    {
        ScopedAlerts alerts({"Stop", "Keep Both", "Replace"});
        EXPECT_TRUE(promise.getStringList(destination.string()).empty());
        EXPECT_EQ(promise.getStringList(destination.string()),
                  std::vector<std::string>{(destination / "Bass 2").string()});
        // Replace: the old folder stays until the new one is written.
        writeFile(destination / "Bass" / "keep-or-go.txt", "old");
        EXPECT_EQ(promise.getStringList(destination.string()),
                  std::vector<std::string>{(destination / "Bass").string()});
        EXPECT_FALSE(fs::exists(destination / "Bass" / "keep-or-go.txt"));
        EXPECT_TRUE(fs::exists(destination / "Bass" / "Acid Line.vpt"));
        ASSERT_EQ(alerts->asked().size(), 3u);
        EXPECT_EQ(alerts->asked()[0], "At '" + destination.string() +
                                          "' Folder 'Bass' already exists. | What to do? | "
                                          "[Replace] [Keep Both] [Stop] style 2");
    }
    for (const fs::directory_entry& e : fs::directory_iterator(destination))
        EXPECT_EQ(e.path().filename().string().rfind(".delete.", 0), std::string::npos);

    // A replacement that fails half-way puts the old folder back.
    fs::remove(rig.lib.local / "Bass" / "Growl Bass.vpt");  // its row stays: the copy fails
    writeFile(destination / "Bass" / "keep-or-go.txt", "old");
    {
        ScopedAlerts alerts({"Replace"});
        EXPECT_TRUE(promise.getStringList(destination.string()).empty());
    }
    EXPECT_EQ(readFile(destination / "Bass" / "keep-or-go.txt"), "old");
    EXPECT_NE(rig.lib.log().find("Error: getPromisedPaths at '" + destination.string()),
              std::string::npos);
    // A folder that cannot be moved aside is not written into: /proc has a
    // "self" that no one may move.
    auto self = std::make_unique<PresetDBFolder>("self", "/nowhere/self");
    FilesTestPromiser selfPromiser(self.get());
    ZT_Clipboard::Item selfPromise =
        ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kDirectory, &selfPromiser);
    {
        ScopedAlerts alerts({"Replace"});
        EXPECT_TRUE(selfPromise.getStringList("/proc").empty());
        ASSERT_EQ(alerts->asked().size(), 2u);
        EXPECT_EQ(alerts->asked()[1].rfind("Error replacing Folder self | Make sure target folder "
                                           "can be accessed.",
                                           0),
                  0u);
    }

    // A promised archive: numbered without a question when the name is
    // taken, the duplicate name inside numbered too.
    ZT_Clipboard::Item zip =
        ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kZipArchive, &folderPromiser);
    zip.setUserData("DropName", std::string("Bass.zip"));
    {
        ScopedAlerts alerts({});
        EXPECT_EQ(zip.getStringList(destination.string()),
                  std::vector<std::string>{(destination / "Bass.zip").string()});
        EXPECT_EQ(zip.getStringList(destination.string()),
                  std::vector<std::string>{(destination / "Bass 2.zip").string()});
        EXPECT_TRUE(alerts->asked().empty());
    }
    if (std::optional<std::vector<std::string>> names =
            filesTestZipNames(destination / "Bass.zip")) {
        EXPECT_NE(std::find(names->begin(), names->end(), "Bass/"), names->end());
        EXPECT_NE(std::find(names->begin(), names->end(), "Bass/Sub/Deep Sub.vpt"), names->end());
        EXPECT_NE(std::find(names->begin(), names->end(), "Bass/Acid Line.vpt"), names->end());
        for (const std::string& n : *names) EXPECT_EQ(n.find(".."), std::string::npos) << n;
    }
}

TEST(PresetFolderFiles, AFolderPacksItsDirectoryAsAnArchive) {
    PresetListFixture rig(1);
    ASSERT_TRUE(rig.database);
    auto* arpeggio = static_cast<PresetFileFolder*>(rig.folder("/Local/Arpeggio"));
    writeFile(rig.lib.local / "Arpeggio" / "info.json", "{}");
    writeFile(rig.lib.local / "Arpeggio" / ".hidden.vpt", "x");
    writeFile(rig.lib.local / "Arpeggio" / "Empty.vpt", "");
    fs::create_directories(rig.lib.local / "Arpeggio" / "Nested");
    const fs::path archive = rig.lib.home() / "packed.zip";
    ZT_Clipboard::Item unused;
    arpeggio->addToDragItem(unused, archive.string());
    const std::optional<std::vector<std::string>> names = filesTestZipNames(archive);
    if (!names) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(*names,
              (std::vector<std::string>{"Arpeggio/", "Arpeggio/Empty.vpt",
                                        "Arpeggio/Major Arp Up.vpt", "Arpeggio/Minor Arp Pluck.vpt",
                                        "Arpeggio/Nested/", "Arpeggio/Octave Jumper.vpt"}));

    // The folder for promised files the program receives itself.
    const std::string mine = ZT_Clipboard::makePromiseFolder();
    ASSERT_FALSE(mine.empty());
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(ZT_Clipboard::makePromiseFolder(), mine);
    fs::remove_all(mine);
}

}  // namespace

// Copies onto another file system (a user folder or a drop destination on
// another volume than the factory presets): duplicating a preset and a
// dragged folder's promised files arrive whole, where Boost's copy gave up
// with "Invalid cross-device link" and left an empty preset behind.
TEST(PresetFolderFiles, DuplicatesAndDraggedCopiesReachAnotherFileSystemWhole) {
    PresetListFixture rig(2);  // Arpeggio, Bass
    ASSERT_TRUE(rig.database);
    const std::optional<fs::path> other = otherFileSystem(rig.lib.home());
    if (!other) GTEST_SKIP() << "no second writable file system at /dev/shm";
    FolderBelow far(*other);
    fs::create_directories(far.path / "User");
    fs::remove_all(rig.lib.user);
    fs::create_directory_symlink(far.path / "User", rig.lib.user);
    const fs::path source = rig.lib.local / "Bass" / "Acid Line.vpt";

    const PresetListItem* acid = rig.row("/Local/Bass", "Acid Line");
    ASSERT_NE(acid, nullptr);
    ASSERT_TRUE(rig.list->duplicatePresets({const_cast<PresetListItem*>(acid)}));
    EXPECT_TRUE(rig.editor.messageBoxes.empty()) << rig.editor.messageBoxes.front();
    std::vector<std::string> copies;
    for (const fs::directory_entry& e : fs::directory_iterator(far.path / "User")) {
        copies.push_back(e.path().filename().string());
        EXPECT_TRUE(readFile(e.path()) == readFile(source)) << e.path();
    }
    EXPECT_EQ(copies.size(), 1u);

    // A folder listing presets of the library (an author's, a bank's), as
    // the tree view drags it.
    auto* bass = static_cast<PresetFileFolder*>(rig.folder("/Local/Bass"));
    FilesTestListing listing("Bass", bass);
    FilesTestPromiser promiser(&listing);
    ZT_Clipboard::Item promise =
        ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kDirectory, &promiser);
    fs::create_directories(far.path / "drop");
    EXPECT_EQ(promise.getStringList((far.path / "drop").string()),
              std::vector<std::string>{(far.path / "drop" / "Bass").string()});
    for (const PresetListItem& row : bass->getPresets()) {
        const fs::path from(row.getFullPath());
        EXPECT_TRUE(readFile(far.path / "drop" / "Bass" / from.filename()) == readFile(from))
            << from;
    }
}
