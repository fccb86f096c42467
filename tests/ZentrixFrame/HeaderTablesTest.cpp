/*
 * Pins the contents and row order of constant tables: names of modes, MIDI controllers, GUI scales
 * and brightness steps, plus a block of math constants. One test walks a list of the tables to
 * check that their rows are terminated; the others compare chosen rows, name lookups and constants
 * with literals.
 */
#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_HeaderTables.h"

#include <cstring>
#include <string>

namespace {

struct TableView {
    const char* name;
    const ZT_NameField* rows;
    int count;
};

// The counts are written by hand: a table that grows needs its number raised here, or its new rows
// go unchecked.
const TableView kTables[] = {
    {"blend modes", ZT_BlendModeNames, 14},
    {"MIDI assign modes", ZT_MidiAssignModeNames, 15},
    {"controller types", ZT_MidiControllerTypeNames, 4},
    {"channels", ZT_MidiChannelNames, 16},
    {"controller numbers", ZT_MidiControllerNumberNames, 159},
    {"GUI scales", ZT_GuiScaleNames, 14},
    {"brightness", ZT_BrightnessNames, 6},
};

}  // namespace

// strnlen returns 32 when the first 32 characters hold no terminator.
TEST(HeaderTables, EveryRowIsATerminatedNameField) {
    for (const TableView& t : kTables)
        for (int i = 0; i < t.count; ++i)
            EXPECT_LT(strnlen(t.rows[i], 32), 32u) << t.name << " row " << i;
}

TEST(HeaderTables, RowsWhereOthersLookThemUp) {
    EXPECT_STREQ(ZT_BlendModeNames[1], "normal");
    EXPECT_STREQ(ZT_BlendModeNames[12], "erase");
    EXPECT_STREQ(ZT_BlendModeNames[13], "");
    EXPECT_STREQ(ZT_MidiAssignModeNames[14], "pageDown");
    EXPECT_STREQ(ZT_MidiControllerTypeNames[3], "Continuous14bit");
    EXPECT_STREQ(ZT_MidiChannelNames[15], "16");
    // Single numbers fill rows 0 to 126, one below their value; the 32 pairs follow in rows 127 to
    // 158.
    EXPECT_STREQ(ZT_MidiControllerNumberNames[0], "1");
    EXPECT_STREQ(ZT_MidiControllerNumberNames[126], "127");
    EXPECT_STREQ(ZT_MidiControllerNumberNames[127], "00+32");
    EXPECT_STREQ(ZT_MidiControllerNumberNames[158], "31+63");
    // Steps of ten from 70% in row 0 to 70 + 130 = 200% in row 13.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(std::string(ZT_GuiScaleNames[i]), std::to_string(70 + 10 * i) + "%");
    EXPECT_STREQ(ZT_BrightnessNames[4], "darker");
    EXPECT_STREQ(ZT_BrightnessNames[5], "");

    EXPECT_EQ(ZT_findName(ZT_BlendModeNames, 14, "colourdodge"), 7);
    EXPECT_EQ(ZT_findName(ZT_BlendModeNames, 14, "colour"), 10);  // whole names only
    EXPECT_EQ(ZT_findName(ZT_BlendModeNames, 14, "colo"), -1);
}

TEST(HeaderTables, MathConstants) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&ZT_MathConstants) % 16, 0u);
    EXPECT_EQ(ZT_MathConstants.vectors[5][2], 1.5f * 8388608.0f);
    EXPECT_EQ(ZT_MathConstants.vectors[6][1], -3.2825f);
    EXPECT_EQ(ZT_MathConstants.vectors[7][3], 0.0794402361f);
    EXPECT_EQ(ZT_MathConstants.scalars[1], 1.44269502f);
}
