// The microtuning client against a fake master library built in-tree
// (tests/fakes/FakeMtsMaster.cpp): registration, the retuning it reports,
// and every way of staying untuned without a crash (no library, a library
// lacking an entry point, a file that is no library, a master that is not
// connected or hands out nonsense).
#include "ObjectLibrary/ZT_KeyTuning.h"
#include "ObjectLibrary/ZT_MTSClient.h"
#include "Platform/ZT_DynamicLibrary.h"

#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The fake's controls, reached through a handle of our own on the same
// library file (the loader hands out the one loaded copy).
struct FakeMaster {
    ZT_Platform::DynamicLibrary library = ZT_Platform::DynamicLibrary::open(ZT_FAKE_MTS_COMPLETE);
    void (*setHasMaster)(bool) = library.function<void (*)(bool)>("FakeMTS_SetHasMaster");
    int (*clients)() = library.function<int (*)()>("FakeMTS_Clients");
    void (*setFrequency)(int, int, double) =
        library.function<void (*)(int, int, double)>("FakeMTS_SetFrequency");
    void (*reset)() = library.function<void (*)()>("FakeMTS_Reset");
};

class MTSClientWithFakeMaster : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.library.isLoaded()) << fake.library.error();
        ASSERT_TRUE(fake.setHasMaster && fake.clients && fake.setFrequency && fake.reset);
        fake.reset();
        ASSERT_TRUE(master.isAvailable());
    }
    void TearDown() override { fake.reset(); }

    FakeMaster fake;
    ZT_MTSMaster master{ZT_FAKE_MTS_COMPLETE};
};

TEST_F(MTSClientWithFakeMaster, RegistersForItsLifetime) {
    const int before = fake.clients();
    {
        ZT_MTSClient a(master), b(master);
        EXPECT_EQ(fake.clients(), before + 2);
    }
    EXPECT_EQ(fake.clients(), before);
}

