// Fixed records and process-wide tables: the parameter record and its
// setter, the process description, the plug-in definitions, the shared
// instance records and the render record's arena part.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace {

// Reads a fixed-size text field. The read stops at the first zero byte or after size bytes, so a
// field with no terminator is never overrun.
std::string text(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// The record starts as a known non-zero pattern, so a zero found afterwards was written by set()
// and a surviving 0xAB was not.
TEST(ParameterRecord, SetFillsAFreshRecordAndLeavesTheReservedBytes) {
    ZT_parameter r;
    std::memset(&r, 0xAB, sizeof r);
    r.set("SBase", "SwingBase", k_integer, "ms", -1.0f, 12.0f, 3.0f);
    EXPECT_EQ(text(r.shortName, 32), "SBase");
    EXPECT_EQ(text(r.longName, 60), "SwingBase");
    EXPECT_EQ(text(r.unitText, 16), "ms");
    // From here to allowedSources, apart from the three range values, the checks cover fields that
    // set() has no argument for: it gives them fixed starting values.
    EXPECT_EQ(r.skew, 0.5f);
    EXPECT_EQ(r.moduleIndex, -1);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.ParamID, 0);
    EXPECT_EQ(r.publishedIndex, 0);
    EXPECT_EQ(r.minValue, -1.0f);
    EXPECT_EQ(r.maxValue, 12.0f);
    EXPECT_EQ(r.defaultValue, 3.0f);
    for (uint32_t word : r.allowedSources) EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(r.allowedSourcesSet, 0);
    EXPECT_EQ(r.hasAlternativeNames, 0);
    // Not every reserved member is skipped: reserved200 and reserved208 are cleared, while the
    // bytes of reserved120 keep the fill.
    EXPECT_EQ(r.reserved200, 0);
    EXPECT_EQ(r.reserved208, 0u);
    EXPECT_EQ(text(r.pairedName, 8), "");
    // Both sides are cast to char because plain char may be signed: 0xAB would then be -85 on the
    // right but 171 as a uint8_t, and equal bytes would compare unequal.
    for (uint8_t b : r.reserved120) EXPECT_EQ(char(b), char(0xAB));
    // The short-name field is zero-filled behind the name.
    for (size_t i = 5; i < sizeof r.shortName; ++i) EXPECT_EQ(r.shortName[i], 0);
}

