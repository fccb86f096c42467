/*
 * Checks where the entries of an archive go on disk, and how the receipt of an installation is
 * written and read back. buildFolderMap lists a destination for each sub-folder and sub-product,
 * findFolderMapRow picks the row that fits an entry, and relativeDestinationPath gives the entry's
 * place below that row's destination, or nothing. The receipt tests work in a temporary home: one
 * compares the file with Python's output for the same data, the other reads partial and broken
 * files.
 */
#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_DirArchiveReader.h"
#include "ZT_Files/Archive/ZT_FolderMap.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <nlohmann/json.hpp>

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {
const std::string kMaker = "Vorn";
const std::string kProduct = "Pulsemire";

// Sets only what the path cases vary. Their results are relative to the destination, so "/dest"
// does not show up in them.
FolderMapRow row(const std::string& subFolder, int mode, const std::string& subProduct = "S") {
    return {subFolder, ZT_FolderDomain::Local, ZT_FolderType::Modules, mode, "/dest", subProduct};
}
}  // namespace

TEST(FolderMap, SevenRowsPerSubProductFoundInOrder) {
    ZT_Test::LogCapture log;
    const fs::path home = log.home().home();
    const FolderMap map = buildFolderMap(kMaker, kProduct, {"S", "T"});
    // Seven sub-folders times two sub-products. The rows go by sub-folder first, with S before T
    // in each, and this order decides which row is found when several fit.
    ASSERT_EQ(map.size(), 14u);
    std::string rows;
    for (const FolderMapRow& r : map)
        rows += r.subFolder + " " + r.subProduct + " " +
                fs::path(r.destination).lexically_relative(home).string() + "\n";
    EXPECT_EQ(rows,
              "Presets S .local/share/Audio/Presets/Vorn/S\n"
              "Presets T .local/share/Audio/Presets/Vorn/T\n"
              "NKS Presets S local-domain/Vorn/Pulsemire/NKS/S\n"
              "NKS Presets T local-domain/Vorn/Pulsemire/NKS/T\n"
              "NKS Previews S local-domain/Vorn/Pulsemire/NKS/S\n"
              "NKS Previews T local-domain/Vorn/Pulsemire/NKS/T\n"
              "Documentation S local-domain/doc/Vorn/Pulsemire\n"
              "Documentation T local-domain/doc/Vorn/Pulsemire\n"
              "Modules S local-domain/Vorn/Pulsemire/Modules\n"
              "Modules T local-domain/Vorn/Pulsemire/Modules\n"
              "Wavetables S local-domain/Vorn/Pulsemire/Wavetables\n"
              "Wavetables T local-domain/Vorn/Pulsemire/Wavetables\n"
              "Tunefiles S local-domain/Vorn/Tunefiles\n"
              "Tunefiles T local-domain/Vorn/Tunefiles\n");
    EXPECT_FALSE(fs::exists(home / "local-domain"));  // nothing is created

    EXPECT_EQ(findFolderMapRow(map, "Presets", "T")->subProduct, "T");
    // Documentation rows do not depend on the sub-product, so a second path part that names none
    // still finds a row. S and T share one destination there, and the first row is returned.
    EXPECT_EQ(findFolderMapRow(map, "Documentation", "Manual.pdf")->subProduct, "S");
    EXPECT_EQ(findFolderMapRow(map, "Presets", "s"), nullptr);  // case matters here
    EXPECT_EQ(findFolderMapRow(map, "Other", "S"), nullptr);
    EXPECT_TRUE(buildFolderMap(kMaker, kProduct, {}).empty());
    EXPECT_EQ(log.text(), "");

    // A sub-product named to climb out of the folders finds no presets or
    // NKS folder; the rows that do not use its name stay.
    const FolderMap hostile = buildFolderMap(kMaker, kProduct, {"../../x"});
    // Seven rows less the three whose destination contains the sub-product: Presets, NKS Presets
    // and NKS Previews.
    EXPECT_EQ(hostile.size(), 4u);
    for (const FolderMapRow& r : hostile)
        EXPECT_EQ(r.destination.find(".."), std::string::npos) << r.destination;
    EXPECT_EQ(findFolderMapRow(hostile, "Presets", "../../x"), nullptr);
    EXPECT_NE(log.text().find("FolderMap: Can't find mapping for sub-dir Presets."),
              std::string::npos);
}

