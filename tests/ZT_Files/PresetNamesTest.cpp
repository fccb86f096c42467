// Module names to list names, preset file names to format codes, and the
// names of the favourite marks.
#include <gtest/gtest.h>

#include <string>

#include "ZT_Files/Presets/ZT_ModuleNames.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"

namespace {

TEST(PresetNames, ModuleNamesLoseNumbersAndTheirAlternatives) {
    const std::pair<const char*, const char*> longNames[] = {
        {"LFO 2", "LFO"},
        {"Amp Envelope 1", "Envelope"},
        {"Mod Envelope", "Envelope"},
        {"amp envelope 1", "amp envelope"},  // the words are case-sensitive
        {"Osc 3/Oscillator 3", "Osc"},       // the part before "/"
        {"12 3", "12 3"},                    // nothing would be left: unchanged
        {"Filt\xC3\xA9 2", "Filt\xC3\xA9"},  // trailing digits only
        {"Tuning", "Tuning"},
        {"", ""},
    };
    for (const auto& [name, expected] : longNames)
        EXPECT_EQ(normaliseModuleName(name), expected) << name;
    const std::pair<const char*, const char*> shortNames[] = {
        {"AmpEnv", "Env"}, {"ModEnv 3", "Env"}, {"ENV2", "ENV"},
        {"main", "main"},  {"LFO1\t", "LFO"},
    };
    for (const auto& [name, expected] : shortNames) {
        EXPECT_EQ(normaliseModuleShortName(name), expected) << name;
    }
}

TEST(PresetNames, FormatCodesVisibilityAndMarkNames) {
    const std::pair<const char*, int32_t> formats[] = {
        {"x.vpt", 1},   {".vpt", 1},      {"vpt", 1},      {"/a/b/Bass.aupreset", 3},
        {"p.fxp", 4},   {"vstpreset", 5}, {".tfx", 7},     {"p.nksf", 0},
        {"p.nksfx", 0}, {"P.VPT", 0},     {"MyPreset", 0}, {"", 0},
    };
    for (const auto& [text, code] : formats)
        EXPECT_EQ(presetFormatFromExtension(text), code) << text;

    EXPECT_FALSE(isVisiblePresetFileName("/a/._Bass.vpt"));
    EXPECT_TRUE(isVisiblePresetFileName("/a/.Bass.vpt"));
    EXPECT_TRUE(isVisiblePresetFileName("/a._b/Bass.vpt"));
    EXPECT_TRUE(isTextPresetFile("/a/Bass.vpt"));
    EXPECT_FALSE(isTextPresetFile("/a/._Bass.vpt"));
    EXPECT_FALSE(isTextPresetFile("/a/Bass.VPT"));
    EXPECT_FALSE(isTextPresetFile("/a/Bass.vpt.bak"));

    const std::pair<int32_t, const char*> marks[] = {
        {-1, "None"}, {0, "Junk"}, {1, "Favourite 1"}, {98, "Favourite 98"}, {99, "?"}, {-2, "?"},
    };
    for (const auto& [mark, name] : marks) EXPECT_EQ(favouriteMarkName(mark), name) << mark;
}

}  // namespace
