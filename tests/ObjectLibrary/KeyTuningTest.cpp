// Key to pitch without an engine: transposition, the scale mask, the custom
// table, clamps, drift and the bend ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ObjectLibrary/ZT_KeyTuning.h"

namespace {

using ZT_KeyTuning::Settings;
using ZT_KeyTuning::storedPitch;

// Entry k holds pitch k, so a lookup through this table must give the same pitch as no table at
// all.
float identity[128];
// The lambda runs during static initialization, so the table is filled before main runs the first
// test.
const bool kIdentityFilled = [] {
    for (int k = 0; k < 128; ++k) identity[k] = float(k);
    return true;
}();

TEST(KeyTuning, StoredPitchOfKeys) {
    struct Case {
        const char* why;
        Settings settings;
        float key;
        int voice;
        float expected;
    };
    Settings plain;  // Trsp -12, no mask, no table, drift on
    Settings noDrift;
    noDrift.drift = false;
    // Mask bit n admits pitch class n, counted from C: 1 admits only C, 2 only C sharp.
    Settings cOnly = noDrift;
    cOnly.scaleMask = 1;
    Settings cSharpOnly = noDrift;
    cSharpOnly.scaleMask = 2;
    Settings table = noDrift;
    table.useTable = true;
    table.table = identity;
    Settings tableUp = table;
    tableUp.transpose = 24;
    Settings far = noDrift;  // C sharp only, two octaves down
    far.transpose = -24;
    far.scaleMask = 2;
    Settings high = noDrift;
    high.transpose = 24;
    // Every entry lies far above the pitch ceiling, so whichever key is looked up must meet the
    // clamp.
    static float loud[128];
    for (int k = 0; k < 128; ++k) loud[k] = 500.0f;
    Settings tableHigh = table;
    tableHigh.table = loud;

    // Expected values follow key plus transposition, then mask or table, then the clamp, then 12
    // added back. Key 71 becomes 59, drops to the C at 48 and is stored as 60. In the -32 row key
    // 0 becomes -24, whose next C sharp down is -35; the clamp raises it to -32, stored as -20.
    const Case cases[] = {
        {"the stored pitch is the key with the default transposition", plain, 60, 0, 60.0f},
        {"voice 1 drifts a hundredth up", plain, 60, 1, 60.01f},
        {"voice 4 drifts down", plain, 60, 4, 60.0f - 0.032f},
        {"a fraction of a tuned note stays", noDrift, 60.25f, 0, 60.25f},
        {"C only: 60 stays", cOnly, 60, 0, 60.0f},
        {"C only: 71 moves down to 60", cOnly, 71, 0, 60.0f},
        {"C only: 59 moves down to 48", cOnly, 59, 0, 48.0f},
        {"C sharp only: 60 moves down to 49", cSharpOnly, 60, 0, 49.0f},
        {"the identity table plays like equal temperament", table, 67, 0, 67.0f},
        {"keys beyond the table use its last entry", tableUp, 120, 0, 127.0f + 12.0f},
        {"a key moved below -32 is held at -32", far, 0, 0, -32.0f + 12.0f},
        {"key 127 two octaves up", high, 127, 0, 151.0f + 12.0f},
        {"a pitch above 160 is held at 160", tableHigh, 60, 0, 160.0f + 12.0f},
    };
    for (const Case& c : cases) {
        // The tolerance is far below the hundredth that voice 1 drifts, so lost drift fails the
        // row.
        EXPECT_NEAR(storedPitch(c.settings, c.key, c.voice, 0), c.expected, 1e-5) << c.why;
    }
}

// C++ gives -1 % 12 as -1, which matches no mask bit; floor-wise the class is 11. With only B
// admitted, -2 (class 10) therefore drops to -13.
TEST(KeyTuning, NegativeKeysTakeTheirPitchClassFloorWise) {
    EXPECT_EQ(ZT_KeyTuning::quantize(-1, 1 << 11), -1);  // -1 is a B
    EXPECT_EQ(ZT_KeyTuning::quantize(-2, 1 << 11), -13);
    EXPECT_EQ(ZT_KeyTuning::quantize(5, 0), 5);       // no mask: every class
    EXPECT_EQ(ZT_KeyTuning::quantize(5, 0x1000), 5);  // no bit among the 12
}

TEST(KeyTuning, ATableEntryThatIsNoNumberPlaysTheUntunedKey) {
    float broken[128];
    for (int k = 0; k < 128; ++k) broken[k] = float(k);
    // Key 60 with the default transposition of -12 reads entry 48.
    broken[48] = std::numeric_limits<float>::quiet_NaN();
    Settings s;
    s.drift = false;
    s.useTable = true;
    s.table = broken;
    EXPECT_FLOAT_EQ(storedPitch(s, 60, 0, 0), 60.0f);
}

// Settings 0 to 24 are semitones as they stand, 25 and 26 select 36 and 48, and values outside are
// held at the nearest end.
TEST(KeyTuning, BendRanges) {
    EXPECT_EQ(ZT_KeyTuning::bendRange(0), 0);
    EXPECT_EQ(ZT_KeyTuning::bendRange(2), 2);
    EXPECT_EQ(ZT_KeyTuning::bendRange(24), 24);
    EXPECT_EQ(ZT_KeyTuning::bendRange(25), 36);
    EXPECT_EQ(ZT_KeyTuning::bendRange(26), 48);
    EXPECT_EQ(ZT_KeyTuning::bendRange(99), 48);
    EXPECT_EQ(ZT_KeyTuning::bendRange(-5), 0);
}

}  // namespace