// An empty result means the destination itself, while nullopt means that the entry has no place
// there. Rows of mode 0 and 1 drop just the sub-folder from the path; those of mode 2 and 3 drop
// the sub-product as well, which the Presets cases match without regard to case, unlike
// findFolderMapRow. Mode 3 then adds .previews, so NKS Previews/S/Bass/Deep.ogg gives
// Bass/.previews/Deep.ogg.
TEST(FolderMap, RelativeDestinationPaths) {
    const std::vector<std::string> sub = {"S"};
    const struct {
        FolderMapRow row;
        const char* entry;
        // Needed because the name alone does not tell: a folder gets .previews after its name, a
        // file gets it before.
        bool isFolder;
        std::optional<std::string> relative;
    } cases[] = {
        {row("Presets", 2), "Presets/S/Bass/Deep.vpt", false, "Bass/Deep.vpt"},
        {row("Presets", 2), "Presets/s/Bass/Deep.vpt", false, "Bass/Deep.vpt"},  // case ignored
        {row("Presets", 2), "Presets/S", true, ""},  // the sub-product folder itself
        {row("Presets", 2), "Presets", true, std::nullopt},
        {row("Presets", 2), "Presets/Other/A.vpt", false, std::nullopt},
        {row("NKS Previews", 3), "NKS Previews/S/Bass/Deep.ogg", false, "Bass/.previews/Deep.ogg"},
        {row("NKS Previews", 3), "NKS Previews/S/Pad.ogg", false, ".previews/Pad.ogg"},
        {row("NKS Previews", 3), "NKS Previews/S/Bass", true, "Bass/.previews"},
        {row("NKS Previews", 3), "NKS Previews/S", true, ".previews"},
        // Files with another extension are previews too, not folders.
        {row("NKS Previews", 3), "NKS Previews/S/Bass/Deep.OGG", false, "Bass/.previews/Deep.OGG"},
        {row("Tunefiles", 0), "Tunefiles/Just.tun", false, "Just.tun"},
        {row("Modules", 1), "Modules/Osc/table.bin", false, "Osc/table.bin"},
        {row("Modules", 1), "Modules", true, ""},
        // Paths that would lead outside the destination.
        {row("Modules", 1), "Modules/../../x", false, std::nullopt},
        {row("Presets", 2), "Presets/S/../../../x", false, std::nullopt},
        {row("Modules", 1), "/Modules/x", false, std::nullopt},
    };
    ZT_Test::LogCapture log;
    for (const auto& c : cases) {
        const std::optional<fs::path> got =
            relativeDestinationPath(c.row, c.entry, sub, c.isFolder);
        EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, c.relative)
            << c.entry;
    }
    // One log collects the messages of the whole loop, so they are searched for, not compared as a
    // whole.
    const std::string text = log.text();
    EXPECT_NE(text.find("ERROR[map]: no subproduct for path Presets/Other/A.vpt"),
              std::string::npos);
    EXPECT_NE(text.find("ERROR[map]: unsafe path Modules/../../x"), std::string::npos);
}

