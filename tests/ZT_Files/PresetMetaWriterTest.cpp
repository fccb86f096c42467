// The meta header writer: what the block reads, that every reader of the
// block gets the values back (the parser, the engine's patch reader, the
// database's unescaping), that the patch text behind the block is kept byte
// for byte, and that a rewrite which fails leaves the preset untouched.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Patch/ZT_PatchMeta.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

// A description with a group with sub-groups, a plain group, and names that
// hold what no definition file could give them.
struct MetaWriterTags {
    ZT_Tags::Description d;
    MetaWriterTags() {
        auto group = [&](int64_t id, const char* name, std::optional<int64_t> parent,
                         std::vector<std::pair<int64_t, const char*>> tags) {
            auto g = std::make_unique<ZT_Tags::TagGroup>();
            g->tagGroupID = id;
            g->name = g->displayName = name;
            g->parentID = parent;
            for (const auto& [tagID, tagName] : tags) {
                g->tags.push_back({tagID, tagName, {}});
                g->minTagID = std::min(g->minTagID, tagID);
                g->maxTagID = std::max(g->maxTagID, tagID);
            }
            d.groups.push_back(std::move(g));
        };
        group(0, "Favourites", std::nullopt, {{0, "Junk"}, {1, "Favourite 1"}});
        group(1, "Categories", std::nullopt, {});
        group(2, "Bass", 1, {{20000, "Bass"}, {20001, "Sub Bass"}});
        group(3, "Lead", 1, {{30000, "Lead"}, {30001, "Sync Lead"}});
        group(4, "Features", std::nullopt, {{40000, "Mono"}, {40001, "Poly"}});
        group(5, "Odd*/Group", std::nullopt, {{50000, "it's */ odd"}});
    }
};

const char kMetaWriterBody[] =
    "#ZT=Pulsemire\n#Vers=12001\n/* a comment */\n#cm=main\nCcOp=100.00\n";

ZT_Presets::MetaData metaWriterRecord() {
    ZT_Presets::MetaData m;
    m.bank = "Factory";
    m.author = "Vorn";
    m.description = "Two saws, a 'quote', a \"double\",\ta tab, back\\slash\\ and */ twice */";
    m.usage = "Line one\nline two";
    m.tagsByGroup = {{2, {20001}}, {3, {30000, 30001}}, {4, {40000}}, {5, {50000}}};
    return m;
}

// Everything the parser reports for a text, as key=value lines.
class MetaWriterReader : public ZT_Parser::Delegate {
public:
    void setFavouritesCount(int32_t) override {}
    void beginTagGroup(ZT_Parser::Span) override {}
    void addSubGroup(ZT_Parser::Span, ZT_Parser::Span, ZT_Parser::OptionalSpan) override {}
    void addValue(ZT_Parser::Span key, ZT_Parser::Span sub, ZT_Parser::Span value,
                  ZT_Parser::OptionalSpan, int32_t) override {
        values.push_back(std::string(key) + "=" + (sub.empty() ? "" : std::string(sub) + ":") +
                         std::string(value));
    }
    bool endMetaBlock() override {
        ++ends;
        return true;
    }
    bool acceptsSubGroup() override { return false; }
    bool needsMetaBlock() override { return true; }
    void setDisplaysGroups(bool) override {}
    std::vector<std::string> values;
    int ends = 0;
};

// The framework's text fields end lines with a carriage return.
std::string metaWriterCarriageReturns(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = '\r';
    }
    return text;
}

TEST(PresetMetaWriter, TheBlockReadsAsWrittenAndEveryReaderGetsTheValuesBack) {
    MetaWriterTags tags;
    const ZT_Presets::MetaData meta = metaWriterRecord();
    const std::string block = presetMetaBlock(meta, tags.d);
    EXPECT_EQ(block,
              "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'Vorn'\n\nDescription:\n'Two saws, a "
              "\\'quote\\', a \\\"double\\\",\\ta tab, back\\\\slash\\\\ and *\\/ twice *\\/'\n\n"
              "Usage:\n'Line one\\nline two'\n\nCategories:\n'Bass:Sub Bass, Lead:Lead, Lead:Sync "
              "Lead'\n\nFeatures:\n'Mono'\n\nOdd*\\/Group:\n'it's *\\/ odd'\n\n*/\n");

    const std::string text = block + kMetaWriterBody;
    // The parser: one block, ended once by the writer's own "*/".
    MetaWriterReader reader;
    ZT_Parser::parse(text, reader);
    EXPECT_EQ(reader.ends, 1);
    ASSERT_EQ(reader.values.size(), 9u);
    EXPECT_EQ(reader.values[2], "Description=" + escapeMetaValue(meta.description));
    EXPECT_EQ(reader.values[4], "Categories=Bass:Sub Bass");
    EXPECT_EQ(reader.values[7], "Features=Mono");
    // The preset database's unescaping and the engine's patch reader give
    // the texts back (line ends as carriage returns, as in all text fields).
    const std::string described = reader.values[2].substr(12);
    EXPECT_EQ(ZT_STD::unescape(described.data(), described.size()),
              metaWriterCarriageReturns(meta.description));
    const ZT_PatchMeta::Block found = ZT_PatchMeta::find(text);
    for (const auto& [key, expected] : {std::pair{ZT_PatchMeta::kDescription, meta.description},
                                        {ZT_PatchMeta::kUsage, meta.usage},
                                        {ZT_PatchMeta::kBank, meta.bank}}) {
        const ZT_PatchMeta::Entry& e = found.entries[key];
        ASSERT_TRUE(e.found) << key;
        std::string value = text.substr(e.start, e.length);
        value.resize(ZT_PatchMeta::unescapeInPlace(value.data(), value.size()));
        EXPECT_EQ(value, metaWriterCarriageReturns(expected)) << key;
    }
    // Its patch lines start behind the writer's "*/", not behind one of a value.
    EXPECT_EQ(text.substr(found.linesStart), "\n" + std::string(kMetaWriterBody));
}