// Over-long texts warn and stay terminated inside their own field, so a
// reader never runs on into the next field.
TEST(ParameterRecord, OverlongTextsWarnAndStayInsideTheirFields) {
    // One call of set() with the warning it must log and the text each field must hold afterwards.
    struct Case {
        const char *shortName, *longName, *unit;
        const char* warning;
        std::string shortKept, longKept, unitKept;
    };
    // The table keeps only a pointer into this string, so it has to outlive the cases.
    const std::string long60(60, 'L');
    // The limits differ by field. A short name of 8 characters already warns but is kept whole,
    // and a ninth is cut. A long name of 60 keeps 59 and a unit of 16 keeps 15, the last byte
    // going to the terminator.
    const Case cases[] = {
        {"ABCDEFGH", "x", "", "Error! short name is too long!", "ABCDEFGH", "x", ""},
        {"ABCDEFGHI", "x", "", "Error! short name is too long!", "ABCDEFGH", "x", ""},
        {"a", long60.c_str(), "", "Error! long name is too long!", "a", std::string(59, 'L'), ""},
        {"a", "x", "0123456789ABCDEF", "Error! inUnitText is too long!", "a", "x",
         "0123456789ABCDE"},
    };
    for (const Case& c : cases) {
        ZT_parameter r{};
        // With r zeroed, an empty pairedName would prove nothing; the fill shows that set() clears
        // it.
        std::memset(r.pairedName, 'P', sizeof r.pairedName);
        // Captured anew for each case, so a warning from an earlier case cannot satisfy this one.
        testing::internal::CaptureStderr();
        r.set(c.shortName, c.longName, k_float, c.unit, 0, 1, 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.shortName;
        EXPECT_EQ(text(r.shortName, 32), c.shortKept);
        EXPECT_EQ(std::string(r.longName), c.longKept);  // terminated inside the field
        EXPECT_EQ(text(r.pairedName, 8), "");
        EXPECT_EQ(std::string(r.unitText), c.unitKept);
    }
}

TEST(ParameterRecord, ComplexTypesByTheirLowByte) {
    EXPECT_TRUE(ZT_isComplexType(k_complex));
    EXPECT_TRUE(ZT_isComplexType(k_complexBinary));
    EXPECT_TRUE(ZT_isComplexType(k_complexText));
    EXPECT_FALSE(ZT_isComplexType(k_meter));
    EXPECT_FALSE(ZT_isComplexType(k_target));
}

// An integer parameter takes the flag, a float one ends the process. The fatal call passes a
// second flag as well, so the check has to find the ModSource bit within a combination.
TEST(ParameterRecordDeath, ModulationSourceSelectorMustBeInteger) {
    ZT_parameter r{};
    r.set("Src", "Source", k_integer, "", 0, 10, 0);
    r.addFlags(ZT_ParamFlag_ModSource);  // fine
    ZT_parameter f{};
    f.set("Src", "Source", k_float, "", 0, 10, 0);
    EXPECT_DEATH(f.addFlags(ZT_ParamFlag_ModSource | ZT_ParamFlag_Notify),
                 "ModSources must be integers!");
}

TEST(ProcessDescription, DefaultsAndTheProductsBusesFromItsDefinition) {
    ZT_AudioMan engine(nullptr, 10);
    // The pointer is fetched once and read again after setPluginID(), so the engine must update
    // this description in place.
    ZT_ProcessDescription* d = engine.getProcessDescription();
    EXPECT_EQ(std::string(d->name), "ZT_Plugin");
    EXPECT_EQ(std::string(d->manufacturer), "Vorn");
    EXPECT_EQ(std::string(d->main), "ZT_PluginComponent");
    EXPECT_EQ(std::string(d->sub), "ZT_Plugin");
    EXPECT_EQ(d->inputBusses, 1u);
    EXPECT_EQ(d->outputBusses, 1u);
    EXPECT_EQ(d->channelsPerBus, 2u);
    EXPECT_EQ(d->latencySamples, 16u);
    EXPECT_EQ(d->editorEnabled, 1);
    // The record crosses to the editor as bytes: everything else is zero.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(d);
    // The two ranges leave out bytes 0 to 127 and 984 to 999, about which nothing is claimed here.
    // ASSERT stops at the first non-zero byte instead of reporting hundreds.
    for (size_t i = 128; i < 984; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (size_t i = 1000; i < 1208; ++i) ASSERT_EQ(bytes[i], 0) << i;

    // The product's definition replaces the default of one input bus with none; the output side
    // stays as it was.
    engine.setPluginID(ZT_PluginDefinitions::kProductCode);
    EXPECT_EQ(d->inputBusses, 0u);
    EXPECT_EQ(d->outputBusses, 1u);
    EXPECT_EQ(d->channelsPerBus, 2u);
}

TEST(ProcessDescription, UnknownPluginIdKeepsTheDefaults) {
    ZT_AudioMan engine(nullptr, 10);
    testing::internal::CaptureStderr();
    // The log prints the id in hexadecimal: 'X' is 0x58 and 'x' is 0x78, which gives 58787878.
    engine.setPluginID(ZT_fourCC("Xxxx"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ALERT! No plug-in definition for Plug-In ID 58787878"), std::string::npos);
    EXPECT_EQ(engine.getProcessDescription()->inputBusses, 1u);
}

TEST(PluginDefinitions, LookUpByCodeAndByNameStopsAtTheFirstEmptyRecord) {
    const ZT_PluginDefinition* d = ZT_AudioMan::findPluginDefinition(ZT_fourCC("VrPm"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags, 0);  // an instrument
    EXPECT_EQ(std::string(d->name), "Pulsemire");
    EXPECT_EQ(d->makerCode, ZT_fourCC("VAvO"));
    EXPECT_EQ(std::string(d->makerName), "Vorn");
    EXPECT_EQ(ZT_PluginDefinitions::findByName("Pulsemire"), d);
    EXPECT_EQ(ZT_AudioMan::findPluginDefinition(ZT_fourCC("None")), nullptr);
    EXPECT_EQ(ZT_PluginDefinitions::findByName("Other"), nullptr);
    // A code of 0 never matches: it ends the table.
    EXPECT_EQ(ZT_AudioMan::findPluginDefinition(0), nullptr);
    // The first character lands in the highest byte: 'V' 0x56, 'r' 0x72, 'P' 0x50, 'm' 0x6D.
    EXPECT_EQ(ZT_fourCC("VrPm"), 0x5672506D);
}

// Follows one record while its instance count goes 1, 2, 1, 0 and back to 1. The program list and
// bank folders last until the final instance goes; the record's id and preferences outlast it.
TEST(InstanceRecords, SharedByInstancesOfOneIdAndKeptWithTheirPreferences) {
    const int32_t id = ZT_fourCC("IrT1");
    auto* prefs = reinterpret_cast<ZT_PreferencesAudio*>(0x1234);  // not owned, never used
    {
        auto first = std::make_unique<ZT_AudioMan>(nullptr, 10);
        first->setPluginID(id);
        ZT_InstanceRec* record = first->getInstanceRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->instanceCount, 1);
        record->preferences = prefs;
        record->bankFolders.push_back("Bank A");
        auto* list = new ZT_MidiProgramList;
        list->programs.emplace_back().path = "Init.vpt";
        record->programs.store(list);

        auto second = std::make_unique<ZT_AudioMan>(nullptr, 10);
        second->setPluginID(id);
        EXPECT_EQ(second->getInstanceRecord(), record);
        EXPECT_EQ(second->getInstanceCount(), 2);

        // The instance that was there when the list was stored goes first, which shows that the
        // list belongs to the record and not to that engine.
        first.reset();
        EXPECT_EQ(record->instanceCount, 1);
        EXPECT_EQ(record->programs.load(), list);
        // Only the last destruction is captured. The 0 at the end of the expected message is the
        // result of the comparison: preferences are still set.
        testing::internal::CaptureStderr();
        second.reset();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ZT_InstanceRecs[ i ].preferences == NULL: 0"), std::string::npos);
    }
    ZT_InstanceRec* record = ZT_InstanceRecs::find(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->instanceCount, 0);
    EXPECT_EQ(record->preferences, prefs);
    EXPECT_EQ(record->programs.load(), nullptr);
    EXPECT_TRUE(record->bankFolders.empty());
    // A later instance with the id finds the same record and preferences.
    ZT_AudioMan later(nullptr, 10);
    later.setPluginID(id);
    EXPECT_EQ(later.getInstanceRecord(), record);
    EXPECT_EQ(later.getInstanceCount(), 1);
}

TEST(InstanceRecordsDeath, AThirtyThirdIdGetsNoRecord) {
    // Runs in a child process: it fills the process-wide table for good.
    EXPECT_EXIT(
        {
            int freeRecords = 0;
            for (int i = 0; i < ZT_InstanceRecs::kCount; ++i) {
                // A pluginID of 0 marks a free record. Free ones are counted because tests run
                // earlier in the same process may have taken some.
                if (ZT_InstanceRecs::at(i).pluginID == 0) ++freeRecords;
            }
            std::vector<std::unique_ptr<ZT_AudioMan>> engines;
            int bound = 0;
            for (int i = 0; i < ZT_InstanceRecs::kCount; ++i) {
                // The engines are kept alive so that each holds on to its record while the table
                // fills.
                engines.push_back(std::make_unique<ZT_AudioMan>(nullptr, 10));
                engines.back()->setPluginID(0x41000000 + i);
                // A count of 1 means the engine got a record of its own. If 2 records were already
                // taken, the last 2 engines get none and bound still equals freeRecords.
                if (engines.back()->getInstanceCount() == 1) ++bound;
            }
            ZT_AudioMan extra(nullptr, 10);
            extra.setPluginID(0x42000000);
            const bool ok = bound == freeRecords && extra.getInstanceRecord() == nullptr &&
                            extra.getInstanceCount() == 0;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// With 5 block records the sum is 5 * 64 + 5 * 4 = 340, then 8192 bytes of sample areas, written
// as 5632 + 2560. Three matrix slots add 3 * 64 = 192; two circuits add three areas of 2 * 4 bytes
// (24) and two of 6 * 4 (48).
TEST(RenderRecord, ArenaPartFollowsTheLayoutFormula) {
    ZT_RenderLayout layout;
    layout.blockRecords = 5;
    layout.channelsPerBus = 2;
    layout.busChannels = 10;
    const size_t H = sizeof(ZT_RenderInfo);
    EXPECT_EQ(ZT_RenderInfo::arenaPartSize(layout), H + 340 + 5632 + 2560);
    EXPECT_EQ(ZT_RenderInfo::arenaPartSize(layout), H + 8532);
    layout.matrixSlots = 3;
    layout.circuits = 2;
    EXPECT_EQ(ZT_RenderInfo::arenaPartSize(layout), H + 8532 + 192 + 24 + 48);
}

TEST(RenderRecord, AreasLieInsideThePartWithoutOverlap) {
    ZT_RenderLayout layout;
    layout.blockRecords = 5;
    layout.channelsPerBus = 2;
    layout.busChannels = 10;
    layout.matrixSlots = 3;
    layout.circuits = 2;
    const size_t size = ZT_RenderInfo::arenaPartSize(layout);
    // Rounding the start up to a multiple of 16 uses at most 15 bytes, so the 16 spare ones leave
    // room for the whole part.
    std::vector<uint8_t> storage(size + 16, 0);
    auto* info =
        reinterpret_cast<ZT_RenderInfo*>((uintptr_t(storage.data()) + 15) & ~uintptr_t(15));
    uint8_t* end = info->placeAreas(layout);
    uint8_t* base = reinterpret_cast<uint8_t*>(info);
    EXPECT_EQ(size_t(end - base), size);

    struct Area {
        const void* start;
        size_t bytes;
    };
    // Listed in memory order, since the loop below expects each area to start where the one before
    // it ends.
    const Area areas[] = {
        {info->blockRecords, 64 * 5},
        {info->moduleScratch, 192 * 2 * 4},
        {info->engineBus, 64 * 12 * 4},
        {info->dryArea, size_t(info->dryChannels) * 64 * 4},
        {info->routes, 64 * 3},
        {info->circuitModules, 2 * 4},
        {info->circuitApplyCounts, 2 * 4},
        {info->circuitApplyEntries, 6 * 4},
        {info->circuitRestoreCounts, 2 * 4},
        {info->circuitRestoreEntries, 6 * 4},
        {info->currentValues, 5 * 4},
    };
    const uint8_t* cursor = base + sizeof(ZT_RenderInfo);
    for (const Area& a : areas) {
        // Equality rules out gaps as well as overlaps, and the check after the loop ties the last
        // area to the end that placeAreas() returned.
        EXPECT_EQ(static_cast<const uint8_t*>(a.start), cursor);
        cursor += a.bytes;
    }
    EXPECT_EQ(cursor, end);
    // The dry area has a channel for every bus channel a module may use.
    EXPECT_EQ(info->dryChannels, 14);
    // The part itself starts on a 16-byte boundary and 320 + 1536 bytes lie between header and
    // bus, so this holds only while the size of ZT_RenderInfo is a multiple of 16.
    EXPECT_EQ(uintptr_t(info->engineBus) % 16, 0u);
    EXPECT_EQ(info->blockRecordCount, 5);
    EXPECT_EQ(info->busChannels, 10);
}

}  // namespace
