// ZIP archives of presets dropped onto a file folder: what is written and
// under which names, and archives that are refused whole, the target folder
// left byte for byte as it was. The archives are written by python3's
// zipfile (tests/ZT_Files/data/make_zip.py), hostile ones included.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetUnzip.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;

namespace {

// A main list over a scanned library whose folder "Drop" is the target.
struct UnzipDropLibrary {
    // These two presets take the names "Bass" and "Pad.vpt" in the target folder, so an archive
    // that brings the same names has to be given numbered ones.
    UnzipDropLibrary() {
        lib.writePreset(lib.local, "Drop/Bass/Old.vpt");
        lib.writePreset(lib.local, "Drop/Pad.vpt");
        database = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                  ModulePresetList::kMainPatches, 64);
        ZT_Test::makeDatabaseTree(*list, lib.local.string(), lib.user.string());
        ZT_Test::attachDatabase(*list, editor, database);
    }
    // Lets go of the list while its database and editor still exist.
    ~UnzipDropLibrary() { list.reset(); }

    fs::path drop() const { return lib.local / "Drop"; }
    // Drops the archive onto "Drop" as an outside drag offering unpack.
    bool dropZip(const fs::path& archive) {
        ZT_DragDrop::SessionCore session;
        session.mClipboard.addItem(
            ZT_Clipboard::Item::withPaths(ZT_Clipboard::kZipArchive, {archive.string()}));
        session.mClipboard.operations = ZT_Clipboard::kOperationUnpack;
        PresetFolder* folder = list->rootFolder->findFSPathInPresets(drop().string());
        // Also needed for its effect: the feedback leaves the chosen operation in the session, and
        // performDrop reads it there.
        EXPECT_EQ(folder->getDropActions(session).mMessage, "Unpack In %1");
        return folder->performDrop(session);
    }

    ZT_Test::PresetLibrary lib;
    ZT_Test::EngineHost host;
    ZT_Test::RecordingEditor editor{&host};
    std::shared_ptr<ZT_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
};

// A valid patch body whose product tag is exchanged; 13 is the length of "#ZT=Pulsemire". With the
// default argument the text stays as it was.
std::string unzipPatch(const std::string& product = "Pulsemire") {
    std::string text = ZT_Test::PresetLibrary::patchBody();
    text.replace(text.find("#ZT=Pulsemire"), 13, "#ZT=" + product);
    return text;
}

// One archive member as make_zip.py reads it. The tests add further keys such as "kind", "size" or
// "crc" by hand.
nlohmann::json unzipMember(const std::string& name, const std::string& data) {
    return {{"name", name}, {"data", data}};
}

}  // namespace

// Mixes presets with taken and free names, files that are no presets, hidden and __MACOSX entries
// and explicit folder entries, then unpacks the same archive a second time.
TEST(PresetDropUnzip, PresetsAndTheirFoldersAreWrittenUnderFreeNames) {
    ZT_REQUIRE_PROGRAM("python3");
    UnzipDropLibrary u;
    ZT_Test::TempDir dir;
    const fs::path archive = dir.path() / "Pack.zip";
    nlohmann::json spec = nlohmann::json::array();
    for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
             {"Bass/Soft.vpt", unzipPatch()},
             {"Bass/info.json", "{}"},
             {"Pad.vpt", unzipPatch()},
             {"Lead.vpt", unzipPatch()},
             {"readme.txt", "not a preset"},
             {"Odd/notes.txt", "not a preset"},
             {"__MACOSX/Bass/._Soft.vpt", "junk"},
             {".hidden.vpt", unzipPatch()},
             {"config.json", "{}"},
         })
        spec.push_back(unzipMember(name, data));
    // Folders as members of their own, which the unpacking has to accept beside folders that are
    // only implied by a preset's path.
    spec.push_back({{"name", "Keys/"}, {"kind", "dir"}});
    spec.push_back({{"name", "Keys/Sub/"}, {"kind", "dir"}});
    spec.push_back(unzipMember("Keys/Sub/K.vpt", unzipPatch()));
    ASSERT_TRUE(ZT_Test::makeZip(archive, spec.dump()));

    // The target's names and contents before the drop. The second snapshot leaves out the four new
    // names, so the two are equal only if nothing that was there has changed.
    const std::string before = ZT_Test::treeOf(u.drop());
    ZT_Test::ScopedAlerts alerts({});
    EXPECT_TRUE(u.dropZip(archive));
    EXPECT_TRUE(alerts->asked().empty());
    // What was there stays; what came is beside it, numbered where the name
    // was taken; unknown files, their folders and ignored entries are not
    // written, and no staging folder is left.
    const std::string after =
        ZT_Test::treeOf(u.drop(), {"Bass 2", "Keys", "Lead.vpt", "Pad 2.vpt"});
    EXPECT_EQ(after, before);
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(u.drop()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Bass 2", "Keys", "Lead.vpt", "Pad 2.vpt",
                                               "Pad.vpt"}));
    // Soft.vpt is the only file in it: info.json came in the same archive folder but was passed
    // over, with a line in the log.
    EXPECT_EQ(ZT_Test::treeOf(u.drop() / "Bass 2"), "Soft.vpt=" + unzipPatch() + "\n");
    EXPECT_TRUE(fs::exists(u.drop() / "Keys" / "Sub" / "K.vpt"));
    for (const char* written : {"Bass 2/Soft.vpt", "Pad 2.vpt", "Lead.vpt", "Keys/Sub/K.vpt"})
        EXPECT_TRUE(u.database->findPresetID((u.drop() / written).string())) << written;
    EXPECT_NE(u.lib.log().find("Skipping Bass/info.json"), std::string::npos);
    EXPECT_TRUE(u.list->rootFolder->findFSPathInPresets((u.drop() / "Bass 2").string()));

    // The same archive once more: the next free names.
    std::vector<std::string> out;
    // Called directly to see its out list, which gets the top-level things written and not each
    // file. Bass and Bass 2 are taken by now, which gives Bass 3; Keys and Lead are numbered for
    // the first time and become Keys 2 and Lead 2.
    PresetFileFolder_detail::unzip(archive.string(), u.drop().string(), out, {"Pulsemire", "main"});
    // Sorted because the order in which they are reported is not being tested.
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, (std::vector<std::string>{
                       (u.drop() / "Bass 3").string(), (u.drop() / "Keys 2").string(),
                       (u.drop() / "Lead 2.vpt").string(), (u.drop() / "Pad 3.vpt").string()}));
}

