// NKS mapping files (".nksmap"): the file read into the NKS tables of a
// tags database built from the product's own tag definition, as the preset
// database's set-up does, then the NKS part of the tag description (kind,
// version, the NKS mapping) loaded again from it (fuzz/ZT_FuzzTags.h).
//
// dictionary: nksmap.dict
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_NKSMapFile.h"
#include "ZT_Files/Presets/ZT_TagsDatabase.h"
#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTags.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <algorithm>
#include <string>

namespace fuzz_nksmap {

// Bounded work: each line costs the database a few statements, so files of
// more than kMaxLines lines are left out; the product's mapping comes as
// seeds of 24 lines (fuzz/make_seeds.py).
constexpr long kMaxLines = 48;

}  // namespace fuzz_nksmap

ZT_FUZZ_TARGET(nksmap) {
    const long lines =
        std::count_if(data, data + size, [](uint8_t c) { return c == '\n' || c == '\r'; });
    if (lines > fuzz_nksmap::kMaxLines) return 0;
    const ZT_Sqlite::Database& connection =
        ZT_Fuzz::tagsConnection([](const ZT_Sqlite::Database& c) {
            ZT_Tags::createDatabase(c, "Pulsemire_Presets");
            ZT_Tags::DatabaseCreationDelegate delegate(c);
            ZT_Parser::parse(ZT_Fuzz::productTagDefinition(), delegate);
        });
    const std::string path = ZT_Fuzz::writeInput("Pulsemire.nksmap", data, size);
    ZT_Fuzz::buildAndReloadNKS(
        connection, [&](const ZT_Sqlite::Database& c) { ZT_Tags::parseNKSMap(path, c); });
    return 0;
}
