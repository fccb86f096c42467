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

ZT_FUZZ_TARGET(tag_definitions) {
    const ZT_Sqlite::Database& connection = ZT_Fuzz::tagsConnection(
        [](const ZT_Sqlite::Database& c) { ZT_Tags::createDatabase(c, "Pulsemire_Presets"); });
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The fresh database the set-up creates is the committed state every
    // input starts from (creating it again per input doubled the cost).
    ZT_Fuzz::buildAndDescribe(connection, [&](const ZT_Sqlite::Database& c) {
        ZT_Tags::DatabaseCreationDelegate delegate(c);
        ZT_Parser::parse(text, delegate);
    });
    return 0;
}
