/*
 * Checks how preset names lose their extension, how file paths are put together, how forbidden
 * characters are found or replaced, and how a free name is found in a folder. The searches run
 * against a folder on disk, where a name counts as taken once a file has been written under it.
 * Within a test the order of writes and searches therefore matters, as each expected number
 * depends on the files written before it.
 */
#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_FileNames.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <utf8.h>

#include <string>

namespace fs = boost::filesystem;
using ZT_STD::nextNumberedName;

TEST(FileNames, StripExtension) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Matching is case-sensitive and needs the dot, and only the last extension goes: "a.fxp.vpt"
    // keeps ".fxp".
    const Case cases[] = {
        {"Bass.vpt", "Bass"},     {"Pad.nksfx", "Pad"},     {"Pad.nksf", "Pad"},
        {"Lead.VPT", "Lead.VPT"}, {"Lead.txt", "Lead.txt"}, {".vpt", ""},
        {"vpt", "vpt"},           {"a.fxp.vpt", "a.fxp"},   {"Bassvpt", "Bassvpt"}};
    for (const Case& c : cases) {
        std::string name = c.name;
        ZT_STD::stripExtension(name, ZT_STD::kPresetExtensions);
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(FileNames, MakeFilePathAndValidity) {
    EXPECT_EQ(ZT_STD::makeFilePath("/p", "Init", "vpt"), fs::path("/p/Init.vpt"));
    // An extension given with its dot must not end up with two.
    EXPECT_EQ(ZT_STD::makeFilePath("/p", "Init", ".vpt"), fs::path("/p/Init.vpt"));

    EXPECT_FALSE(ZT_STD::isValidFileName("A=B"));
    EXPECT_FALSE(ZT_STD::isValidFileName("50%"));
    EXPECT_TRUE(ZT_STD::isValidFileName("Bass (soft)"));
    EXPECT_TRUE(ZT_STD::isValidFileName(""));
    EXPECT_EQ(ZT_STD::makeValidFileName("a/b:c"), "a b c");
    // Each of the 11 forbidden characters becomes one space, so the length stays the same.
    EXPECT_EQ(ZT_STD::makeValidFileName("\"%*/:<=>?\\|"), std::string(11, ' '));
}

namespace {

class NumberedNames : public testing::Test {
protected:
    fs::path take(const std::string& name) const { return dir.write(name, ""); }
    // The search creates no file, so asking twice gives the same name unless take() is called in
    // between.
    std::string next(const std::string& name, size_t maxLength, const std::string& ext) const {
        fs::path out;
        nextNumberedName(out, dir.path(), name, maxLength, ext);
        EXPECT_EQ(out.parent_path(), dir.path());
        return out.filename().string();
    }
    ZT_Test::TempDir dir;
};

}  // namespace

TEST_F(NumberedNames, FirstFreeNumber) {
    EXPECT_EQ(next("Init", 255, ".vpt"), "Init 2.vpt");
    EXPECT_EQ(next("Init 5", 255, ".vpt"), "Init 5.vpt");  // tried as it is first
    take("Init 5.vpt");
    take("Init 6.vpt");
    EXPECT_EQ(next("Init 5", 255, ".vpt"), "Init 7.vpt");
    take("Take 007");
    take("Take 008");
    // The width of the number is kept: 007 and 008 are taken, so 009 follows.
    EXPECT_EQ(next("Take 007", 255, ""), "Take 009");
    // The trailing space already separates the number, so no second one is added.
    EXPECT_EQ(next("Take ", 255, ""), "Take 2");
    // Digits that don't end the name are part of the text.
    EXPECT_EQ(next("Mix 4b", 255, ""), "Mix 4b 2");
}

TEST_F(NumberedNames, CandidatesStayBelowTheLengthLimit) {
    // The limit is exclusive and counts number and extension: 8 + 1 = 9 bytes here, 6 + 1 + 4 = 11
    // below.
    EXPECT_EQ(next("Very Long Name", 10, ""), "Very Lon2");
    EXPECT_EQ(next("Very Long Name", 12, ".vpt"), "Very L2.vpt");
    // Cutting never leaves half of a character behind.
    const std::string cut = next("B\xC3\xA4sse", 4, "");  // "Bässe": the cut ends inside "ä"
    EXPECT_TRUE(utf8::is_valid(cut.begin(), cut.end())) << cut;
    EXPECT_EQ(cut, "B2");
}

// A limit no longer than number plus extension leaves no room for a base;
// the search used to cut an empty base for ever.
TEST_F(NumberedNames, LimitWithoutRoomForTheBaseStillEnds) {
    // Number and extension alone take 5 bytes, so the base is dropped and the limit exceeded.
    EXPECT_EQ(next("Init", 4, ".vpt"), "2.vpt");
    EXPECT_EQ(next("Init", 0, ".vpt"), "2.vpt");
    take("2.vpt");
    EXPECT_EQ(next("Init", 3, ".vpt"), "3.vpt");
}

TEST_F(NumberedNames, NumberTooLargeForItsFieldIsLoggedAndKeptAsText) {
    ZT_Test::LogCapture log;
    // The digits stay in the base and the counter 2 is appended directly, without a space.
    EXPECT_EQ(next("Take 99999999999", 255, ""), "Take 999999999992");
    EXPECT_EQ(log.text(),
              "Can't convert countStr for string 'Take ':Numerical result out of range\n");
}

TEST(UniquePath, FreeNameIsReturnedWithoutCallingTheMaker) {
    ZT_Test::TempDir dir;
    int calls = 0;
    const auto maker = [&calls](int n) {
        ++calls;
        return "Copy " + std::to_string(n);
    };
    EXPECT_EQ(ZT_STD::uniquePath(dir.path(), "Bass", maker, 2), dir.path() / "Bass");
    EXPECT_EQ(calls, 0);

    dir.write("Bass", "");
    dir.write("Copy 2", "");
    EXPECT_EQ(ZT_STD::uniquePath(dir.path(), "Bass", maker, 2), dir.path() / "Copy 3");
    // The maker is called with 2 (taken), then 3 (free).
    EXPECT_EQ(calls, 2);
}

TEST(UniquePath, FailuresAreLoggedAndGiveNothing) {
    ZT_Test::TempDir dir;
    ZT_Test::LogCapture log;
    dir.write("Bass", "");
    // every numbered name is taken too
    EXPECT_FALSE(ZT_STD::uniquePath(
        dir.path(), "Bass", [](int) { return "Bass"; }, 2));
    EXPECT_NE(log.text().find("ERROR[ZT_STD::uniquePath(" + dir.path().string() +
                              ",Bass)]: too many files '" + (dir.path() / "Bass").string() + "'"),
              std::string::npos)
        << log.text();
    // no name maker at all
    EXPECT_FALSE(ZT_STD::uniquePath(dir.path(), "Bass", nullptr, 2));
    const std::string text = log.text();
    // One line per failure, as the capture still holds the first message.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}
