// The pack job: what unzip and zipinfo find in its packages, when it
// commits, what happens to an existing package (skip, replace, a failed
// pack), and that no half package is ever left where the package belongs;
// and the pack drop's verify before the pack.
#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_PackJob.h"
#include "tests/ZT_Files/PackJobRig.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {

struct PackJobRun {
    std::shared_ptr<ZT_Test::RecordingProgress> progress =
        std::make_shared<ZT_Test::RecordingProgress>();
    std::shared_ptr<PackThreadContext> context = std::make_shared<PackThreadContext>();
};

// Packs `sources` as the receiver does (soundset packages, beside the
// sources, answer 4) on a job thread, with `policy`.
PackJobRun packOnJobThread(const std::vector<fs::path>& sources, Verbose verbose = 1,
                           const PackCommitPolicy& policy = kPackCommitPolicy) {
    PackJobRun run;
    run.context->answer = 4;
    EXPECT_TRUE(ZT_Test::runPolledJob(run.context, [=] {
        packWithPolicy(SoundsetPackage, sources, std::nullopt, verbose, run.progress, run.context,
                       policy);
    }));
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_EQ(run.context->state(), ThreadContext::Finished);
    return run;
}

// What `unzip -t` says of an archive; "" when it accepts it.
std::string packUnzipTestFailure(const fs::path& archive) {
    std::string output;
    return ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", archive.string()}, output) ==
                   0
               ? ""
               : output;
}

// The folder's items beside each other: everything but hidden work folders.
std::vector<std::string> packFolderListing(const fs::path& folder) {
    return ZT_Test::namesIn(folder);
}

}  // namespace

// A folder with dot-files, a dot-folder, an empty file and an empty folder:
// unzip accepts the package, zipinfo lists exactly the visible items, and
// unzip gives back the same bytes.
TEST(SoundsetJobsPack, PackageOfAFolderIsWhatUnzipFinds) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_REQUIRE_PROGRAM("zipinfo");
    ZT_Test::TempDir dir;
    const fs::path pads = dir.path() / "Pads";
    dir.write("Pads/config.json", R"({"type": "vorn-soundset", "title": "Pads"})");
    dir.write("Pads/Presets/S/Warm.vpt", "warm pad \xC3\xA4");
    dir.write("Pads/Presets/S/Deep/Sub.vpt", std::string(5000, 'x'));
    dir.write("Pads/Presets/S/Zero.vpt", "");
    dir.write("Pads/Presets/S/.DS_Store", "junk");
    dir.write("Pads/.DS_Store", "junk");
    dir.write("Pads/.git/config", "[core]");
    dir.write("Pads/Presets/.hidden/Secret.vpt", "secret");
    fs::create_directories(pads / "Presets/S/Empty");

    const PackJobRun run = packOnJobThread({pads.string() + "/"});
    const fs::path archive = dir.path() / "Pads.vorn-soundset";
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(packUnzipTestFailure(archive), "");
    std::string names;
    ASSERT_EQ(
        ZT_Test::runCapturing({ZT_Test::findProgram("zipinfo"), "-1", archive.string()}, names), 0)
        << names;
    EXPECT_EQ(ZT_Test::sortedLines(names), ZT_Test::visibleArchiveNames(pads));

    std::string output;
    ASSERT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-q", archive.string(), "-d",
                                     (dir.path() / "back").string()},
                                    output),
              0)
        << output;
    EXPECT_EQ(
        ZT_Test::treeOf(dir.path() / "back"),
        ZT_Test::treeOf(pads, {".DS_Store", ".git", "Presets/S/.DS_Store", "Presets/.hidden"}));

    EXPECT_EQ(packFolderListing(dir.path()),
              (std::vector<std::string>{"Pads", "Pads.vorn-soundset", "back"}));
    const std::vector<std::string> messages = run.progress->messages();
    EXPECT_EQ(messages, (std::vector<std::string>{"preparing packing 'Pads'", "packing 'Pads'",
                                                  "soundset 'Pads' packed"}));
    EXPECT_EQ(run.progress->getTotal(), 1);
    EXPECT_EQ(run.progress->getCurrent(), 1);
}

