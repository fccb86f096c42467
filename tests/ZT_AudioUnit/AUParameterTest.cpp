// Parameters of the two Audio Unit classes: the two id spaces, clamping,
// information, value strings, clump names, and automation with listener
// notification in both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Test;

namespace {

// The tests drive a TestUnit through the same property and parameter calls a host makes, then
// compare the answers with the engine behind it. Published ids and internal ids both lead to one
// engine parameter, so a value set through either id space is read back through the host and
// directly from the engine. Most of the tests loop over the effect and the instrument, because the
// two classes differ in what they answer for internal ids. Each pass builds its own unit, so no
// values carry over from one class to the other.
OSStatus parameterInfo(TestUnit& u, AudioUnitParameterID id, AudioUnitParameterInfo& out) {
    // Clearing first means that a field the unit leaves alone reads as zero or null. The later
    // check for a null cfNameString relies on this, since the same variable could otherwise hold
    // an old pointer.
    out = {};
    return u.host.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, out);
}

}  // namespace

TEST(AUParameters, BothIdSpacesClampToTheRecordsRange) {
    // One capture spans both passes, and its text is examined after the loop, so it holds what the
    // effect and the instrument logged together.
    ZT_Test::LogCapture log;
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        struct Case {
            const char* why;
            AudioUnitParameterID id;
            float set, expected;
            AUTestModule::Local local;
        };
        // Each row names the id the host uses and the engine parameter it must land on. Gain set
        // to 7.0 ends at its maximum 2.0, mode set to -4.0 ends at its minimum 1.0, and the
        // integer count set to 2.6 is rounded to 3.0 rather than cut to 2.0.
        const Case cases[] = {
            {"published, in range", u.published(AUTestModule::kGain), 0.5f, 0.5f,
             AUTestModule::kGain},
            {"published, above", u.published(AUTestModule::kGain), 7.0f, 2.0f, AUTestModule::kGain},
            {"published integer, below", u.published(AUTestModule::kMode), -4.0f, 1.0f,
             AUTestModule::kMode},
            {"internal, above", u.internal(AUTestModule::kDepth), 3.0f, 1.0f, AUTestModule::kDepth},
            {"internal, below", u.internal(AUTestModule::kDepth), -3.0f, -1.0f,
             AUTestModule::kDepth},
            {"internal integer, rounded", u.internal(AUTestModule::kCount), 2.6f, 3.0f,
             AUTestModule::kCount},
        };
        // The rows run in order on one unit, and the later check of the platform's store depends
        // on it: the gain row with 7.0 must be the last one that touches gain.
        for (const Case& c : cases) {
            ASSERT_EQ(u.host.setParameter(c.id, c.set), noErr) << c.why;
            EXPECT_EQ(u.value(c.local), c.expected) << c.why;
            // Starting from -1 makes the noErr check meaningful, because the call has to write the
            // status itself.
            OSStatus status = -1;
            EXPECT_EQ(u.host.parameter(c.id, &status), c.expected) << c.why;
            EXPECT_EQ(status, noErr) << c.why;
        }
        // The platform's store keeps the published values for the class
        // info, not the internal ones.
        auto* globals = unitOf(u.host.unit()).Globals();
        // The host last sent 7.0 for gain, so 2.0 here shows that the store holds the clamped
        // value and not the one that was sent.
        EXPECT_EQ(globals->GetParameter(u.published(AUTestModule::kGain)), 2.0f);
        EXPECT_FALSE(globals->HasParameter(u.internal(AUTestModule::kDepth)));

        // Ids without a record are logged, never refused.
        const AudioUnitParameterID unknownPublished = 9999, unknownInternal = 10000 + 90000;
        EXPECT_EQ(u.host.setParameter(unknownPublished, 1.0f), noErr);
        EXPECT_EQ(u.host.setParameter(unknownInternal, 1.0f), noErr);
        OSStatus status = -1;
        // The id was set to 1.0 just above with noErr, yet reads as 0.0: an unknown id accepts a
        // value without handing it back.
        EXPECT_EQ(u.host.parameter(unknownInternal, &status), 0.0f);
        EXPECT_EQ(status, noErr);
        EXPECT_EQ(u.host.parameter(unknownPublished, &status), 0.0f);
    }
    const std::string text = log.text();
    for (const char* line :
         {"Ouch! ZentrixMD::SetParameter 2 (automatable)", "Ouch! ZentrixMD::SetParameter 1",
          "Ouch! ZentrixMD::GetParameter 1", "Ouch! ZentrixMD::GetParameter 2 (automatable)"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The engine was not asked for the records of unknown ids: no call
    // stacks from the audio thread.
    EXPECT_EQ(text.find("(773)"), std::string::npos);
}

// Automation that is not a number stops at the engine's NaN guard in both
// id spaces (logged, the value stays); infinities clamp like any value
// beyond the range.
TEST(AUParameters, NaNNeverReachesTheEngine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        struct Case {
            AudioUnitParameterID id;
            AUTestModule::Local local;
            float before, set, expected;
        };
        // NaN compares false with everything, so ordinary minimum and maximum tests cannot be
        // relied on to stop it, while an infinity compares normally and ends at a limit. Gain at
        // 0.5 stays 0.5 after NaN but becomes 2.0 after plus infinity; depth goes from 0.25 to
        // -1.0 after minus infinity.
        const Case cases[] = {
            {u.published(AUTestModule::kGain), AUTestModule::kGain, 0.5f, nan, 0.5f},
            {u.internal(AUTestModule::kDepth), AUTestModule::kDepth, 0.25f, nan, 0.25f},
            {u.published(AUTestModule::kGain), AUTestModule::kGain, 0.5f, inf, 2.0f},
            {u.internal(AUTestModule::kDepth), AUTestModule::kDepth, 0.25f, -inf, -1.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.id << " set to " << c.set);
            // A known value goes in first, so that "the value stays" can be told apart from a
            // reset to some default.
            ASSERT_EQ(u.host.setParameter(c.id, c.before), noErr);
            // The capture starts after the preparing call and is renewed for each case, so its
            // text belongs to the one call under test.
            ZT_Test::LogCapture log;
            ASSERT_EQ(u.host.setParameter(c.id, c.set), noErr);
            EXPECT_EQ(u.value(c.local), c.expected);
            // The comparison works both ways: the message must appear for NaN and must be absent
            // for the infinities.
            EXPECT_EQ(log.text().find("refuses a value that is not a number") != std::string::npos,
                      std::isnan(c.set))
                << log.text();
        }
    }
}

