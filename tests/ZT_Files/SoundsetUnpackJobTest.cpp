// The unpack job: packages become the same folders unzip makes of them,
// all or nothing; existing folders are asked about once per job, and one
// that is replaced goes to the trash only after its replacement is whole.
#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "tests/ZT_Files/PackJobRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <nlohmann/json.hpp>

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {

// No folder members for the files below Presets/S/Bass (their folders must
// be made anyway) and an empty file (it stays a file).
const nlohmann::json kUnpackJobMembers = {
    {{"name", "config.json"}, {"data", R"({"title": "Pads"})"}},
    {{"name", "Presets/"}, {"kind", "dir"}},
    {{"name", "Presets/Top.vpt"}, {"data", "top"}},
    {{"name", "Presets/S/Bass/Deep.vpt"}, {"data", "deep \xC3\xA4"}},
    {{"name", "Presets/S/Empty/"}, {"kind", "dir"}},
    {{"name", "Presets/S/Zero.vpt"}, {"data", ""}},
    {{"name", "Wavetables/Saw.vrm"}, {"zeros", 4096}},
};

struct UnpackJobRun {
    std::shared_ptr<ZT_Test::RecordingProgress> progress =
        std::make_shared<ZT_Test::RecordingProgress>();
    std::shared_ptr<PackThreadContext> context = std::make_shared<PackThreadContext>();
};

UnpackJobRun unpackOnJobThread(const std::vector<fs::path>& sources,
                               const std::optional<fs::path>& destination = std::nullopt) {
    UnpackJobRun run;
    run.context->answer = 4;
    EXPECT_TRUE(ZT_Test::runPolledJob(
        run.context, [=] { unpack(sources, destination, 1, run.progress, run.context); }));
    EXPECT_TRUE(run.progress->isFinished());
    EXPECT_EQ(run.context->state(), ThreadContext::Finished);
    return run;
}

std::string unzipTreeOf(const fs::path& zip, const fs::path& into) {
    std::string output;
    EXPECT_EQ(ZT_Test::runCapturing(
                  {ZT_Test::findProgram("unzip"), "-q", zip.string(), "-d", into.string()}, output),
              0)
        << output;
    return ZT_Test::treeOf(into);
}

}  // namespace

// A clean package unpacks beside itself (both extensions gone) into what
// unzip makes of it, also into a destination folder made on the way.
TEST(SoundsetJobsUnpack, EqualsUnzip) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::TempDir dir;
    const fs::path package = dir.path() / "Pads.Lite.vorn-soundset";
    ASSERT_TRUE(ZT_Test::makeZip(package, kUnpackJobMembers.dump()));
    const std::string reference = unzipTreeOf(package, dir.path() / "ref");

    UnpackJobRun run = unpackOnJobThread({package});
    EXPECT_EQ(ZT_Test::treeOf(dir.path() / "Pads"), reference);
    EXPECT_EQ(run.progress->messages(),
              (std::vector<std::string>{"preparing unpacking 'Pads.Lite'", "unpacking 'Pads.Lite'",
                                        "soundset 'Pads.Lite' unpacked"}));
    ASSERT_FALSE(run.progress->percents().empty());
    EXPECT_EQ(run.progress->percents().back(), 100.0f);

    run = unpackOnJobThread({package}, dir.path() / "out/new");
    EXPECT_EQ(ZT_Test::treeOf(dir.path() / "out/new/Pads"), reference);
    // Nothing else beside the results: no staging folder left behind.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pads", "Pads.Lite.vorn-soundset", "out", "ref"}));
}

