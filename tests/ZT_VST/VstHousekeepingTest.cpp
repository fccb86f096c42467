// The engine's housekeeping inside a VST 2.4 host, with nothing pumping any
// loop of ours (as in every real host): a MIDI learn is saved to its file,
// what the timer tells the host (audioMasterIOChanged after the latency
// report) reaches it on its main thread at its next call, and unloading the
// module joins the housekeeping thread.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "Platform/ZT_Housekeeping.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_VST/support/VstTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/LearnableParameter.h"
#include "tests/support/TestSupport.h"

using namespace ZT_VST2;

namespace {

// The product's effect made in this process, by the module's own factory.
AEffect* vstHousekeepingEntry(audioMasterCallback host) {
    return pluginMain(host, [](audioMasterCallback h) { return ZT_VST_base::createPlugin(h); });
}

}  // namespace

TEST(VstHousekeeping, AMidiLearnIsSavedWithNothingPumpingOurLoop) {
    ZT_Test::LogCapture log;
    std::string error;
    auto effect = HostedEffect::create(HostModule::inProcess(&vstHousekeepingEntry, "Pulsemire"),
                                       HostSettings(), &error);
    ASSERT_TRUE(effect) << error;
    ZT_Test::openAt48k(*effect);
    auto* base = dynamic_cast<ZT_VST_base*>(static_cast<AudioEffectX*>(effect->effect()->object));
    ASSERT_NE(base, nullptr);
    ZT_AudioMan& engine = *base->getAudioMan();
    EXPECT_TRUE(ZT_Platform::Housekeeping::instance().running());
    const ZT_parameter* target = ZT_Test::firstLearnableParameter(engine);
    ASSERT_NE(target, nullptr);
    engine.startMidiLearn(target->ParamID);
    std::vector<float> left(64), right(64);
    float* outputs[] = {left.data(), right.data()};
    effect->processBlock({{0, 0xB0, 20, 64}}, nullptr, outputs, 64);

    const auto path = MidiAssignMap::filePath("Vorn", "Pulsemire", "Pulsemire");
    ASSERT_TRUE(path);
    ASSERT_TRUE(ZT_Test::waitUntil(
        [&] { return ZT_Test::readFile(*path).find("1:20=") != std::string::npos; }, 10.0))
        << "nobody saved the learn";
    EXPECT_EQ(effect->callsFromOtherThreads(), 0);
}

// The product's module as a host loads it, without the base latency buffer
// (a preference of the user's): a block that is no whole number of 16-frame
// slices makes the engine switch the buffer on; its timer then reports the
// new latency, which the effect tells the host (audioMasterIOChanged) on
// the host's main thread, at its next call. The housekeeping thread is
// joined when the library goes.
TEST(VstHousekeeping, TheTimersNewsReachesTheMainThreadAndUnloadingJoinsTheThread) {
    ZT_Test::LogCapture log;
    const auto folder =
        SFindDirectory(ZT_FolderType::MakerData, ZT_FolderDomain::User, "Vorn", "Pulsemire",
                       "Pulsemire", ZT_FolderCreateMode::CreateIfMissing);
    ASSERT_TRUE(folder);
    std::ofstream((*folder / "com.Vorn.Pulsemire.Preferences.txt").string())
        << "V_PROPERTY name='Preference' id='1' value='AudioPrefs:BaseLatencyBuffer16:NO'\n";
    const int before = ZT_Test::threadsNamed("zt-housekeeping");
    {
        std::string error;
        auto effect = HostedEffect::load(ZT_PULSEMIRE_VST2, HostSettings(), &error);
        ASSERT_TRUE(effect) << error;
        ZT_Test::openAt48k(*effect);
        EXPECT_TRUE(ZT_Test::waitUntil(
            [&] { return ZT_Test::threadsNamed("zt-housekeeping") == before + 1; }, 10.0));
        EXPECT_EQ(effect->initialDelay(), 0) << "no base latency buffer";
        // The latency engage settled on is reported first.
        auto reported = [&] {
            effect->programName();  // the host's main-thread calls go on
            return effect->record().ioChanged > 0;
        };
        ZT_Test::waitUntil(reported, 1.0);
        effect->clearRecord();
        std::vector<float> left(100), right(100);
        float* outputs[] = {left.data(), right.data()};
        effect->processBlock({}, nullptr, outputs, 100);
        ASSERT_TRUE(ZT_Test::waitUntil(reported, 10.0));
        EXPECT_EQ(effect->initialDelay(), 16);
        EXPECT_EQ(effect->callsFromOtherThreads(), 0) << "a host call off the main thread";
    }
    EXPECT_EQ(ZT_Test::threadsNamed("zt-housekeeping"), before) << "joined when unloaded";
}
