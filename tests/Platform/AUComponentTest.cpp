/*
 * Finds, opens, calls and disposes of Audio Units, both through an entry point and through a
 * factory function, and checks the result codes on the way. A component handle from the registry
 * becomes an instance, and calls on that instance are routed to the unit object stored behind it.
 * Static members of the test units steer or record their construction, so a test sets them before
 * it opens anything, and they keep their values after it ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/Platform/AUTestUnits.h"
#include "tests/support/AUTestHost.h"

#include <thread>
#include <vector>

using namespace ZT_TestUnits;
using ZT_Test::AUTestHost;

namespace {

// The version travels in the OSStatus return value itself, so a non-zero answer here is data and
// not an error.
OSStatus version(AudioUnit unit) {
    ComponentParameters p{};
    p.what = kComponentVersionSelect;
    return ZT_AU::callInstance(unit, p);
}

}  // namespace

// Both ways in lead to the same unit behaviour.
class AUComponentWays : public testing::TestWithParam<bool> {};

TEST_P(AUComponentWays, OpenCallAndClose) {
    const bool viaFactory = GetParam();
    AUTestHost sine(sineComponent(viaFactory));
    AUTestHost gain(gainComponent(viaFactory));
    // Fatal on failure, because the object lookup and calls below need open instances.
    ASSERT_EQ(sine.openStatus(), noErr);
    ASSERT_EQ(gain.openStatus(), noErr);

    // The instance's storage is the unit object, which knows its component.
    auto& unit = unitObject<TestSine>(sine.unit());
    EXPECT_EQ(unit.GetComponentInstance(), sine.unit());
    EXPECT_EQ(unit.GetComponentDescription().componentSubType, FourCC("tSin"));
    // Component versions pack the major number above one byte each for minor and bug-fix:
    // 0x00010203 reads as 1.2.3.
    EXPECT_EQ(version(sine.unit()), 0x00010203);

    // Selectors follow the class: MIDI for both, notes for the instrument only.
    EXPECT_TRUE(AudioComponentInstanceCanDo(gain.unit(), kMusicDeviceMIDIEventSelect));
    EXPECT_FALSE(AudioComponentInstanceCanDo(gain.unit(), kMusicDeviceStartNoteSelect));
    EXPECT_TRUE(AudioComponentInstanceCanDo(sine.unit(), kMusicDeviceStartNoteSelect));
    EXPECT_FALSE(AudioComponentInstanceCanDo(sine.unit(), 999));
    EXPECT_EQ(MusicDeviceStopNote(gain.unit(), 0, 60, 0), badComponentSelector);

    // The format and block size go in before initialize; the render then asks for the full 256
    // frames that were configured.
    EXPECT_EQ(sine.configure(48000, 0, 2, 256), noErr);
    EXPECT_EQ(sine.initialize(), noErr);
    EXPECT_EQ(sine.render(256), noErr);
}

INSTANTIATE_TEST_SUITE_P(EntryAndFactory, AUComponentWays, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // testing::Bool() supplies false and true, so the runs end in /Entry
                             // and /Factory.
                             return info.param ? "Factory" : "Entry";
                         });

TEST(AUComponent, RegistryFindsComponentsByDescription) {
    AudioComponent entry = sineComponent(false);
    AudioComponent factory = sineComponent(true);
    EXPECT_EQ(entry, sineComponent(false));  // registering again: the same component
    EXPECT_NE(entry, factory);

    // Zero fields match anything, so the subtype is open, while the manufacturer code keeps other
    // installed instruments out of the result.
    AudioComponentDescription any{kAudioUnitType_MusicDevice, 0, FourCC("ZtTs"), 0, 0};
    std::vector<AudioComponent> found;
    for (AudioComponent c = AudioComponentFindNext(nullptr, &any); c;
         c = AudioComponentFindNext(c, &any))
        found.push_back(c);
    // The order of the search is left open. Exactly two hits also show that repeated registration
    // added no third entry.
    EXPECT_THAT(found, testing::UnorderedElementsAre(entry, factory));

    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(entry, &name), noErr);
    EXPECT_EQ(ZT_CF::toStdString(name), "Test Sine");
    // A copied name belongs to the caller.
    CFRelease(name);
    AudioComponentDescription none{FourCC("none"), 0, 0, 0, 0};
    EXPECT_EQ(AudioComponentFindNext(nullptr, &none), nullptr);
}

// What a unit's constructor throws becomes the open call's result.
TEST(AUComponent, ConstructorFailuresBecomeResultCodes) {
    using F = TestFailing::Failure;
    const struct {
        F failure;
        OSStatus expected;
    } cases[] = {
        {F::kCAXException, kAudioUnitErr_FailedInitialization},
        {F::kOSStatus, kAudioUnitErr_FormatNotSupported},
        {F::kOSErr, -43},
        {F::kBadAlloc, memFullErr},
        {F::kOther, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.failure));
        TestFailing::failure = c.failure;
        // Starts as a non-null dummy, so the null check below proves that a failed open clears the
        // caller's handle.
        AudioComponentInstance instance = reinterpret_cast<AudioComponentInstance>(0x1);
        EXPECT_EQ(AudioComponentInstanceNew(failingComponent(), &instance), c.expected);
        EXPECT_EQ(instance, nullptr);
    }
    // The setting is static: left in place, it would make later opens of this component fail too.
    TestFailing::failure = F::kNone;
    AUTestHost fine(failingComponent());
    EXPECT_EQ(fine.openStatus(), noErr);
}

TEST(AUComponent, CallsWithoutAnOpenUnitAnswerParamErr) {
    EXPECT_EQ(AudioUnitInitialize(nullptr), paramErr);
    Float32 value = 0;
    EXPECT_EQ(AudioUnitGetParameter(nullptr, 0, 0, 0, &value), paramErr);
    // An entry point asked anything but open with no unit stored.
    ComponentParameters p{};
    p.what = kAudioUnitInitializeSelect;
    EXPECT_EQ(TestSineEntry(&p, nullptr), paramErr);
    EXPECT_EQ(TestSineEntry(nullptr, nullptr), paramErr);
    // Disposing of a handle twice, or of a made-up one, is refused.
    AudioComponentInstance instance = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(sineComponent(), &instance), noErr);
    EXPECT_EQ(AudioComponentInstanceDispose(instance), noErr);
    EXPECT_EQ(AudioComponentInstanceDispose(instance), badComponentInstance);
}

// Hosts open instances from several threads; construction is serialised
// by the process-wide open mutex (TestSine's constructor notices overlaps).
TEST(AUComponent, OpeningFromManyThreadsIsSerialised) {
    TestSine::overlapped = false;
    std::vector<std::thread> threads;
    // Sized up front, so each thread writes its own slot without a lock or a reallocation. A slot
    // left at -1 would fail the comparison.
    std::vector<OSStatus> results(6, -1);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &results] {
            AudioComponentInstance instance = nullptr;
            // Odd threads open through the factory and even ones through the entry point, so both
            // ways compete for the same mutex.
            results[size_t(t)] = AudioComponentInstanceNew(sineComponent(t % 2 == 1), &instance);
            if (instance) AudioComponentInstanceDispose(instance);
        });
    // The results and the static flag are read only after all threads have finished.
    for (auto& t : threads) t.join();
    EXPECT_EQ(results, std::vector<OSStatus>(6, noErr));
    EXPECT_FALSE(TestSine::overlapped);
}