// When the job commits: every 100 files under the first policy (a folder of
// 250 files after the 100th and the 200th, closed after the last), by bytes
// held under the job's own; the package is whole either way.
TEST(SoundsetJobsPack, CommitsWhenItsBoundIsReached) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_REQUIRE_PROGRAM("zipinfo");
    const struct {
        const char* why;
        PackCommitPolicy policy;
        std::vector<int> commits;
    } cases[] = {
        {"every 100 files", kCommitEvery100Files, {100, 200}},
        {"the job's policy: 250 presets are far below its bounds", kPackCommitPolicy, {}},
        {"by bytes: 1,000-byte files against 60,000 bytes held",
         PackCommitPolicy{100, 60000, 64 << 10},
         {60, 120, 180, 240}},
        {"files read at the commit: small files are copies, none of them",
         PackCommitPolicy{100, std::uint64_t(1) << 40, 64 << 10},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        const fs::path bank = log.home().home() / "Bank";
        for (int i = 0; i < 250; ++i)
            ZT_Test::writeFile(bank / fmt::format("P{:03}.vpt", i),
                               std::string(1000, char('a' + i % 26)));
        packOnJobThread({bank}, 0, c.policy);
        const std::string text = log.text();
        std::vector<int> commits;
        for (int n = 1; n <= 250; ++n)
            if (text.find(fmt::format("pack: committed {} files to", n)) != std::string::npos)
                commits.push_back(n);
        EXPECT_EQ(commits, c.commits) << text;
        const fs::path archive = log.home().home() / "Bank.vorn-soundset";
        EXPECT_EQ(packUnzipTestFailure(archive), "");
        std::string names;
        ZT_Test::runCapturing({ZT_Test::findProgram("zipinfo"), "-1", archive.string()}, names);
        EXPECT_EQ(ZT_Test::sortedLines(names), ZT_Test::visibleArchiveNames(bank));
    }
}

// An existing package, two of them: one question for the job, its answer
// for both. "Skip" keeps both and says so; "Replace" puts the new ones in
// place and the old ones in the trash.
TEST(SoundsetJobsPack, OneQuestionForExistingPackages) {
    for (const std::string answer : {"Skip", "Replace"}) {
        SCOPED_TRACE(answer);
        ZT_Test::LogCapture log;
        const fs::path home = log.home().home();
        ZT_Test::writeFile(home / "A/a.vpt", "new a");
        ZT_Test::writeFile(home / "B/b.vpt", "new b");
        ZT_Test::writeFile(home / "A.vorn-soundset", "old a");
        ZT_Test::writeFile(home / "B.vorn-soundset", "old b");
        ZT_Test::ScopedAlerts alerts({answer});

        const PackJobRun run = packOnJobThread({home / "A", home / "B"});
        ASSERT_EQ(alerts->asked().size(), 1u);
        EXPECT_EQ(alerts->asked()[0], "'" + (home / "A.vorn-soundset").string() +
                                          "' already exist in the location. | What to do? | "
                                          "[Replace] [Skip] style 2");
        const fs::path trash = home / ".local/share/Trash/files";
        if (answer == "Skip") {
            EXPECT_EQ(ZT_Test::readFile(home / "A.vorn-soundset"), "old a");
            EXPECT_EQ(ZT_Test::readFile(home / "B.vorn-soundset"), "old b");
            EXPECT_TRUE(run.progress->said("packing 'A' aborted"));
            EXPECT_TRUE(run.progress->said("packing 'B' aborted"));
            EXPECT_NE(log.text().find("ERROR: pack failed, destination archive '" +
                                      (home / "B.vorn-soundset").string() + "' already exists."),
                      std::string::npos);
            EXPECT_FALSE(fs::exists(trash));
        } else {
            EXPECT_EQ(packUnzipTestFailure(home / "A.vorn-soundset"), "");
            EXPECT_EQ(packUnzipTestFailure(home / "B.vorn-soundset"), "");
            EXPECT_EQ(ZT_Test::readFile(trash / "A.vorn-soundset"), "old a");
            EXPECT_EQ(ZT_Test::readFile(trash / "B.vorn-soundset"), "old b");
            EXPECT_TRUE(run.progress->said("soundset 'B' packed"));
        }
    }
}

