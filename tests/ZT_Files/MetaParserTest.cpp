// The meta-data parser: a table of block texts and the callbacks they give,
// the three delegates' differences, and that a parse allocates nothing and
// shares nothing between threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "tests/support/AllocationCount.h"

namespace {

using ZT_Parser::OptionalSpan;
using ZT_Parser::Span;

// Every callback as one line of text.
class MetaParserRecorder : public ZT_Parser::Delegate {
public:
    // The parser asks for these two settings through needsMetaBlock and acceptsSubGroup, so one
    // recorder can play all three kinds of delegate.
    MetaParserRecorder(bool needsBlock, bool acceptsSub)
        : m_needs(needsBlock), m_accepts(acceptsSub) {}
    void setFavouritesCount(int32_t n) override { log += "fav(" + std::to_string(n) + ")\n"; }
    void beginTagGroup(Span key) override { log += "group(" + std::string(key) + ")\n"; }
    // An alternative name is written behind a slash and left out when absent. A value that itself
    // contains a slash therefore looks the same in the log as a value with an alternative.
    void addSubGroup(Span key, Span sub, OptionalSpan alt) override {
        log += "sub(" + std::string(key) + "," + std::string(sub) + alternative(alt) + ")\n";
    }
    void addValue(Span key, Span sub, Span value, OptionalSpan alt, int32_t encoding) override {
        log += "value(" + std::string(key) + "," + std::string(sub) + "," + std::string(value) +
               alternative(alt) + "," + std::to_string(encoding) + ")\n";
    }
    bool endMetaBlock() override {
        // The block's end gets a line of its own, so the table can tell a text that reported its
        // end from one that stopped without doing so.
        log += "end\n";
        return true;
    }
    bool acceptsSubGroup() override { return m_accepts; }
    bool needsMetaBlock() override { return m_needs; }
    void setDisplaysGroups(bool b) override { log += b ? "shown\n" : "hidden\n"; }