TEST(AUParameters, InformationOfBothClasses) {
    struct Case {
        const char* why;
        bool instrument;
        AUTestModule::Local local;
        bool internalId;
        OSStatus result;
        AudioUnitParameterUnit unit;
        AudioUnitParameterOptions flags;
        const char* unitName;
    };
    constexpr AudioUnitParameterOptions kFloat = 0xC0900000, kInteger = 0xC0100000,
                                        kNamed = 0x08000010;
    const Case cases[] = {
        {"effect float", false, AUTestModule::kGain, false, noErr, 0, kFloat | kNamed, nullptr},
        {"effect integer", false, AUTestModule::kMode, false, noErr, 1, kInteger | kNamed, nullptr},
        {"effect internal id", false, AUTestModule::kDepth, true, noErr, 0, kFloat, nullptr},
        {"effect meter", false, AUTestModule::kLevel, true, noErr, 0, 0x40900000, nullptr},
        {"instrument named unit", true, AUTestModule::kGain, false, noErr, 14, kFloat | kNamed,
         nullptr},
        {"instrument custom unit", true, AUTestModule::kWarmth, false, noErr, 26, kFloat | kNamed,
         "Warmth"},
        {"instrument integer", true, AUTestModule::kMode, false, noErr, 1, kInteger | kNamed,
         nullptr},
        {"instrument internal id", true, AUTestModule::kDepth, true, kAudioUnitErr_InvalidParameter,
         0, 0, nullptr},
    };
    // A new unit per row keeps the expectations independent of row order.
    for (const Case& c : cases) {
        TestUnit u(c.instrument);
        AudioUnitParameterInfo info{};
        const AudioUnitParameterID id = c.internalId ? u.internal(c.local) : u.published(c.local);
        ASSERT_EQ(parameterInfo(u, id, info), c.result) << c.why;
        // A refused request has no information to compare. This is the row where the instrument is
        // asked about an internal id, which the effect does answer.
        if (c.result != noErr) continue;
        // The engine's own record is the reference, looked up by engine id whichever id space the
        // host used. The limits, default and name are therefore not repeated in the table.
        const ZT_parameter& r = *u.engine.getParamInfo(u.engine.id(c.local), false);
        EXPECT_STREQ(info.name, r.longName) << c.why;
        EXPECT_EQ(info.unit, c.unit) << c.why;
        EXPECT_EQ(info.flags, c.flags) << c.why;
        // Clump ids are module indexes shifted by one, so module 0 is clump 1 and clump 0 never
        // stands for a module.
        EXPECT_EQ(info.clumpID, UInt32(r.moduleIndex + 1)) << c.why;
        EXPECT_EQ(info.minValue, r.minValue) << c.why;
        EXPECT_EQ(info.maxValue, r.maxValue) << c.why;
        EXPECT_EQ(info.defaultValue, r.defaultValue) << c.why;
        // kNamed shares no bits with the other flag values in the table, so this is true for
        // exactly the rows that add it, which are the published ids.
        if (c.flags & kNamed) {
            EXPECT_EQ(ZT_CF::toStdString(info.cfNameString), r.longName) << c.why;
            // The name arrives with a reference that the caller owns, so it is released once its
            // text has been compared.
            CFRelease(info.cfNameString);
        } else {
            EXPECT_EQ(info.cfNameString, nullptr) << c.why;
        }
        // The unit keeps its custom unit names; the host does not release them.
        EXPECT_EQ(ZT_CF::toStdString(info.unitName), c.unitName ? c.unitName : "") << c.why;
    }
    // Other scopes have no parameters.
    TestUnit u(false);
    // The request is made directly because parameterInfo always asks in the global scope. The same
    // gain id is valid there, so the scope alone accounts for the error.
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    EXPECT_EQ(
        AudioUnitGetProperty(u.host.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Input,
                             u.published(AUTestModule::kGain), &info, &size),
        kAudioUnitErr_InvalidParameter);
}

