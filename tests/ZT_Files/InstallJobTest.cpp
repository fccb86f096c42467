/*
 * Runs the soundset install job against an isolated home folder and checks what it leaves there:
 * the installed tree, the JSON receipt, the dated backups, the progress messages and the log. A
 * test builds a package as a folder or a ZIP, hands it to runInstall with the number that answers
 * the question about edited files, and then reads the disk and the job's context. Many tests
 * install twice, because the receipt of an earlier run gives the time window by which a later run
 * judges existing files. A file must therefore be aged with ageFile after it is edited, so that
 * its date lies outside that window. Each pass takes its own LogCapture, whose home all expected
 * paths are built from.
 */
#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_FolderMap.h"
#include "ZT_Files/Archive/ZT_InstallJob.h"
#include "tests/ZT_Files/InstallTestSupport.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <algorithm>
#include <cmath>

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;
using ZT_Test::installedTree;
using ZT_Test::InstallResult;
using ZT_Test::Places;

namespace {

// What the fixture installs (the module's table holds NUL bytes).
std::string expectedFixtureTree() {
    using namespace std::string_literals;
    // The s suffix on the last piece applies to the whole joined literal, so the string keeps its
    // full length. As a plain const char* it would end right after "table.bin=", at the first NUL
    // byte, and the rest of the tree would never be compared.
    return "[presets]\n"
           "Bass/\n"
           "Bass/Deep.vpt=/*@meta Author: A */ deep bass\n"
           "Empty/\n"
           "Pads/\n"
           "Pads/Warm.vpt=warm pad \xC3\xA4\n"
           "[local]\n"
           "Vorn/\n"
           "Vorn/Pulsemire/\n"
           "Vorn/Pulsemire/Modules/\n"
           "Vorn/Pulsemire/Modules/Osc/\n"
           "Vorn/Pulsemire/Modules/Osc/table.bin=\0\1\2\3\n"
           "Vorn/Pulsemire/NKS/\n"
           "Vorn/Pulsemire/NKS/S/\n"
           "Vorn/Pulsemire/NKS/S/.previews/\n"
           "Vorn/Pulsemire/NKS/S/Bass/\n"
           "Vorn/Pulsemire/NKS/S/Bass/.previews/\n"
           "Vorn/Pulsemire/NKS/S/Bass/.previews/Deep.ogg=OggS preview\n"
           "Vorn/Pulsemire/NKS/S/Bass/Deep.nksf=RIFF nks\n"
           "Vorn/Pulsemire/Wavetables/\n"
           "Vorn/Pulsemire/Wavetables/Saw.vrm=saw\n"
           "Vorn/Tunefiles/\n"
           "Vorn/Tunefiles/Just.tun=just\n"
           "doc/\n"
           "doc/Vorn/\n"
           "doc/Vorn/Pulsemire/\n"
           "doc/Vorn/Pulsemire/Manual.pdf=%PDF manual\n"s;
}

// The fixture soundset as a folder, or (with python3) as a ZIP file.
fs::path makeFixture(
    const fs::path& dir, bool asZip,
    const std::vector<ZT_Test::SoundsetMember>& members = ZT_Test::soundsetMembers()) {
    // The folder and the ZIP are built from the same member list, so one expected tree serves both
    // forms. Only the ZIP form needs python3, which is why tests that pass false here run without
    // it.
    if (!asZip) {
        ZT_Test::writeSoundsetFolder(dir / "Factory", members);
        return dir / "Factory";
    }
    const fs::path zip = dir / "Factory.vorn-soundset";
    EXPECT_TRUE(ZT_Test::makeZip(zip, ZT_Test::zipSpec(members)));
    return zip;
}

// The receipt against python3's json.dumps of the same data.
void expectReceiptAsPythonWritesIt(const Places& p, const std::string& title) {
    // The file is kept as raw text as well as parsed: the parsed form supplies the dates, the raw
    // text is what gets compared at the end, so indentation, key order and a missing final newline
    // all count.
    const std::string written = ZT_Test::readFile(p.receipts() / (title + ".json"));
    const nlohmann::json receipt = nlohmann::json::parse(written);
    const std::int64_t started = receipt.at("LastInstallDateStarted");
    const std::int64_t finished = receipt.at("LastInstallDateFinished");
    // The two dates differ from run to run, so they are only checked for order and for lying
    // within 60 seconds of now. After that they are put into the expected data as found, and the
    // comparison covers the other fields and the layout.
    EXPECT_LE(started, finished);
    EXPECT_LE(std::abs(std::int64_t(std::time(nullptr)) - finished), 60);
    const nlohmann::json data = {{"LastInstallDateFinished", finished},
                                 {"LastInstallDateStarted", started},
                                 {"main_product", "Pulsemire"},
                                 {"manufacturer", "Vorn"},
                                 {"min_product_version", 66051},
                                 {"revision", 3},
                                 {"sub_product", ""},
                                 {"title", title}};
    std::string expected;
    // Python writes the encoded bytes to the binary stdout, so its locale can't change them, and
    // no newline is added at the end. A failing ASSERT here leaves only this helper; the calling
    // test goes on.
    ASSERT_EQ(ZT_Test::runCapturing(
                  {ZT_Test::findProgram("python3"), "-c",
                   "import json, sys; sys.stdout.buffer.write(json.dumps(json.loads(sys.argv[1]), "
                   "indent=4, sort_keys=True, ensure_ascii=False).encode())",
                   data.dump()},
                  expected),
              0);
    EXPECT_EQ(written, expected);
}

// Moves the file's date back by 100000 seconds, a little under 28 hours. That is well before the
// start of an install made by the same test, so the next run has to look at the content instead of
// trusting the date.
void ageFile(const fs::path& file) {
    fs::last_write_time(file, std::time(nullptr) - 100000);
}

// Installs the package, then edits its preset Bass/Deep.vpt as a user
// would (dated long before, outside any receipt window); its path.
fs::path installAndEditDeepPreset(const Places& p, const fs::path& package) {
    EXPECT_TRUE(ZT_Test::runInstall({package}, 3).completed);
    const fs::path deep = p.presets() / "Bass/Deep.vpt";
    // The stream is a temporary and closes at the end of this statement. It has to be closed
    // before ageFile runs, because a later flush would set the date to now again.
    std::ofstream(deep.string()) << "my edit";
    ageFile(deep);
    return deep;
}

// Returns the names in sorted order, since a directory iterator gives them in no fixed order.
std::vector<std::string> backupFolders(const Places& p) {
    std::vector<std::string> names;
    // Before the first backup the folder may not exist, and the iterator would throw on it. No
    // folder counts as no backups.
    if (fs::is_directory(p.backups()))
        for (const fs::directory_entry& e : fs::directory_iterator(p.backups()))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The whole life of one soundset, in both forms: installed where the folder
// map says, receipt as python writes it, "already installed" the second
// time, and a preset the user edited moved to the dated backup when the
// answer is "replace with backup".
TEST(InstallJob, InstallsReinstallsAndBacksUpEditedPresets) {
    for (const bool asZip : {false, true}) {
        SCOPED_TRACE(asZip ? "ZIP package" : "folder package");
        // The folder form comes first in the loop, so it has been tested in full before a machine
        // without python3 skips the rest; GTEST_SKIP leaves the whole test, not just this pass.
        if (asZip && ZT_Test::findProgram("python3").empty()) {
            GTEST_SKIP() << "python3 is not installed; the ZIP form is not tested";
        }
        ZT_Test::LogCapture log;
        // Every pass gets a new home. The ZIP pass must start without the receipt and files of the
        // folder pass, or its first install would find everything already there.
        const Places p{log.home().home()};
        ZT_Test::TempDir dir;
        const fs::path package = makeFixture(dir.path(), asZip);

        const InstallResult first = ZT_Test::runInstall({package}, 3);
        EXPECT_TRUE(first.completed);
        EXPECT_TRUE(first.onDoneCalled);
        EXPECT_EQ(installedTree(p), expectedFixtureTree());
        EXPECT_EQ(first.progress->messages(),
                  (std::vector<std::string>{"preparing installation", "installing 'Factory Extras'",
                                            "'Factory Extras' installed", "soundsets installed"}));
        // This must be an ASSERT: calling back() on an empty vector in the next check would be
        // undefined.
        ASSERT_FALSE(first.progress->percents().empty()) << "the job reported no progress";
        EXPECT_EQ(first.progress->percents().back(), 100.0f);
        EXPECT_EQ(first.progress->getTotal(), 0);
        EXPECT_EQ(first.context->titles, std::vector<std::string>{"Factory Extras"});
        // A folder package lists its entries in the directory's order,
        // which the file system chooses.
        std::vector<std::string> newPresets = first.context->newPresetFiles;
        std::sort(newPresets.begin(), newPresets.end());
        EXPECT_EQ(newPresets, (std::vector<std::string>{(p.presets() / "Bass/Deep.vpt").string(),
                                                        (p.presets() / "Pads/Warm.vpt").string()}));
        // The module folder is reported by its bare name, "Osc", although the tree has it at
        // Vorn/Pulsemire/Modules/Osc.
        EXPECT_EQ(first.context->moduleFolders, std::unordered_set<std::string>{"Osc"});
        EXPECT_EQ(first.context->errorCount, 0);
        EXPECT_FALSE(first.context->modifiedFilesFound);
        if (!ZT_Test::findProgram("python3").empty())
            expectReceiptAsPythonWritesIt(p, "Factory Extras");

        // Again: everything is judged identical, nothing is written.
        ageFile(p.presets() / "Pads/Warm.vpt");  // outside the window: compared by CRC
        // Both ways of recognising an unchanged file are used here: Bass/Deep.vpt still carries
        // the date of its install, while the aged Pads/Warm.vpt has to match by content.
        const InstallResult second = ZT_Test::runInstall({package}, 3);
        EXPECT_EQ(second.lastMessage(), "soundset already installed");
        EXPECT_EQ(installedTree(p), expectedFixtureTree());
        EXPECT_TRUE(second.context->newPresetFiles.empty());
        EXPECT_TRUE(backupFolders(p).empty());

        // The user edits a preset; the third install keeps a copy of it.
        const fs::path deep = p.presets() / "Bass/Deep.vpt";
        // Written moments after an install, the edit could get a date that still falls into the
        // receipt's window and pass for an untouched file. Ageing it rules that out.
        std::ofstream(deep.string()) << "my edit";
        ageFile(deep);
        const InstallResult third = ZT_Test::runInstall({package}, 3);
        EXPECT_EQ(third.lastMessage(), "soundsets installed");
        // The replaced preset has its packaged text again, so the tree equals that of a first
        // install. The edited text now exists only in the backup checked below.
        EXPECT_EQ(installedTree(p), expectedFixtureTree());
        EXPECT_TRUE(third.context->modifiedFilesFound);
        EXPECT_EQ(third.context->replacedPresetFiles, std::vector<std::string>{deep.string()});
        const std::vector<std::string> backups = backupFolders(p);
        // An ASSERT, because the lines below index the first element.
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(backups[0].front(), 'Y');
        EXPECT_NE(backups[0].find("-install-Factory Extras"), std::string::npos);
        // The backup holds the edited file and nothing else, under its path inside the package,
        // "Presets/S/Bass/Deep.vpt", rather than under its installed location.
        EXPECT_EQ(ZT_Test::treeOf(p.backups() / backups[0]),
                  "Presets/\nPresets/S/\nPresets/S/Bass/\nPresets/S/Bass/Deep.vpt=my edit\n");
        EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    }
}

// Each case installs the fixture, edits Deep.vpt, deletes Warm.vpt and installs again with another
// answer. Deep.vpt shows what happened to the edited file, Warm.vpt whether the run installed
// anything at all.
TEST(InstallJob, AnswersForEditedFiles) {
    // The answers used here are 0 for stop, 1 for skip, 2 for replace without a copy and 4 for
    // ask; the setup install uses 3, replace with backup. The clicks matter only for 4, where they
    // answer the alert by button title.
    const struct {
        const char* why;
        int answer;
        std::deque<std::string> clicks;
        const char* deepAfter;
        bool replaced;
        const char* lastMessage;
    } cases[] = {
        {"skip keeps the edit", 1, {}, "my edit", false, "soundsets installed"},
        {"delete replaces it without a copy",
         2,
         {},
         "/*@meta Author: A */ deep bass",
         true,
         "soundsets installed"},
        {"ask, the user replaces",
         4,
         {"Replace"},
         "/*@meta Author: A */ deep bass",
         true,
         "soundsets installed"},
        {"ask, the user skips", 4, {"Skip"}, "my edit", false, "soundsets installed"},
        {"ask, the user stops: nothing at all",
         4,
         {"Stop"},
         "my edit",
         false,
         "preparing installation"},
        {"stop set by the starter", 0, {}, "my edit", false, "preparing installation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        const Places p{log.home().home()};
        ZT_Test::TempDir dir;
        const fs::path package = makeFixture(dir.path(), false);
        const fs::path deep = installAndEditDeepPreset(p, package);
        const fs::path warm = p.presets() / "Pads/Warm.vpt";
        fs::remove(warm);  // a new file for this run
        // Read before the second run, so that a stopped run can be shown to leave the old receipt
        // byte for byte as it was.
        const std::string receipt = ZT_Test::readFile(p.receipts() / "Factory Extras.json");

        ZT_Test::ScopedAlerts alerts(c.clicks);
        const InstallResult r = ZT_Test::runInstall({package}, c.answer);
        EXPECT_TRUE(r.completed);
        EXPECT_EQ(ZT_Test::readFile(deep), c.deepAfter);
        EXPECT_EQ(r.context->replacedPresetFiles.size(), c.replaced ? 1u : 0u);
        // The edit is reported whatever the answer is, even when the file is then skipped or the
        // job stops.
        EXPECT_TRUE(r.context->modifiedFilesFound);
        EXPECT_EQ(r.lastMessage(), c.lastMessage);
        // The bool is promoted to 0 or 1, so this asks for exactly one backup folder after a click
        // on "Replace" and for none otherwise. Answer 2 also replaces the file but leaves no copy,
        // which is the difference between the two.
        EXPECT_TRUE(backupFolders(p).size() == (c.clicks == std::deque<std::string>{"Replace"}));
        // A stopped job gets no further than its first message, so that message tells the stopped
        // cases from the others. In those, onDone is not called, while the completion checked
        // above still is.
        const bool stopped = std::string(c.lastMessage) == "preparing installation";
        EXPECT_EQ(fs::exists(warm), !stopped);  // a stop installs nothing at all
        EXPECT_EQ(r.onDoneCalled, !stopped);
        if (stopped) {
            EXPECT_EQ(ZT_Test::readFile(p.receipts() / "Factory Extras.json"), receipt);
        }
        if (c.answer == 4) {
            // Comparing the whole vector also checks that the question came once for the run and
            // not once per file.
            EXPECT_EQ(alerts->asked(),
                      std::vector<std::string>{
                          "Items already exist in the location. Do you want to replace them? | "
                          "Replaced files will loose all user defined edits and tags. | [Replace] "
                          "[Skip] [Stop] style 2"});
            // The fixture installs eight files, counting those in expectedFixtureTree, and
            // Deep.vpt is the only one edited, hence 1 of 8. The deleted Warm.vpt does not count
            // as modified.
            EXPECT_NE(log.text().find(" 1 of 8 files"), std::string::npos) << log.text();
        }
    }
}

// Without a Backups folder nothing can keep the user's file, so it is not
// replaced: the item counts as an error instead.
TEST(InstallJob, ReplaceWithoutBackupsFolderKeepsTheFileAndCountsAnError) {
    ZT_Test::LogCapture log;
    const Places p{log.home().home()};
    ZT_Test::TempDir dir;
    const fs::path package = makeFixture(dir.path(), false);
    const fs::path deep = installAndEditDeepPreset(p, package);
    fs::remove_all(p.backups());
    // Removing the folder would not be enough, as the job could create it again. A regular file of
    // the same name makes creating the folder fail.
    std::ofstream(p.backups().string()) << "a file where the Backups folder belongs";

    const InstallResult r = ZT_Test::runInstall({package}, 3);
    EXPECT_EQ(ZT_Test::readFile(deep), "my edit");
    // Only the edited preset counts as an error. The other files match what the setup install
    // wrote and need no backup.
    EXPECT_EQ(r.context->errorCount, 1);
    EXPECT_EQ(r.context->firstError, std::strerror(EEXIST));  // the folder reader's copy refused
    EXPECT_TRUE(r.context->replacedPresetFiles.empty());
}

// Without a receipt there is no install window: a file dated at the very
// start of 1970 is compared by content, not taken as untouched.
TEST(InstallJob, WithoutReceiptEveryExistingFileIsCompared) {
    ZT_Test::LogCapture log;
    const Places p{log.home().home()};
    ZT_Test::TempDir dir;
    const fs::path package = makeFixture(dir.path(), false);
    const fs::path deep = p.presets() / "Bass/Deep.vpt";
    fs::create_directories(deep.parent_path());
    std::ofstream(deep.string()) << "older and different";
    // Zero is the smallest date a missing receipt could be confused with: if absent dates were
    // read as a window starting and ending at 0, this file would lie inside it and its different
    // content would go unnoticed.
    fs::last_write_time(deep, 0);
    const InstallResult r = ZT_Test::runInstall({package}, 1);
    EXPECT_TRUE(r.context->modifiedFilesFound);
    EXPECT_EQ(ZT_Test::readFile(deep), "older and different");  // skipped, as answered
}

TEST(InstallJob, WhatIsLeftOutAndWhatIsMadeOfOddEntries) {
    ZT_Test::LogCapture log;
    const Places p{log.home().home()};
    ZT_Test::TempDir dir;
    // No "install_nks_content": NKS content only where an NKS folder of the
    // sub-product exists. An empty file is made a folder. One item only.
    const std::string config = R"({"type": "vorn-soundset", "sub_product": "S", "title": "Lean"})";
    // Of these four entries only Blank leaves something in the presets folder. The config is
    // filtered by name, x.xml is not installed, and the .nksf file waits for an NKS folder, which
    // the second half of the test creates.
    ZT_Test::writeSoundsetFolder(dir.path() / "Lean", {{"config.json", config},
                                                       {"Presets/S/Blank", ""},
                                                       {"Presets/S/x.xml", "<x/>"},
                                                       {"NKS Presets/S/Deep.nksf", "nks"}});
    fs::create_directories(p.presets());  // so that "Presets/S" needs no item
    // The last argument is the verbosity, 0 here instead of the default 1. The notes searched for
    // below are not written at 1, as the second run shows.
    const InstallResult r = ZT_Test::runInstall({dir.path() / "Lean"}, 3, 0);
    // Verbose 0 notes every file handled.
    EXPECT_NE(log.text().find("note: skipping config.json by name filter."), std::string::npos);
    EXPECT_NE(
        log.text().find("marking directory " + (p.presets() / "Blank").string() + " for creation."),
        std::string::npos);
    EXPECT_EQ(ZT_Test::treeOf(p.presets()), "Blank/\n");
    EXPECT_FALSE(fs::exists(p.product() / "NKS"));
    EXPECT_EQ(r.progress->percents(), std::vector<float>{100.0f});  // one item: 100 %, not 0 / 0
    EXPECT_TRUE(fs::exists(p.receipts() / "Lean.json"));

    // The folder's existence is the only thing changed for the .nksf file between the two runs, so
    // its arrival below is due to the folder alone.
    fs::create_directories(p.product() / "NKS/S");
    const std::string before = log.text();
    ZT_Test::runInstall({dir.path() / "Lean"}, 3);
    // The captured log keeps growing, and the first run's notes are still in it. Cutting off the
    // earlier length leaves the text of the second run only.
    const std::string after = log.text().substr(before.size());
    EXPECT_EQ(after.find("marking"), std::string::npos) << after;  // verbose 1: no notes
    EXPECT_EQ(after.find("note:"), std::string::npos) << after;
    EXPECT_EQ(ZT_Test::readFile(p.product() / "NKS/S/Deep.nksf"), "nks");
}

TEST(InstallJob, NothingToInstall) {
    ZT_Test::LogCapture log;
    const Places p{log.home().home()};
    ZT_Test::TempDir dir;
    EXPECT_EQ(ZT_Test::runInstall({}, 3).lastMessage(), "could not install soundset");

    // The package has a valid config, but its one other file lies in a folder that is not
    // installed. The job reports failure and still writes a receipt for the title.
    ZT_Test::writeSoundsetFolder(
        dir.path() / "Odd",
        {{"config.json", ZT_Test::soundsetConfig("Odd")}, {"Samples/a.wav", "RIFF"}});
    const InstallResult odd = ZT_Test::runInstall({dir.path() / "Odd"}, 3);
    EXPECT_EQ(odd.lastMessage(), "could not install soundset");
    EXPECT_TRUE(fs::exists(p.receipts() / "Odd.json"));

    // A path without reader stops the whole job before anything is written.
    const InstallResult none =
        ZT_Test::runInstall({dir.path() / "Odd", dir.path() / "Pads.tar"}, 3);
    // Read with the next line, this says that onDone was not called: completed is true, so the
    // conjunction can only be false through onDoneCalled.
    EXPECT_FALSE(none.completed && none.onDoneCalled);
    EXPECT_TRUE(none.completed);  // the receiver still finishes
    // The first path is a readable package, yet not even "preparing installation" was reported:
    // the readers of all paths are settled before work on any of them begins.
    EXPECT_TRUE(none.progress->messages().empty());
    EXPECT_NE(log.text().find("ERROR: install failed, archive path '" +
                              (dir.path() / "Pads.tar").string() + "' has no reader."),
              std::string::npos);

    // A package without "sub_product" ends the job with the cast's text.
    ZT_Test::writeSoundsetFolder(
        dir.path() / "NoSub",
        {{"config.json", R"({"type": "vorn-soundset"})"}, {"Presets/S/A.vpt", "a"}});
    const InstallResult noSub = ZT_Test::runInstall({dir.path() / "NoSub"}, 3);
    EXPECT_FALSE(noSub.onDoneCalled);
    EXPECT_NE(log.text().find("boost::bad_any_cast"), std::string::npos);
    EXPECT_FALSE(fs::exists(p.presets() / "A.vpt"));
}

// Packages refused as a whole before the first write: the library stays
// byte for byte as it was, and the error names the reason.
TEST(InstallJob, RefusedPackagesWriteNothing) {
    // The packages are ZIP files with member names, sizes and checksums that a folder on disk
    // can't have, so there is no folder form to fall back on.
    ZT_REQUIRE_PROGRAM("python3");
    const struct {
        const char* why;
        nlohmann::json members;  // besides config.json and Presets/S/Ok.vpt
        std::string reason;      // a part of the first error
        // Cases that don't set the last two fields get 1 TiB of free space and the normal size
        // limit, so neither can be the reason for the refusal. The case with three members of 3
        // MiB sets a limit of 8 MiB, 8388608 bytes: two members make 6 MiB and fit, the third
        // makes 9 MiB.
        std::uint64_t freeBytes = std::uint64_t(1) << 40;
        std::uint64_t maxTotalBytes = PackageLimits().maxTotalBytes;
    } cases[] = {
        {"dot-dot", {{{"name", "../x"}, {"data", "x"}}}, "'../x', which would lead outside"},
        {"absolute", {{{"name", "/abs"}, {"data", "x"}}}, "'/abs', which would lead outside"},
        {"backslashes",
         {{{"name", "Presets\\..\\..\\x"}, {"data", "x"}}},
         "'Presets/../../x', which would lead outside"},
        {"a link member",
         {{{"name", "Presets/S/L"}, {"kind", "symlink"}, {"data", "/tmp"}}},
         "holds a link 'Presets/S/L'"},
        {"a lying size",
         {{{"name", "Presets/S/Lie.vpt"}, {"data", "hello world"}, {"size", 5}}},
         "'Presets/S/Lie.vpt', which is damaged"},
        {"a tampered stored member",
         {{{"name", "Presets/S/T.vpt"}, {"data", "tampered"}, {"store", true}, {"crc", 1}}},
         "'Presets/S/T.vpt', which is damaged"},
        // Honest members, each a few KiB that inflate to 3 MiB, against a
        // cap of 8 MiB (the real cap would need gigabytes written here).
        {"a zip bomb",
         {{{"name", "Presets/S/Bomb{}.vpt"}, {"zeros", 3 << 20}, {"repeat", 3}}},
         "unpacks to more than 8388608 bytes",
         std::uint64_t(1) << 40,
         8u << 20},
        {"100,000 empty members",
         {{{"name", "Presets/S/e{}.vpt"}, {"repeat", 100000}}},
         "more than the 50000 a package may hold"},
        {"larger than the free space", nlohmann::json::array(), "only 1000 bytes are free", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        const Places p{log.home().home()};
        ZT_Test::TempDir dir;
        ASSERT_TRUE(ZT_Test::runInstall({makeFixture(dir.path(), false)}, 3).completed);
        // Taken after a normal install, so there are files that a refused package could have
        // changed or removed. Desktop is left out because the log file lies there and grows with
        // every run.
        const std::string before = ZT_Test::treeOf(p.home, {"Desktop"});

        // Ok.vpt is a proper preset placed ahead of the case's own members. If the job wrote
        // entries as it met them, this file would turn up in the tree before the refusal.
        nlohmann::json spec = {{{"name", "config.json"}, {"data", ZT_Test::soundsetConfig("H")}},
                               {{"name", "Presets/S/Ok.vpt"}, {"data", "ok"}}};
        for (const nlohmann::json& m : c.members) spec.push_back(m);
        ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "h.zip", spec.dump()));
        // The callback runs inside runInstall before the job is started, so the limits are in
        // place when the job's thread first reads the context.
        const InstallResult r =
            ZT_Test::runInstall({dir.path() / "h.zip"}, 3, 1, [&c](InstallThreadContext& context) {
                const std::uint64_t freeBytes = c.freeBytes;
                // The function stays in the context and is called from the job, so it holds its
                // own copy of the number instead of a reference to the case.
                context.freeSpace = [freeBytes](const fs::path&) { return freeBytes; };
                context.limits.maxTotalBytes = c.maxTotalBytes;
            });
        EXPECT_EQ(ZT_Test::treeOf(p.home, {"Desktop"}), before);
        // One refusal gives one error, also where many members break the rule, as with the 100000
        // empty ones. The same text is the last progress message.
        EXPECT_EQ(r.context->errorCount, 1);
        EXPECT_NE(r.context->firstError.find(c.reason), std::string::npos) << r.context->firstError;
        EXPECT_EQ(r.lastMessage(), r.context->firstError);
    }
}

// Packages that try to write outside the product's folders. After each,
// every file below the isolated home lies in a folder the install may use.
TEST(InstallJob, HostilePackagesInstallNothingOutsideTheirFolders) {
    ZT_REQUIRE_PROGRAM("python3");
    // The cases climb by member name, by link, by title and by sub-product. The test doesn't ask
    // whether a package is refused or partly installed, only where files end up.
    const struct {
        const char* why;
        std::string title;
        std::string subProduct;
        nlohmann::json members;  // besides config.json and Presets/S/Ok.vpt
    } cases[] = {
        {"dot-dot in a member name",
         "T1",
         "S",
         {{{"name", "Presets/S/../../../../../../../escaped.txt"}, {"data", "x"}},
          {{"name", "Tunefiles/../../../../escaped.txt"}, {"data", "x"}}}},
        {"backslashes",
         "T2",
         "S",
         {{{"name", "Presets\\S\\..\\..\\..\\..\\..\\..\\escaped.txt"}, {"data", "x"}}}},
        {"an absolute member name", "T3", "S", {{{"name", "/ABS/escaped.txt"}, {"data", "x"}}}},
        {"a link member, then a file through it",
         "T4",
         "S",
         {{{"name", "Presets/S/Out"}, {"kind", "symlink"}, {"data", "/ABS"}},
          {{"name", "Presets/S/Out/escaped.txt"}, {"data", "x"}}}},
        {"a title that climbs", "../../../../escaped", "S", nlohmann::json::array()},
        {"a sub-product that climbs",
         "T6",
         "../../../..",
         {{{"name", "Presets/../../../../escaped.txt"}, {"data", "x"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        const Places p{log.home().home()};
        ZT_Test::TempDir dir;
        std::string config = ZT_Test::soundsetConfig(c.title);
        // 18 is the length of the text searched for, "sub_product": "S" with its quotes. If
        // soundsetConfig stopped writing it in this form, find would give npos and replace would
        // throw, so the case could not pass unnoticed with the old value.
        config.replace(config.find(R"("sub_product": "S")"), 18,
                       R"("sub_product": ")" + c.subProduct + "\"");
        nlohmann::json spec = {{{"name", "config.json"}, {"data", config}},
                               {{"name", "Presets/S/Ok.vpt"}, {"data", "ok"}}};
        // Each member is copied because its name and data are rewritten for this pass. "/ABS"
        // becomes the home path, which exists only once the pass has begun, so "/ABS/escaped.txt"
        // turns into an absolute path directly below the home.
        for (nlohmann::json m : c.members) {
            std::string name = m["name"];
            for (size_t at; (at = name.find("/ABS")) != std::string::npos;)
                name.replace(at, 4, p.home.string());
            std::string data = m["data"];
            if (data == "/ABS") data = p.home.string();
            m["name"] = name;
            m["data"] = data;
            spec.push_back(m);
        }
        ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "h.zip", spec.dump()));
        ZT_Test::runInstall({dir.path() / "h.zip"}, 3);
        ZT_Test::runInstall({dir.path() / "h.zip"}, 3);  // again, with a backup folder in play

        for (fs::recursive_directory_iterator it(p.home), end; it != end; ++it) {
            // symlink_status looks at the entry itself. With plain status a link to a folder would
            // be taken for a folder and skipped here, and the check against links below would
            // never see it.
            if (fs::is_directory(it->symlink_status())) continue;
            const std::string rel = it->path().lexically_relative(p.home).string();
            // rfind with position 0 tests for a prefix, and the closing slash keeps out siblings
            // whose names merely begin alike. The climbing title shows the use:
            // "../../../../escaped.json" taken from local-domain/Vorn/Pulsemire/Receipts would be
            // escaped.json in the home itself, which matches none of the three.
            const bool allowed = rel.rfind(".local/share/Audio/Presets/Vorn/", 0) == 0 ||
                                 rel.rfind("local-domain/Vorn/Pulsemire/", 0) == 0 ||
                                 rel == "Desktop/Pulsemire.log";
            EXPECT_TRUE(allowed) << rel;
            EXPECT_FALSE(fs::is_symlink(it->symlink_status())) << rel;
            EXPECT_EQ(rel.find("escaped.txt"), std::string::npos) << rel;
        }
        // The walk above sees only what lies below the home, so the folder around it and the one
        // holding the package are checked separately.
        EXPECT_FALSE(fs::exists(p.home.parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(dir.path() / "escaped.txt"));
    }
}