struct UnzipRefusalCase {
    const char* what;
    nlohmann::json members;
    const char* reason;  // part of the alert's text
};

// Apart from the archive with nothing to install, each one begins with a good Bass/A.vpt.
// Unpacking member by member would have written it before reaching the bad one, so the archive has
// to be checked as a whole first.
TEST(PresetDropUnzip, RefusedArchivesWriteNothingAndSayWhy) {
    ZT_REQUIRE_PROGRAM("python3");
    const std::string good = unzipPatch();
    const auto member = [](const std::string& name, const std::string& data) {
        return unzipMember(name, data);
    };
    // The backslash name is a single member name; read with backslashes as separators,
    // "a\..\..\x.vpt" goes down one folder and up two, ending above the target. The last two
    // members can be listed but not read truthfully: one declares 40 bytes for a longer text, the
    // other carries a checksum that doesn't fit its data.
    const UnzipRefusalCase cases[] = {
        {"a preset of another product",
         {member("Bass/A.vpt", good), member("Bass/B.vpt", unzipPatch("Othersynth"))},
         "Import Error | Presets inside of the ZIP archive are designed for a different product."},
        {"nothing but unknown and ignored files",
         {member("readme.txt", "x"), member(".x.vpt", good)},
         "Import Error | Nothing to install."},
        {"zip-slip",
         {member("Bass/A.vpt", good), member("../x.vpt", good)},
         "'../x.vpt', which would lead outside"},
        {"absolute name",
         {member("Bass/A.vpt", good), member("/abs.vpt", good)},
         "'/abs.vpt', which would lead outside"},
        {"backslashes",
         {member("Bass/A.vpt", good), member("a\\..\\..\\x.vpt", good)},
         "which would lead outside"},
        {"a symlink member",
         {member("Bass/A.vpt", good),
          {{"name", "Bass/link.vpt"}, {"kind", "symlink"}, {"data", "/etc/passwd"}}},
         "holds a link 'Bass/link.vpt'"},
        {"a member whose size lies",
         {member("Bass/A.vpt", good), {{"name", "Bass/Lie.vpt"}, {"data", good}, {"size", 40}}},
         "'Bass/Lie.vpt' inside of the ZIP archive can't be read."},
        {"a tampered stored member",
         {member("Bass/A.vpt", good),
          {{"name", "Bass/Bad.vpt"}, {"data", good}, {"store", true}, {"crc", 1234}}},
         "'Bass/Bad.vpt' inside of the ZIP archive can't be read."},
    };
    for (const UnzipRefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        UnzipDropLibrary u;
        ZT_Test::TempDir dir;
        const fs::path archive = dir.path() / "Hostile.zip";
        ASSERT_TRUE(ZT_Test::makeZip(archive, c.members.dump()));
        // Taken over the whole of Local and not just Drop, because "../x.vpt" would land beside
        // Drop, where a snapshot of the target would miss it.
        const std::string before = ZT_Test::treeOf(u.lib.local);
        ZT_Test::ScopedAlerts alerts({});
        u.dropZip(archive);
        EXPECT_EQ(ZT_Test::treeOf(u.lib.local), before);
        // "Bass" is taken in Drop, so "Bass 2" is where the good preset would have gone.
        EXPECT_FALSE(u.database->findPresetID((u.drop() / "Bass 2" / "A.vpt").string()));
        ASSERT_EQ(alerts->asked().size(), 1u);
        EXPECT_NE(alerts->asked()[0].find(c.reason), std::string::npos) << alerts->asked()[0];
    }
}

TEST(PresetDropUnzip, NoRoomOrNoReaderWritesNothing) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::TempDir dir, target;
    const fs::path archive = dir.path() / "Pack.zip";
    ASSERT_TRUE(ZT_Test::makeZip(
        archive, nlohmann::json::array({unzipMember("Bass/A.vpt", unzipPatch())}).dump()));
    ZT_Test::ScopedAlerts alerts({});
    std::vector<std::string> out;
    // The last argument stands in for the question of how much room the disk has and answers 1000
    // bytes, too little for this archive, so no full disk is needed.
    PresetFileFolder_detail::unzip(
        archive.string(), target.path().string(), out, {"Pulsemire", "main"}, {},
        [](const fs::path&) { return std::optional<std::uint64_t>(1000); });
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(alerts->asked().size(), 1u);
    EXPECT_NE(alerts->asked()[0].find("free"), std::string::npos) << alerts->asked()[0];

    // Pack.rar is never made; the call has to end with nothing written.
    PresetFileFolder_detail::unzip((dir.path() / "Pack.rar").string(), target.path().string(), out,
                                   {"Pulsemire", "main"});
    EXPECT_TRUE(out.empty());
    // Covers both calls, as they share the target folder; a staging folder left by either would
    // show here.
    EXPECT_TRUE(fs::is_empty(target.path()));
}
