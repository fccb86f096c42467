#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_UnpackArchive.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"

#include <nlohmann/json.hpp>

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {

const nlohmann::json kUnpackCleanMembers = {
    {{"name", "config.json"}, {"data", "{}"}},
    {{"name", "Presets/"}, {"kind", "dir"}},
    {{"name", "Presets/S/Bass/Deep.vpt"}, {"data", "deep"}},
    {{"name", "Presets/S/Empty/"}, {"kind", "dir"}},
    {{"name", "Presets/S/Zero.vpt"}, {"data", ""}},
    {{"name", "Wavetables/Saw.vrm"}, {"zeros", 4096}},
};

// Unpacks `zip` to `target`; the error text.
std::string unpackZipForTest(const fs::path& zip, const fs::path& target,
                             const PackageLimits& limits = {},
                             const std::function<bool()>& stopped = {}) {
    ZIP::Reader reader;
    if (!reader.load(zip)) return "not loaded";
    return unpackArchive(reader, target, limits, {}, stopped);
}

}  // namespace

// A clean package unpacks to the same tree unzip makes of it.
TEST(SoundsetJobs, UnpackEqualsUnzip) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::TempDir dir;
    const fs::path zip = dir.path() / "clean.zip";
    ASSERT_TRUE(ZT_Test::makeZip(zip, kUnpackCleanMembers.dump()));
    std::string output;
    ASSERT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-q", zip.string(), "-d",
                                     (dir.path() / "ref").string()},
                                    output),
              0)
        << output;
    EXPECT_EQ(unpackZipForTest(zip, dir.path() / "out"), "");
    EXPECT_EQ(ZT_Test::treeOf(dir.path() / "out"), ZT_Test::treeOf(dir.path() / "ref"));
}

// Refused or stopped unpacks leave the folder they were to go to as it was:
// no target, no staging folder.
TEST(SoundsetJobs, FailedUnpackWritesNothing) {
    ZT_REQUIRE_PROGRAM("python3");
    const struct {
        const char* why;
        nlohmann::json members;
        std::string reason;
        bool stop = false;
    } cases[] = {
        {"dot-dot", {{{"name", "a/../../x"}, {"data", "x"}}}, "'a/../../x', which would lead"},
        {"a link", {{{"name", "L"}, {"kind", "symlink"}, {"data", "/tmp"}}}, "holds a link 'L'"},
        {"a lying size",
         {{{"name", "Presets/Lie.vpt"}, {"data", "hello world"}, {"size", 5}}},
         "Could not unpack 'Presets/Lie.vpt'"},
        {"a tampered stored member",
         {{{"name", "Presets/T.vpt"}, {"data", "tampered"}, {"store", true}, {"crc", 1}}},
         "Could not unpack 'Presets/T.vpt'"},
        {"a zip bomb", {{{"name", "b{}"}, {"zeros", 3 << 20}, {"repeat", 3}}}, "more than"},
        {"stopped", nlohmann::json::array(), "Unpacking was stopped.", true},
        // Stored as "Sounds/<NUL>.vpt" (the "#" is made a NUL in the file's
        // bytes below), which libzip hands over as "Sounds/ .vpt".
        {"a NUL in a name",
         {{{"name", "Sounds/#.vpt"}, {"data", "x"}}},
         "'Sounds/\\0.vpt', which would lead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::TempDir dir;
        nlohmann::json spec = kUnpackCleanMembers;
        for (const nlohmann::json& m : c.members) spec.push_back(m);
        const fs::path zip = dir.path() / "h.zip";
        ASSERT_TRUE(ZT_Test::makeZip(zip, spec.dump()));
        std::string bytes = ZT_Test::readFile(zip);
        for (size_t at = bytes.find("Sounds/#.vpt"); at != std::string::npos;
             at = bytes.find("Sounds/#.vpt", at + 1))
            bytes[at + 7] = '\0';
        ZT_Test::writeFile(zip, bytes);
        const std::string before = ZT_Test::treeOf(dir.path(), {"h.zip"});
        PackageLimits limits;
        limits.maxTotalBytes = 8u << 20;
        int polls = 0;
        const std::string error = unpackZipForTest(zip, dir.path() / "out", limits,
                                                   [&] { return c.stop && ++polls > 3; });
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(ZT_Test::treeOf(dir.path(), {"h.zip"}), before);
    }
}