// A pack that fails leaves no package, and an existing package that was to
// be replaced stays as it was, out of the trash: a ZIP source with a damaged
// member, and a folder's file that can no longer be read (it becomes a
// folder once the job has listed it), which is never packed as empty.
TEST(SoundsetJobsPack, FailedPackLeavesNoPackageAndKeepsTheOld) {
    ZT_REQUIRE_PROGRAM("python3");
    for (const bool existing : {false, true}) {
        for (const bool damagedZip : {true, false}) {
            SCOPED_TRACE(std::string(existing ? "existing package, " : "") +
                         (damagedZip ? "damaged member" : "unreadable file"));
            ZT_Test::LogCapture log;
            const fs::path home = log.home().home();
            fs::path source;
            if (damagedZip) {
                source = home / "Pads.zip";
                const nlohmann::json members = {
                    {{"name", "Presets/A.vpt"}, {"data", "fine"}},
                    {{"name", "Presets/T.vpt"}, {"data", "tampered"}, {"store", true}, {"crc", 1}}};
                ASSERT_TRUE(ZT_Test::makeZip(source, members.dump()));
            } else {
                source = home / "Pads";
                ZT_Test::writeFile(source / "Presets/A.vpt", "fine");
                ZT_Test::writeFile(source / "Presets/T.vpt", "readable until packed");
            }
            const fs::path archive = home / "Pads.vorn-soundset";
            if (existing) ZT_Test::writeFile(archive, "old package");
            ZT_Test::ScopedAlerts alerts({"Replace"});
            const std::vector<std::string> before = packFolderListing(home);

            PackJobRun run;
            run.context->answer = 4;
            run.progress->onMessage = [&](const std::string& m) {
                if (!damagedZip && m == "packing 'Pads'") {
                    fs::remove(source / "Presets/T.vpt");
                    fs::create_directory(source / "Presets/T.vpt");
                }
            };
            ASSERT_TRUE(ZT_Test::runPolledJob(run.context, [&] {
                pack(SoundsetPackage, {source}, std::nullopt, 1, run.progress, run.context);
            }));
            EXPECT_EQ(alerts->asked().size(), existing ? 1u : 0u);
            const std::string text = log.text();
            const std::string failure =
                "could not get file 'Presets/T.vpt' in archive '" + archive.string() + "'.";
            EXPECT_NE(text.find("Error: " + failure), std::string::npos) << text;
            EXPECT_NE(text.find("ERROR: pack failed, " + failure), std::string::npos) << text;
            EXPECT_FALSE(run.progress->said("soundset 'Pads' packed"));
            EXPECT_EQ(run.progress->messages().back(), "packing 'Pads' failed: " + failure);
            EXPECT_TRUE(run.progress->isFinished());
            if (existing)
                EXPECT_EQ(ZT_Test::readFile(archive), "old package");
            else
                EXPECT_FALSE(fs::exists(archive));
            EXPECT_FALSE(fs::exists(home / ".local/share/Trash/files"));
            EXPECT_EQ(packFolderListing(home), before);
        }
    }
}