TEST(PresetMetaWriter, AnEmptyRecordGivesAnEmptyBlockAndUnknownIdsAreLeftOut) {
    MetaWriterTags tags;
    EXPECT_EQ(presetMetaBlock(ZT_Presets::MetaData(), tags.d), "/*@Meta\n\n*/\n");
    ZT_Presets::MetaData unknown;
    unknown.tagsByGroup = {{2, {29999}}, {4, {40001, 49999}}};
    EXPECT_EQ(presetMetaBlock(unknown, tags.d), "/*@Meta\n\nFeatures:\n'Poly'\n\n*/\n");
}

struct MetaWriterBodyCase {
    const char* what;
    std::string before;
    std::string body;  // what must follow the new block
};

TEST(PresetMetaWriter, ThePatchTextBehindTheBlockIsKeptByteForByte) {
    const std::string zeros("\0\0", 2);  // the engine's state ends in zero bytes
    const MetaWriterBodyCase cases[] = {
        {"an old block is replaced",
         "/*@Meta\n\nAuthor:\n'Old'\n\n*/\n" + std::string(kMetaWriterBody) + zeros,
         kMetaWriterBody + zeros},
        {"a lower-case old block too", "/*@meta\nBank:\n'x'\n*/\r\n#ZT=P\n", "\n#ZT=P\n"},
        {"a preset without a block keeps its whole text, comments with */ included",
         kMetaWriterBody, kMetaWriterBody},
        {"only a line end behind */ goes with the block", "/*@Meta\n*/#ZT=P\n", "#ZT=P\n"},
        {"an unclosed block is kept as body", "/*@Meta\nAuthor:\n'x'\n", "/*@Meta\nAuthor:\n'x'\n"},
        {"the old block's end at the file's end", "/*@Meta\n*/", ""},
    };
    MetaWriterTags tags;
    const ZT_Presets::MetaData meta = metaWriterRecord();
    for (const MetaWriterBodyCase& c : cases) {
        ZT_Test::TempDir dir;
        const fs::path preset = dir.write("Preset.vpt", c.before);
        ASSERT_TRUE(writePresetMetaData(preset.string(), meta, tags.d)) << c.what;
        EXPECT_EQ(ZT_Test::readFile(preset), presetMetaBlock(meta, tags.d) + c.body) << c.what;
        // Nothing but the preset: no backup, no temporary file.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"Preset.vpt"}) << c.what;
    }
}

// Writes beyond `bytes` fail with EFBIG for the object's lifetime (the
// signal that would stop the process is ignored meanwhile): a disk that
// fills up halfway through a write.
class MetaWriterFileSizeLimit {
public:
    explicit MetaWriterFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~MetaWriterFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(PresetMetaWriter, AWriteThatFailsLeavesThePresetAsItWas) {
    ZT_Test::LogCapture log;
    MetaWriterTags tags;
    const ZT_Presets::MetaData meta = metaWriterRecord();
    ZT_Test::TempDir dir;
    const std::string original =
        "/*@Meta\n\nAuthor:\n'Old'\n\n*/\n" + std::string(200, 'x') + "\n" + kMetaWriterBody;
    const fs::path preset = dir.write("Preset.vpt", original);
    {
        // Half of the new content fits; the rest does not.
        MetaWriterFileSizeLimit limit(rlim_t(original.size() / 2));
        EXPECT_FALSE(writePresetMetaData(preset.string(), meta, tags.d));
    }
    EXPECT_EQ(ZT_Test::readFile(preset), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_NE(log.text().find("Error: failed to rewrite preset data: "), std::string::npos);

    EXPECT_FALSE(writePresetMetaData((dir.path() / "missing.vpt").string(), meta, tags.d));
    EXPECT_FALSE(fs::exists(dir.path() / "missing.vpt"));

    // A folder the writer may not write to (the superuser may write anyway).
    if (geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0555);
        EXPECT_FALSE(writePresetMetaData(preset.string(), meta, tags.d));
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(ZT_Test::readFile(preset), original);
    }
}

}  // namespace