TEST_F(MTSClientWithFakeMaster, ReportsTheMastersRetuningInSemitones) {
    ZT_MTSClient client(master);
    ASSERT_TRUE(client.isRetuning());
    // The fake: main table (k mod 12) x 10 cents sharp; channel 3 tuned on
    // its own, 25 cents flat on every key.
    struct Case {
        const char* why;
        int key, channel;
        double semitones;
    } const cases[] = {
        {"A4 of the main table", 69, -1, 0.9},
        {"C4, no channel", 60, -1, 0.0},
        {"lowest key", 0, -1, 0.0},
        {"highest key", 127, -1, 0.7},
        {"a channel the master does not tune alone uses the main table", 61, 0, 0.1},
        {"the master's own channel", 61, 3, -0.25},
        {"the master's own channel, top key", 127, 3, -0.25},
        {"channel 15 uses the main table", 70, 15, 1.0},
        {"a channel number out of range uses the main table", 70, 16, 1.0},
        {"a key below the tables is not retuned", -1, -1, 0.0},
        {"a key above the tables is not retuned", 128, 3, 0.0},
        {"nor one that would wrap as an 8-bit value", 60 + 256, -1, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(client.retuningInSemitones(c.key, c.channel), c.semitones, 1e-9) << c.why;
    EXPECT_DOUBLE_EQ(client.referenceFrequency(69), 440.0);
    EXPECT_NEAR(client.referenceFrequency(60), 261.6255653005986, 1e-9);
}

TEST_F(MTSClientWithFakeMaster, ReadsTheTablesAsTheyAreNow) {
    ZT_MTSClient client(master);
    fake.setFrequency(-1, 69, 880.0);
    EXPECT_NEAR(client.retuningInSemitones(69, -1), 12.0, 1e-9);
    fake.setHasMaster(false);
    EXPECT_FALSE(client.isRetuning());
    EXPECT_EQ(client.retuningInSemitones(69, -1), 0.0) << "a disconnected master tunes nothing";
}

TEST_F(MTSClientWithFakeMaster, NonsenseFrequenciesLeaveTheKeyUntuned) {
    ZT_MTSClient client(master);
    const double nonsense[] = {0.0, -440.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    for (double hz : nonsense) {
        fake.setFrequency(-1, 69, hz);
        fake.setFrequency(3, 69, hz);
        EXPECT_EQ(client.retuningInSemitones(69, -1), 0.0) << hz;
        EXPECT_EQ(client.retuningInSemitones(69, 3), 0.0) << hz;
    }
}

// Keys that the transposition moves beyond 0..127 take the retuning of the
// nearest key the master tunes, never that of the key their low eight bits
// would name.
TEST_F(MTSClientWithFakeMaster, KeysBeyondTheTablesTakeTheNearestKeysRetuning) {
    ZT_MTSClient client(master);
    // Key 0 half a semitone sharp, key 127 a quarter flat.
    fake.setFrequency(-1, 0, 440.0 * std::exp2((0 - 69) / 12.0 + 50.0 / 1200.0));
    fake.setFrequency(-1, 127, 440.0 * std::exp2((127 - 69) / 12.0 - 25.0 / 1200.0));
    ZT_KeyTuning::Settings down;  // Trsp -12
    down.drift = false;
    down.microtuning = &client;
    ZT_KeyTuning::Settings up = down;
    up.transpose = 24;
    struct Case {
        const char* why;
        const ZT_KeyTuning::Settings& settings;
        float key;
        double pitch;  // stored: tuned pitch + 12
    } const cases[] = {
        {"key 5 - 12 = -7 takes key 0's retuning", down, 5, -7 + 0.5 + 12},
        {"key 0 - 12 = -12 too", down, 0, -12 + 0.5 + 12},
        {"key 12 - 12 = 0 is key 0 itself", down, 12, 0 + 0.5 + 12},
        {"key 120 + 24 = 144 takes key 127's retuning", up, 120, 144 - 0.25 + 12},
        {"inside the tables the key's own: 100 + 24 = 124", up, 100, 124 + 0.4 + 12},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ZT_KeyTuning::storedPitch(c.settings, c.key, 0, -1), c.pitch, 1e-4) << c.why;
    }
}

// Without a usable library the client is inactive: no retuning, no call
// into the library, no crash. Only a library that loads but lacks an entry
// point is worth a log line.
TEST(MTSClient, StaysInactiveWithoutAUsableLibrary) {
    // Held open throughout, so that the partial library's counters survive
    // the client's failed load (which closes its own handle).
    ZT_Platform::DynamicLibrary partial = ZT_Platform::DynamicLibrary::open(ZT_FAKE_MTS_PARTIAL);
    ASSERT_TRUE(partial.isLoaded()) << partial.error();
    ZT_Test::TempDir dir;
    const std::string notALibrary = dir.write("libMTS.so", "not an ELF file\n").string();
    const std::string missing = (dir.path() / "nowhere" / "libMTS.so").string();
    struct Case {
        const char* why;
        std::string path;
        const char* log;
    } const cases[] = {
        {"no file", missing, ""},
        {"not a library", notALibrary, ""},
        {"one entry point missing", ZT_FAKE_MTS_PARTIAL,
         "lacks MTS_UseMultiChannelTuning, microtuning is off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        ZT_MTSMaster master{c.path.c_str()};
        EXPECT_FALSE(master.isAvailable());
        {
            ZT_MTSClient client(master);
            EXPECT_FALSE(client.isRetuning());
            EXPECT_EQ(client.retuningInSemitones(69, -1), 0.0);
            EXPECT_EQ(client.retuningInSemitones(61, 3), 0.0);
        }
        if (*c.log) {
            EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text(), "");
        }
    }
    // Nothing of the partial library was called.
    EXPECT_EQ(partial.function<int (*)()>("FakeMTS_Registrations")(), 0);
}

// A later place is tried when an earlier one fails.
TEST(MTSClient, TakesTheFirstUsablePlace) {
    ZT_Test::LogCapture log;
    ZT_MTSMaster master{"/nonexistent/libMTS.so", ZT_FAKE_MTS_PARTIAL, ZT_FAKE_MTS_COMPLETE};
    EXPECT_TRUE(master.isAvailable());
    EXPECT_NE(log.text().find("lacks MTS_UseMultiChannelTuning"), std::string::npos);
}

// The process-wide master of the real places: on a machine without the
// outside library it is simply unavailable; with it, usable. Either way a
// client works.
TEST(MTSClient, WorksWithTheProcessWideMaster) {
    ZT_MTSClient client;
    if (!ZT_MTSMaster::shared().isAvailable()) {
        EXPECT_FALSE(client.isRetuning());
    }
    const double r = client.retuningInSemitones(60, 0);
    EXPECT_TRUE(std::isfinite(r));
}

}  // namespace