// What the job does without a usable destination or writer: nothing, and
// it still ends.
TEST(SoundsetJobsPack, UnusableDestinationOrTypeWritesNothing) {
    ZT_Test::LogCapture log;
    const fs::path home = log.home().home();
    ZT_Test::writeFile(home / "Pads/a.vpt", "a");
    ZT_Test::writeFile(home / "file", "not a folder");
    const std::string before = ZT_Test::treeOf(home, {"Desktop"});
    const std::string gone = (home / "Gone").string(), file = (home / "file").string();
    const struct {
        const char* why;
        Type type;
        fs::path source;
        std::optional<fs::path> destination;
        std::string logged;  // and, for a source, told as the package's outcome
    } cases[] = {
        {"a destination below a file", SoundsetPackage, home / "Pads", home / "file/below",
         "Error: exception for desintation dir"},
        {"a destination that is a file", SoundsetPackage, home / "Pads", home / "file", ""},
        {"no writer for a folder", FolderPackage, home / "Pads", std::nullopt,
         "ERROR: pack failed, there is no writer for archive type 1."},
        {"a source that is not there", SoundsetPackage, gone, std::nullopt,
         "'" + gone + "' does not exist"},
        {"a source that is no package", SoundsetPackage, file, std::nullopt,
         "'" + file + "' is neither a folder nor a package (.vorn-soundset, .vorn-locale or .zip)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PackJobRun run;
        ASSERT_TRUE(ZT_Test::runPolledJob(run.context, [&] {
            pack(c.type, {c.source}, c.destination, 1, run.progress, run.context);
        }));
        EXPECT_TRUE(run.progress->isFinished());
        EXPECT_EQ(ZT_Test::treeOf(home, {"Desktop"}), before);
        if (!c.logged.empty()) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
        if (c.source != home / "Pads") {
            EXPECT_NE(log.text().find("ERROR: pack failed, " + c.logged + "."), std::string::npos)
                << log.text();
            EXPECT_TRUE(run.progress->said("packing '" + c.source.filename().string() +
                                           "' failed: " + c.logged));
        }
    }
}

// A destination folder that does not exist yet is made, and the package
// of a package gets the writer's extension.
TEST(SoundsetJobsPack, IntoANewDestinationFolder) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::TempDir dir;
    const nlohmann::json members = {{{"name", "Presets/A.vpt"}, {"data", "a"}}};
    ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "Pads.zip", members.dump()));
    PackJobRun run;
    ASSERT_TRUE(ZT_Test::runPolledJob(run.context, [&] {
        pack(SoundsetPackage, {dir.path() / "Pads.zip"}, dir.path() / "out/new", 1, run.progress,
             run.context);
    }));
    EXPECT_EQ(packUnzipTestFailure(dir.path() / "out/new/Pads.vorn-soundset"), "");
}

// A pack drop: the sources are verified first and packed only when the
// verify passed; either way the job ends finished. (Run without the
// receiver's poll, whose finalize would open the verify logs.)
TEST(SoundsetJobsVerifyAndPack, PacksOnlyWhatPassedTheVerify) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::TempDir dir;
    const nlohmann::json config = {{"type", "vorn-soundset"},        {"manufacturer", "Vorn"},
                                   {"main_product", "Pulsemire"},    {"sub_product", "Pulsemire"},
                                   {"min_product_version", "1.2.3"}, {"title", "Good Set"},
                                   {"author", "A. Uthor"},           {"revision", 3}};
    dir.write("Good/config.json", config.dump());
    dir.write("Good/Tunefiles/Just.tun", "just");
    dir.write("Bad/Tunefiles/Just.tun", "no config.json beside it");
    for (const bool good : {true, false}) {
        SCOPED_TRACE(good ? "passes" : "fails");
        const fs::path source = dir.path() / (good ? "Good" : "Bad");
        auto context = std::make_shared<VerifyThreadContext>();
        context->makerName = "Vorn";
        context->productName = "Pulsemire";
        context->alternativeName = "Pulsemire";
        context->isSynth = true;
        context->answer = 4;
        auto progress = std::make_shared<ZT_Test::RecordingProgress>();
        std::thread job([&] { verifyAndPackJob(SoundsetPackage, {source}, 1, progress, context); });
        job.join();
        EXPECT_EQ(context->state(), ThreadContext::Finished);
        EXPECT_TRUE(progress->isFinished());
        ASSERT_EQ(context->records.size(), 1u);
        EXPECT_EQ(context->records[0].problems.empty(), good);
        const fs::path archive = dir.path() / (source.filename().string() + ".vorn-soundset");
        if (good) {
            EXPECT_EQ(packUnzipTestFailure(archive), "");
            EXPECT_EQ(progress->messages().back(), "soundset 'Good' packed");
        } else {
            EXPECT_FALSE(fs::exists(archive));
            EXPECT_FALSE(progress->said("preparing packing 'Bad'"));
        }
    }
}

