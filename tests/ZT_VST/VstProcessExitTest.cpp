// The product's VST 2.4 module in a host that exits with an effect still
// open: the process's exit runs the module's static destructors first, and
// the host's exit handler then suspends and closes the effect (effClose)
// and unloads the module. The process ends with the status it chose and no
// sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "tests/support/LateExit.h"

using namespace ZT_VST2;

namespace {

HostedEffect* g_vstExitEffect = nullptr;

void vstExitLoadAndPlay() {
    std::string error;
    g_vstExitEffect = HostedEffect::load(ZT_PULSEMIRE_VST2, HostSettings(), &error).release();
    if (g_vstExitEffect == nullptr) std::_Exit(90);
    HostedEffect& effect = *g_vstExitEffect;
    effect.open();
    effect.setSampleRate(48000.0f);
    effect.setBlockSize(512);
    effect.resume();
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    effect.processBlock({{0, 0x90, 60, 100}}, nullptr, outputs, 512);
}

// Suspend, effClose, then the module goes.
void vstExitTearDown() {
    delete g_vstExitEffect;
}

}  // namespace

TEST(PulsemireVst2Exit, AnEffectOpenAtExitIsClosedAfterTheStaticDestructors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(5, &vstExitLoadAndPlay, &vstExitTearDown),
                testing::ExitedWithCode(5),
                ZT_Test::lateTeardownLogged("done ZT_VST_base::~ZT_VST_base ()"));
}