// The receipt as python3's json.dumps(indent=4, sort_keys=True,
// ensure_ascii=False) writes the same data, byte for byte.
TEST(Receipts, WrittenAsPythonWritesThem) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    // Quotes, a backslash, a control character, non-ASCII text and a "/"
    // in the title; a version above the signed 32-bit range; a negative
    // revision.
    const std::string title = "Pads \"Vol\\2\"\x01 \xC3\xA4\xE2\x9C\x93 / Extra";
    nlohmann::json config = {{"type", "vorn-soundset"},
                             {"sub_product", "S"},
                             {"title", title},
                             {"min_product_version", "40000.1.2"},
                             {"revision", -5}};
    dir.write("pkg/config.json", config.dump());
    DIR::Reader reader;
    ASSERT_TRUE(reader.load(dir.path() / "pkg"));
    // The receipt takes its sub_product from the argument "Lab", not from the config's "S". Title,
    // revision and version come from the config.
    writeReceipt(kMaker, kProduct, "Lab", reader, 1700000000, 1700000042);

    const std::optional<fs::path> path = receiptPath(kMaker, kProduct, title);
    ASSERT_TRUE(path);
    // The "/" of the title does not make a folder of the receipt's name.
    EXPECT_EQ(path->parent_path().filename(), "Receipts");
    EXPECT_EQ(path->filename().string(), "Pads \"Vol\\2\"\x01 \xC3\xA4\xE2\x9C\x93 _ Extra.json");
    const std::string written = ZT_Test::readFile(*path);

    // The version is packed as major * 65536 + minor * 256 + patch. 40000.1.2 gives 2621440258,
    // which wraps in signed 32 bits to 2621440258 - 4294967296 = -1673527038.
    const nlohmann::json data = {{"LastInstallDateFinished", 1700000042},
                                 {"LastInstallDateStarted", 1700000000},
                                 {"main_product", kProduct},
                                 {"manufacturer", kMaker},
                                 {"min_product_version", -1673527038},
                                 {"revision", -5},
                                 {"sub_product", "Lab"},
                                 {"title", title}};
    // The script writes encoded bytes to the binary buffer, so no text conversion alters them.
    // dumps adds no final newline, so the receipt must end without one too.
    std::string expected;
    ASSERT_EQ(ZT_Test::runCapturing(
                  {ZT_Test::findProgram("python3"), "-c",
                   "import json, sys; d = json.loads(sys.argv[1]); sys.stdout.buffer.write("
                   "json.dumps(d, indent=4, sort_keys=True, ensure_ascii=False).encode())",
                   data.dump()},
                  expected),
              0)
        << expected;
    EXPECT_EQ(written, expected);
    EXPECT_EQ(readReceiptTimes(kMaker, kProduct, title),
              (std::pair<std::int64_t, std::int64_t>{1700000000, 1700000042}));
}

// Without a start date both times are 0, even if a finish is there. Without a finish the start is
// used for both, so a lone 100 gives 100 and 100. Text that does not parse, and a date that is a
// string or too large, throw instead of counting as 0.
TEST(Receipts, ReadingTakesWhatIsThereAndThrowsOnWhatIsBroken) {
    const struct {
        const char* why;
        const char* text;  // null: no receipt file
        std::pair<std::int64_t, std::int64_t> times;
        const char* thrown;  // part of the exception's text, or null
    } cases[] = {
        {"no receipt", nullptr, {0, 0}, nullptr},
        {"not an object", "[]", {0, 0}, nullptr},
        {"no start date", R"({"LastInstallDateFinished": 5, "title": "x"})", {0, 0}, nullptr},
        {"start only: a window of one second",
         R"({"LastInstallDateStarted": 100})",
         {100, 100},
         nullptr},
        {"both",
         R"({"LastInstallDateStarted": 100, "LastInstallDateFinished": 200})",
         {100, 200},
         nullptr},
        {"a float truncated, a boolean as 1",
         R"({"LastInstallDateStarted": 100.9, "LastInstallDateFinished": true})",
         {100, 1},
         nullptr},
        {"empty", "", {0, 0}, "parse error"},
        {"an opening brace only", "{", {0, 0}, "parse error"},
        {"a date as text",
         R"({"LastInstallDateStarted": "100"})",
         {0, 0},
         "type must be number, but is string"},
        {"a date beyond 64 bits", R"({"LastInstallDateStarted": 1e300})", {0, 0}, "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new home for each case, so that no case finds the receipt of the one before.
        ZT_Test::ScopedHome home;
        const std::optional<fs::path> path = receiptPath(kMaker, kProduct, "Pads");
        ASSERT_TRUE(path);
        // A null text leaves the file out, whereas an empty text makes an empty file, which has to
        // throw. The temporary stream closes at the end of this statement, so the text is written
        // before it is read. It makes no folders, so the one for receipts must exist once
        // receiptPath has returned.
        if (c.text) std::ofstream(path->string(), std::ios::binary) << c.text;
        if (c.thrown) {
            try {
                readReceiptTimes(kMaker, kProduct, "Pads");
                // Without this, a case that should throw but does not would pass unnoticed.
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.thrown), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(readReceiptTimes(kMaker, kProduct, "Pads"), c.times);
        }
    }
}