// Of a folder only regular files and folders are packed: a link to a file
// or a folder elsewhere (which could be any file of the system) and a FIFO
// are left out, and the progress and the log name them.
TEST(SoundsetJobsPack, OnlyRegularFilesOfTheFolderArePackedAndTheRestIsNamed) {
    ZT_REQUIRE_PROGRAM("zipinfo");
    ZT_Test::LogCapture log;
    const fs::path home = log.home().home();
    const fs::path pads = home / "Pads";
    ZT_Test::writeFile(pads / "Presets/Warm.vpt", "warm");
    ZT_Test::writeFile(home / "elsewhere/secret.txt", "not for the package");
    fs::create_symlink(home / "elsewhere/secret.txt", pads / "Presets/Link.vpt");
    fs::create_symlink(home / "elsewhere", pads / "Linked");
    ASSERT_EQ(::mkfifo((pads / "fifo").c_str(), 0644), 0);

    const PackJobRun run = packOnJobThread({pads});
    const fs::path archive = home / "Pads.vorn-soundset";
    std::string names;
    ASSERT_EQ(
        ZT_Test::runCapturing({ZT_Test::findProgram("zipinfo"), "-1", archive.string()}, names), 0)
        << names;
    EXPECT_EQ(ZT_Test::sortedLines(names),
              (std::vector<std::string>{"Presets/", "Presets/Warm.vpt"}));
    // One message names them all, in the order of the folder's listing.
    bool named = false;
    for (const std::string& m : run.progress->messages())
        named = named || (m.rfind("packing 'Pads': left out ", 0) == 0 &&
                          m.find("'Presets/Link.vpt' (a link)") != std::string::npos &&
                          m.find("'Linked' (a link)") != std::string::npos &&
                          m.find("'fifo' (not a regular file)") != std::string::npos);
    EXPECT_TRUE(named) << ::testing::PrintToString(run.progress->messages());
    EXPECT_NE(log.text().find("pack: left out 'Presets/Link.vpt' of 'Pads' - a link."),
              std::string::npos)
        << log.text();
    EXPECT_TRUE(run.progress->said("soundset 'Pads' packed"));
}

// Another program cuts a file after the job has listed it: the package
// fails, names the file and leaves nothing behind, where reading through a
// mapping ended the host with SIGBUS. A small file is read when it is
// added (cut before that); a large one while the package is committed (cut
// after it was added).
TEST(SoundsetJobsPack, AFileCutWhileItIsPackedFailsThePackage) {
    const struct {
        const char* why;
        const char* file;
        size_t size;
        bool cutWhenAdded;
        const char* logged;
    } cases[] = {
        {"a preset, cut after the listing", "Presets/Small.vpt", 1000, false,
         "could not get file 'Presets/Small.vpt'"},
        {"a wavetable, cut before the commit", "Wavetables/Big.wav", 256 * 1024, true,
         "it was cut short while it was packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        const fs::path home = log.home().home();
        const fs::path pads = home / "Pads";
        const fs::path file = pads / c.file;
        ZT_Test::writeFile(file, std::string(c.size, 'w'));
        const std::vector<std::string> before = packFolderListing(home);
        PackJobRun run;
        run.context->answer = 4;
        run.progress->onMessage = [&](const std::string& m) {
            if (!c.cutWhenAdded && m == "packing 'Pads'") fs::resize_file(file, 10);
        };
        // The folder's entries are "Wavetables" and then the file: the
        // second percentage comes once the file was added.
        run.progress->onPercent = [&](float percent) {
            if (c.cutWhenAdded && percent > 0 && fs::file_size(file) == c.size)
                fs::resize_file(file, 10);
        };
        ASSERT_TRUE(ZT_Test::runPolledJob(run.context, [&] {
            pack(SoundsetPackage, {pads}, std::nullopt, 1, run.progress, run.context);
        }));
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        EXPECT_FALSE(run.progress->said("soundset 'Pads' packed"));
        EXPECT_EQ(packFolderListing(home), before);
    }
}