// Two packages whose folders both exist: one question, its answer for both.
// "Skip" leaves the folders as they were; "Replace" puts the unpacked ones
// in place and the old ones in the trash.
TEST(SoundsetJobsUnpack, OneQuestionForExistingFolders) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_REQUIRE_PROGRAM("unzip");
    for (const std::string answer : {"Skip", "Replace"}) {
        SCOPED_TRACE(answer);
        ZT_Test::LogCapture log;
        const fs::path home = log.home().home();
        ASSERT_TRUE(ZT_Test::makeZip(home / "Pads.vorn-soundset", kUnpackJobMembers.dump()));
        ASSERT_TRUE(ZT_Test::makeZip(home / "Keys.zip", kUnpackJobMembers.dump()));
        const std::string reference = unzipTreeOf(home / "Keys.zip", home / "ref");
        ZT_Test::writeFile(home / "Pads/mine.vpt", "my pads");
        ZT_Test::writeFile(home / "Keys/mine.vpt", "my keys");
        ZT_Test::ScopedAlerts alerts({answer});

        const UnpackJobRun run =
            unpackOnJobThread({home / "Pads.vorn-soundset", home / "Keys.zip"});
        ASSERT_EQ(alerts->asked().size(), 1u);
        EXPECT_EQ(alerts->asked()[0], "'" + (home / "Pads").string() +
                                          "' already exist in the location. | What to do? | "
                                          "[Replace] [Skip] style 2");
        const fs::path trash = home / ".local/share/Trash/files";
        if (answer == "Skip") {
            EXPECT_EQ(ZT_Test::treeOf(home / "Pads"), "mine.vpt=my pads\n");
            EXPECT_EQ(ZT_Test::treeOf(home / "Keys"), "mine.vpt=my keys\n");
            EXPECT_TRUE(run.progress->said("unpacking 'Pads' aborted"));
            EXPECT_TRUE(run.progress->said("unpacking 'Keys' aborted"));
            EXPECT_FALSE(fs::exists(trash));
        } else {
            EXPECT_EQ(ZT_Test::treeOf(home / "Pads"), reference);
            EXPECT_EQ(ZT_Test::treeOf(home / "Keys"), reference);
            EXPECT_EQ(ZT_Test::treeOf(trash / "Pads"), "mine.vpt=my pads\n");
            EXPECT_EQ(ZT_Test::treeOf(trash / "Keys"), "mine.vpt=my keys\n");
            EXPECT_TRUE(run.progress->said("soundset 'Keys' unpacked"));
        }
    }
}

// A package that cannot be unpacked whole (a damaged member, a member
// leading outside) writes nothing, and the folder it was to replace stays
// where it was, out of the trash. The next package of the job still goes.
TEST(SoundsetJobsUnpack, FailedUnpackKeepsTheOldFolder) {
    ZT_REQUIRE_PROGRAM("python3");
    const struct {
        const char* why;
        nlohmann::json member;
        const char* reason;
    } cases[] = {
        {"damaged member",
         {{"name", "Presets/T.vpt"}, {"data", "tampered"}, {"store", true}, {"crc", 1}},
         "Could not unpack 'Presets/T.vpt'"},
        {"zip slip", {{"name", "Presets/../../x"}, {"data", "x"}}, "which would lead outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        const fs::path home = log.home().home();
        nlohmann::json members = kUnpackJobMembers;
        members.push_back(c.member);
        ASSERT_TRUE(ZT_Test::makeZip(home / "Bad.zip", members.dump()));
        ASSERT_TRUE(ZT_Test::makeZip(home / "Good.zip", kUnpackJobMembers.dump()));
        ZT_Test::writeFile(home / "Bad/mine.vpt", "mine");
        const std::string before = ZT_Test::treeOf(home, {"Desktop", "Good.zip"});
        ZT_Test::ScopedAlerts alerts({"Replace"});

        const UnpackJobRun run = unpackOnJobThread({home / "Bad.zip", home / "Good.zip"});
        EXPECT_EQ(alerts->asked().size(), 1u);
        EXPECT_EQ(ZT_Test::treeOf(home, {"Desktop", "Good.zip", "Good"}), before);
        EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
        EXPECT_FALSE(run.progress->said("soundset 'Bad' unpacked"));
        const std::vector<std::string> messages = run.progress->messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.rfind("unpacking 'Bad' failed: ", 0) == 0 &&
                   m.find(c.reason) != std::string::npos;
        }));
        EXPECT_TRUE(run.progress->said("soundset 'Good' unpacked"));
        EXPECT_TRUE(fs::exists(home / "Good/Presets/Top.vpt"));
    }
}

// Sources that cannot be unpacked, each logged; the job goes on and ends.
TEST(SoundsetJobsUnpack, SourcesWithoutAPackage) {
    ZT_Test::LogCapture log;
    const fs::path home = log.home().home();
    ZT_Test::writeFile(home / "notes.txt", "text");
    ZT_Test::writeFile(home / "Broken.zip", "not a zip");
    ZT_Test::writeFile(home / "Folder/a.vpt", "a");
    const std::string before = ZT_Test::treeOf(home, {"Desktop"});
    const UnpackJobRun run =
        unpackOnJobThread({home / "notes.txt", home / "Broken.zip", home / "Folder"});
    EXPECT_EQ(ZT_Test::treeOf(home, {"Desktop"}), before);
    const std::string text = log.text();
    for (const std::string& line : {"ERROR: unpack failed, source path '" +
                                        (home / "notes.txt").string() + "' has no reader.",
                                    "ERROR: unpack failed, source path '" +
                                        (home / "Broken.zip").string() + "' could not be loaded.",
                                    "ERROR: unpack failed, source path '" +
                                        (home / "Folder").string() + "' is its own destination."})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(run.progress->getCurrent(), 3);
    EXPECT_EQ(run.progress->getTotal(), 3);
}