    // One line per callback in the order of the calls, so comparing the string checks order and
    // number as well as content.
    std::string log;

private:
    static std::string alternative(OptionalSpan alt) {
        return alt ? "/" + std::string(*alt) : std::string();
    }
    bool m_needs, m_accepts;
};

// How each of the three delegates is set up: the preset scan (needs a block,
// no sub-groups), the tags database (no block needed, no sub-groups) and the
// meta-data reader (needs a block, sub-groups).
enum MetaParserUser { kScan, kTags, kReader };

// Each run gets a new recorder and so an empty log. kScan gives needs and no sub-groups, kTags
// neither, kReader both.
std::string metaParserRun(const std::string& text, MetaParserUser user) {
    MetaParserRecorder r(user != kTags, user == kReader);
    ZT_Parser::parse(text, r);
    return r.log;
}

// One row: the name shown on failure, the text to parse, the delegate's setup and the exact log it
// must give.
struct MetaParserCase {
    const char* what;
    const char* text;
    MetaParserUser user;
    const char* expected;
};

// The rows record what the parser does, including results that may surprise, so a change in any of
// them is a change in behaviour. Mind the two levels of escaping: the source 'a\\' is a, one
// backslash and a quote, which leaves the value open, while 'a\\\\' holds two backslashes, and
// there the quote closes it. For "Features:\n'Poly, Mono'\n" the log is the group, one value for
// each list item, then the end.
const MetaParserCase kMetaParserCases[] = {
    {"a preset without an opening reports nothing to a preset delegate",
     "#ZT=Pulsemire\nBank:\n'x'\n", kScan, ""},
    {"without an opening the tags delegate reads the whole text", "Features:\n'Poly, Mono'\n",
     kTags, "group(Features)\nvalue(Features,,Poly,0)\nvalue(Features,,Mono,0)\nend\n"},
    {"lower-case opening: Mac OS Roman values", "/*@meta\nAuthor:\n'Bob'\n*/\n#ZT=x\n", kScan,
     "group(Author)\nvalue(Author,,Bob,1)\nend\n"},
    {"upper-case opening: UTF-8 values", "/*@Meta\nAuthor:\n'Bob'\n*/\n", kScan,
     "group(Author)\nvalue(Author,,Bob,3)\nend\n"},
    {"nothing behind the opening", "/*@Meta", kScan, "end\n"},
    {"a quote inside a word is no delimiter", "/*@Meta\nAuthor:\n'Rock'n roll'\n*/", kScan,
     "group(Author)\nvalue(Author,,Rock'n roll,3)\nend\n"},
    {"a value over several lines keeps its line ends",
     "/*@Meta\nDescription:\n'line one\nline two'\n*/", kScan,
     "group(Description)\nvalue(Description,,line one\nline two,3)\nend\n"},
    {"free text on the key's line is misread: the line-end quote opens",
     "/*@Meta\nAuthor: 'Bob'\nBank:\n'Fac'\n*/", kScan,
     "group(Author)\nvalue(Author,,\nBank:\n,3)\nend\n"},
    {"an escaped quote at a line end is ordinary", "/*@Meta\nUsage:\n'a\\'\nb'\n*/", kScan,
     "group(Usage)\nvalue(Usage,,a\\'\nb,3)\nend\n"},
    {"two backslashes and a quote close the value", "/*@Meta\nUsage:\n'a\\\\'\n*/", kScan,
     "group(Usage)\nvalue(Usage,,a\\\\,3)\nend\n"},
    {"alternative names in lists", "/*@Meta\nFeatures:\n'Poly, Arp/Arpeggiated'\n*/", kScan,
     "group(Features)\nvalue(Features,,Poly,3)\nvalue(Features,,Arp/Arpeggiated,3)\nend\n"},
    {"categories with sub-groups, delegate without sub-groups",
     "/*@Meta\nCategories:\n'Pads:Warm, Bass:Synth'\n*/", kScan,
     "group(Categories)\nsub(Categories,Pads)\nvalue(Categories,Pads,Warm,3)\n"
     "sub(Categories,Bass)\nvalue(Categories,Bass,Synth,3)\nend\n"},
    {"categories for a delegate that accepts sub-groups",
     "/*@Meta\nCategories:\n'Pads:Warm, Bass, Lead:Mono'\n*/", kReader,
     "group(Categories)\nsub(Categories,Pads)\nvalue(Categories,Pads,Warm,3)\n"
     "sub(Categories,Bass)\nvalue(Categories,Bass,Bass,3)\n"
     "sub(Categories,Lead)\nvalue(Categories,Lead,Mono,3)\nend\n"},
    {"a repeated sub-group header is ignored",
     "Categories:\nPads: Warm,\nPads: Cold,\n'Bass: Sub'\n", kTags,
     "group(Categories)\nsub(Categories,Pads)\nvalue(Categories,Pads,Warm,0)\n"
     "value(Categories,Pads,Cold,0)\nsub(Categories,Bass)\nvalue(Categories,Bass,Sub,0)\nend\n"},
    {"CategoriesHidden hides the group names", "CategoriesHidden:\n'Pads/Flächen: Warm'\n", kTags,
     "hidden\ngroup(Categories)\nsub(Categories,Pads/"
     "Flächen)\nvalue(Categories,Pads,Warm,0)\nend\n"},
    {"the favourites number", "Favourites: 8\nTags:\n'a'\n", kTags,
     "group(Favourites)\nfav(8)\ngroup(Tags)\nvalue(Tags,,a,0)\nend\n"},
    {"a favourites key followed by a quote gives 0", "Favourites:\n'3'\n", kTags,
     "group(Favourites)\nfav(0)\nend\n"},
    {"*/ inside a quoted value ends the block", "/*@Meta\nDescription:\n'a */ b'\n*/", kScan,
     "group(Description)\nend\n"},
    {"*/ ends a definition text without reporting the block's end", "Tags:\n'a, b */ c'\n", kTags,
     "group(Tags)\nvalue(Tags,,a,0)\n"},
    {"// in a list is a comment up to the line end", "/*@Meta\nTags:\na, // b, c\nd,\n*/", kScan,
     "group(Tags)\nvalue(Tags,,a,3)\nvalue(Tags,,d,3)\nend\n"},
    {"// in free text is text", "/*@Meta\nUsage:\n'see http://x'\n*/", kScan,
     "group(Usage)\nvalue(Usage,,see http://x,3)\nend\n"},
    {"*/ inside a line comment does not end", "// a comment */ here\nTags:\n'a'\n", kTags,
     "group(Tags)\nvalue(Tags,,a,0)\nend\n"},
    {"an unquoted last value is lost at the text's end", "Tags:\na, b", kTags,
     "group(Tags)\nvalue(Tags,,a,0)\nend\n"},
    {"an unquoted list runs into the next key line", "Tags:\na, b\nMore:\n'c'\n", kTags,
     "group(Tags)\nvalue(Tags,,a,0)\nvalue(Tags,,b\nMore:\n'c,0)\nend\n"},
    {"one-character key and value", "K:\n'v'\n", kTags, "group(K)\nvalue(K,,v,0)\nend\n"},
    {"a quote in the middle of a line is ordinary in lists", "Tags:\n'it's, ok'\n", kTags,
     "group(Tags)\nvalue(Tags,,it's,0)\nvalue(Tags,,ok,0)\nend\n"},
    {"non-ASCII bytes are not letters at a token's ends", "Tags:\n'Caf\xc3\xa9, \xc3\x96ko'\n",
     kTags, "group(Tags)\nvalue(Tags,,Caf,0)\nvalue(Tags,,ko,0)\nend\n"},
    {"a key's alternative part is dropped", "Mood/Stimmung:\n'x'\n", kTags,
     "group(Mood)\nvalue(Mood,,x,0)\nend\n"},
};

TEST(MetaParser, ReportsTheCallbacksOfEachText) {
    for (const MetaParserCase& c : kMetaParserCases) {
        // EXPECT lets the loop go on after a mismatch, so one run shows every row that changed,
        // each by its description.
        EXPECT_EQ(metaParserRun(c.text, c.user), c.expected) << c.what;
    }
}

// The delegate fills the MetaText it was given, so meta has to outlive d. The text also has a
// Categories group, which must not disturb the four texts around it.
TEST(MetaParser, MetaDelegateKeepsTheFourTexts) {
    ZT_Parser::MetaText meta;
    ZT_Parser::MetaDelegate d(meta);
    ZT_Parser::parse(
        "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'Vorn'\n\nDescription:\n'A \\'dark\\' bass'\n\n"
        "Usage:\n'Mod wheel opens it'\n\nCategories:\n'Bass:Sub Bass'\n\n*/\n#ZT=Pulsemire\n",
        d);
    EXPECT_EQ(meta.bank, "Factory");
    EXPECT_EQ(meta.author, "Vorn");
    // The backslashes stay: an escaped quote doesn't end the value, but neither the parser nor
    // this delegate removes the escape.
    EXPECT_EQ(meta.description, "A \\'dark\\' bass");
    EXPECT_EQ(meta.usage, "Mod wheel opens it");
}

// Counts without allocating: what a scan delegate that only looks at the
// spans does.
class MetaParserCounter : public ZT_Parser::Delegate {
public:
    // Only this callback and addValue raise calls; groups and sub-groups add to bytes alone. The
    // count is thus the number of values plus favourites numbers, which the allocation test relies
    // on.
    void setFavouritesCount(int32_t) override { ++calls; }
    void beginTagGroup(Span key) override { bytes += key.size(); }
    void addSubGroup(Span, Span sub, OptionalSpan) override { bytes += sub.size(); }
    void addValue(Span, Span, Span value, OptionalSpan alt, int32_t) override {
        // Reading the sizes touches the spans without copying them. Building a std::string here,
        // as the recorder does, could allocate and spoil the count.
        bytes += value.size() + (alt ? alt->size() : 0);
        ++calls;
    }
    bool endMetaBlock() override { return true; }
    bool acceptsSubGroup() override { return true; }
    bool needsMetaBlock() override { return true; }
    void setDisplaysGroups(bool) override {}
    size_t bytes = 0, calls = 0;
};

// Ten values: one each for Bank, Author, Description and Usage, two each for Categories, Features
// and Character. The comma in Description and the colon in Usage belong to free text and split
// nothing. Adding a value here changes the total expected in ParsingAllocatesNothing.
const char kMetaParserBlock[] =
    "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'Vorn'\n\nDescription:\n'Two detuned saws, "
    "the filter opens with the mod wheel.\\nPlay low.'\n\nUsage:\n'Mod wheel: brightness'\n\n"
    "Categories:\n'Bass:Synth Bass, Bass:Sub Bass'\n\nFeatures:\n'Mono, Arpeggiated/Arp'\n\n"
    "Character:\n'Dark, Hard'\n\n*/\n#ZT=Pulsemire\n#cm=main\n";

TEST(MetaParser, ParsingAllocatesNothing) {
    MetaParserCounter counter;
    {
        // The counter delegate is made before counting starts and the checks on it follow after
        // the scope, so that only the parsing falls between. The block is passed as a char array,
        // with no std::string built on the way.
        ZT_Test::AllocationCount count;
        for (int i = 0; i < 100; ++i) ZT_Parser::parse(kMetaParserBlock, counter);
        EXPECT_EQ(count.news(), 0);
    }
    // Shows that the parser really went through the text: a parse that returned at once would
    // allocate nothing either. It is 100 runs of the ten values in the block.
    EXPECT_EQ(counter.calls, 100u * 10u);
}

TEST(MetaParser, ThreadsParseAtTheSameTimeWithTheSameResult) {
    // Computed on one thread before the others start, as the result to compare with.
    const std::string expected = metaParserRun(kMetaParserBlock, kReader);
    // The vector has its full size before any thread starts and is not resized later, so the
    // references stay valid. Each thread writes only its own element and needs no lock.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // The index is captured by value, because the loop changes t while the thread may still be
        // starting.
        threads.emplace_back([&results, t] {
            for (int i = 0; i < 200; ++i) results[t] = metaParserRun(kMetaParserBlock, kReader);
        });
    }
    // Joining has to come before the results are read, and before the vector is destroyed: the
    // destructor of a thread that is still joinable ends the program.
    for (std::thread& t : threads) t.join();
    for (const std::string& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