TEST(AUParameters, ValueStringsAndClumpNames) {
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        // With a null out the call passes no data pointer and merely asks whether the property
        // exists; array then stays null and out is never dereferenced. Otherwise the strings are
        // appended to out, so callers clear it between requests.
        auto strings = [&](AudioUnitParameterID id, std::vector<std::string>* out) {
            CFArrayRef array = nullptr;
            UInt32 size = sizeof array;
            OSStatus s =
                AudioUnitGetProperty(u.host.unit(), kAudioUnitProperty_ParameterValueStrings,
                                     kAudioUnitScope_Global, id, out ? &array : nullptr, &size);
            if (s == noErr && array) {
                for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
                    out->push_back(ZT_CF::toStdString(
                        ZT_CF::cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
                // The array belongs to the caller but its elements do not, so their text is copied
                // before the array is released.
                CFRelease(array);
            }
            return s;
        };
        std::vector<std::string> names;
        ASSERT_EQ(strings(u.published(AUTestModule::kMode), &names), noErr);
        EXPECT_EQ(names, (std::vector<std::string>{"Low", "Mid", "High"}));
        // Asking whether there are strings answers yes for any id; asking
        // for them answers -10879 where there are none.
        EXPECT_EQ(strings(u.published(AUTestModule::kGain), nullptr), noErr);
        names.clear();
        EXPECT_EQ(strings(u.published(AUTestModule::kGain), &names), kAudioUnitErr_InvalidProperty);
        // Internal ids: only the instrument looks them up.
        names.clear();
        EXPECT_EQ(strings(u.internal(AUTestModule::kMode), &names),
                  instrument ? noErr : kAudioUnitErr_InvalidProperty);
        // The instrument finds the same three names through the internal id as through the
        // published one; the effect adds nothing to the cleared list.
        EXPECT_EQ(names.size(), instrument ? 3u : 0u);

        // Clump n is module n - 1; a host short of room gets the short name.
        const int32_t clump = u.engine.module->getModuleIndex() + 1;
        // The request carries data both ways: the clump id and wanted length go in, and the name
        // comes back in the same structure. On failure the caller's string is left as it was.
        auto clumpName = [&](SInt32 id, SInt32 length, std::string* out) {
            AudioUnitParameterNameInfo request{id, length, nullptr};
            OSStatus s = u.host.get(kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global,
                                    0, request);
            if (s == noErr) {
                *out = ZT_CF::toStdString(request.outName);
                CFRelease(request.outName);
            }
            return s;
        };
        std::string name;
        ASSERT_EQ(clumpName(clump, kAudioUnitParameterName_Full, &name), noErr);
        EXPECT_EQ(name, "Test");
        ASSERT_EQ(clumpName(clump, 0, &name), noErr);
        EXPECT_EQ(name, "Test");
        // "Test" needs four characters, so a limit of 3 selects the short name "Tst". A length of
        // 0 counts as no limit, as the request before this shows.
        ASSERT_EQ(clumpName(clump, 3, &name), noErr);
        EXPECT_EQ(name, "Tst");
        // Valid clumps run from 1 to the number of modules, so this request and the next one probe
        // the ids just outside both ends.
        EXPECT_EQ(clumpName(0, 0, &name), kAudioUnitErr_InvalidProperty);
        EXPECT_EQ(clumpName(u.engine.getNumModules() + 1, 0, &name), kAudioUnitErr_InvalidProperty);
    }
}

// A host automates a published parameter: the engine takes the value and
// every other listener hears it; the sender does not hear itself. When the
// engine changes a parameter itself (a MIDI assignment, the editor), the
// host hears it the same way.
TEST(AUParameters, AutomationNotifiesListeners) {
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        const AudioUnitParameterID gain = u.published(AUTestModule::kGain);
        ListenerLog host, editor;
        ASSERT_EQ(host.watchParameter(u.host.unit(), gain), noErr);
        ASSERT_EQ(editor.watchParameter(u.host.unit(), gain), noErr);

        // The third argument names the sending listener, which is how the notification can leave
        // the sender out.
        ASSERT_EQ(u.host.setParameter(gain, 0.25f, host.listener()), noErr);
        EXPECT_EQ(u.value(AUTestModule::kGain), 0.25f);
        // Entries are examined after pumping, since an empty host log before delivery would prove
        // nothing. This one pump serves the editor's log as well.
        host.pump();
        ASSERT_EQ(editor.entries.size(), 1u);
        EXPECT_EQ(editor.entries[0].value, 0.25f);
        EXPECT_TRUE(host.entries.empty());

        // Without this the editor's log would still hold the 0.25 entry, and the count of one
        // below would not be about the second change.
        editor.entries.clear();
        // The value is stored before the callback because the callback passes a code and the
        // parameter's id but no value. The listeners can hear 1.75 only if the engine already
        // holds it.
        u.engine.setParameterValue(u.engine.id(AUTestModule::kGain), false, 1.75f);
        u.engine.callHostCallback(1, u.engine.id(AUTestModule::kGain));
        host.pump();
        ASSERT_EQ(host.entries.size(), 1u);
        EXPECT_EQ(host.entries[0].value, 1.75f);
        EXPECT_EQ(editor.entries.size(), 1u);
        EXPECT_EQ(u.host.parameter(gain), 1.75f);
    }
}
