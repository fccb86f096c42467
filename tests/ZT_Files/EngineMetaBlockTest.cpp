// A preset the engine saved, read by the file layer: the preset database's
// parser and the meta header rewrite's search for the old block's end both
// stop at the first "*/" of the text. A meta value holding "*/" used to end
// the engine's block there, so the database lost the entries from it on
// and a rewrite kept the old block's tail in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tests/ZentrixFrame/support/PatchEngine.h"

namespace {

TEST(EngineMetaBlock, TheFileLayerReadsEveryValueAndFindsTheBodyBehindTheBlock) {
    ZT_Test::PatchEngine engine;
    ZT_ParaMan* core = engine.engine.core;
    const int32_t sizes[ZT_ParaMan::kMetaTexts] = {};
    core->reserveMetaTexts(sizes);
    std::strcpy(const_cast<char*>(core->getMetaText(ZT_ParaMan::kTextA)), "Ann */ Nym");
    std::strcpy(const_cast<char*>(core->getMetaText(ZT_ParaMan::kTextD)), "A pad.");
    const std::string saved = engine.write();
    const std::string text(saved.c_str());

    ZT_Parser::MetaText meta;
    ZT_Parser::MetaDelegate delegate(meta);
    ZT_Parser::parse(text, delegate);
    EXPECT_EQ(ZT_STD::unescape(meta.author.data(), meta.author.size()), "Ann */ Nym");
    EXPECT_EQ(meta.description, "A pad.");
    EXPECT_EQ(text.compare(presetBodyStart(text), 5, "\n#ZT="), 0);
}

}  // namespace
