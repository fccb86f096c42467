// Tag definition files (".tags"): the text parsed into a fresh tags
// database as the preset database's set-up builds one (the definition
// language of the meta-data parser, through the database-creation
// delegate), then the tag description loaded from it and its promises
// checked (fuzz/ZT_FuzzTags.h).
//
// dictionary: meta.dict
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_TagsDatabase.h"
#include "fuzz/ZT_FuzzTags.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <string_view>

namespace fuzz_tag_definitions {

// Bounded work: each value costs the database two prepared statements
// (about 0.1 ms under the sanitizers), so a text of more than kMaxValues
// values is only parsed, not built. The product's own definition comes as
// one seed per group (fuzz/make_seeds.py), each well below the bound.
constexpr int kMaxValues = 64;

class ValueCount final : public ZT_Parser::Delegate {
public:
    void setFavouritesCount(int32_t) override {}
    void beginTagGroup(ZT_Parser::Span) override {}
    void addSubGroup(ZT_Parser::Span, ZT_Parser::Span, ZT_Parser::OptionalSpan) override {
        ++values;
    }
    void addValue(ZT_Parser::Span, ZT_Parser::Span, ZT_Parser::Span, ZT_Parser::OptionalSpan,
                  int32_t) override {
        ++values;
    }
    bool endMetaBlock() override { return true; }
    bool acceptsSubGroup() override { return false; }
    bool needsMetaBlock() override { return false; }
    void setDisplaysGroups(bool) override {}
    int values = 0;
};

}  // namespace fuzz_tag_definitions

ZT_FUZZ_TARGET(tag_definitions) {
    const ZT_Sqlite::Database& connection = ZT_Fuzz::tagsConnection(
        [](const ZT_Sqlite::Database& c) { ZT_Tags::createDatabase(c, "Pulsemire_Presets"); });
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz_tag_definitions::ValueCount count;
    ZT_Parser::parse(text, count);
    if (count.values > fuzz_tag_definitions::kMaxValues) return 0;
    // The fresh database the set-up creates is the committed state every
    // input starts from (creating it again per input doubled the cost).
    ZT_Fuzz::buildAndDescribe(connection, [&](const ZT_Sqlite::Database& c) {
        ZT_Tags::DatabaseCreationDelegate delegate(c);
        ZT_Parser::parse(text, delegate);
    });
    return 0;
}
