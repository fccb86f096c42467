// The NKS preset converter: meta values read from the block, escapes,
// comments, the checks before anything is written, and the types and
// modes of a preset without a mapping.
#include <gtest/gtest.h>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_PresetConverter.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"

namespace {

using NKS_PresetConverter::PresetInfo;

std::string convertedCommentPC(const std::string& block, bool& ok, NKS_Data& data,
                               PresetInfo info = {"Name", "Vorn", "INST", {"Pulsemire"}}) {
    const ZT_Tags::Description none;
    const std::string text = "/*@Meta\n\n" + block + "\n*/\n#ZT=Pulsemire\n";
    ok = NKS_PresetConverter::convert(&data, info, nullptr, text.data(), text.size(), none);
    return ok ? text : std::string();
}

}  // namespace

TEST(NKSPresetConverter, ReadsQuotedValuesOfTheBlockOnly) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"/*@Meta\nBank:\n'Factory'\n*/", "Bank:", "Factory"},
        {"/*@Meta\nBank: Factory\n*/", "Bank:", ""},    // not quoted
        {"Bank:\n'Before'\n/*@Meta\n*/", "Bank:", ""},  // before the block
        {"/*@meta\nBank:\n'low'\n*/ /*@Meta\nBank:\n'up'\n*/", "Bank:", "low"},
        {"/*@Meta\nDescription:\n'It\\'s \\\\ here'\n*/", "Description:", "It\\'s \\\\ here"},
        {"/*@Meta\nUsage:\n'open", "Usage:", ""},  // no closing quote
    };
    for (const auto& c : cases)
        EXPECT_EQ(NKS_PresetConverter::readMetaValue(c.key, c.text), c.value) << c.text;

    std::string s = "a\\rb\\nc\\'d\\\\e\\tf";
    NKS_PresetConverter::unescapeMetaText(s);
    EXPECT_EQ(s, "a\nb\nc'd\\e\\tf");
}

TEST(NKSPresetConverter, FillsTheSoundInfoOrNothing) {
    NKS_Data data;
    bool ok = false;
    convertedCommentPC("Bank:\n'Factory'\n\nDescription:\n'One\\nTwo'\n\nUsage:\n'Play'", ok, data);
    ASSERT_TRUE(ok);
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"Pulsemire", "Factory"}));
    const MsgPackProperty* comment = data.soundInfo.findProperty(&NKS_Key::SoundInfo::comment);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->stringValue, "One\nTwo\n\nPlay");
    // No mapping, no categories: exactly the fallback type.
    EXPECT_EQ(data.soundInfo.types, (std::vector<std::vector<std::string>>{{"Synth Misc"}}));

    for (const PresetInfo& bad :
         {PresetInfo{"", "Vorn", "INST", {"P"}}, PresetInfo{"N", "Vorn", "inst", {"P"}},
          PresetInfo{"N", "Vorn", "FX", {}}, PresetInfo{"N", "Vorn", "FX", {"", "B"}},
          PresetInfo{"N", "", "FX", {"P"}}}) {
        NKS_Data untouched;
        convertedCommentPC("", ok, untouched, bad);
        EXPECT_FALSE(ok) << bad.name << "/" << bad.deviceType;
        EXPECT_EQ(untouched.pluginStateSize, 0u);
    }
    PresetInfo info;
    EXPECT_FALSE(
        NKS_PresetConverter::convert(nullptr, info, nullptr, "", 0, ZT_Tags::Description()));
}
