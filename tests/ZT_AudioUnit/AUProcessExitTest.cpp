// Both Audio Unit classes, with the product's engine, in a host that exits
// with them open: the process's exit runs the static destructors of
// everything made after the host's exit handler (the engines' process-wide
// objects and the component registry among them), and the handler then
// closes the units. The process ends with the status it chose and no
// sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/support/LateExit.h"

namespace {

ZT_Test::AUTestHost* g_auExitInstrument = nullptr;
ZT_Test::AUTestHost* g_auExitEffect = nullptr;

void auExitLoadAndPlay() {
    // The shipped entry points: the product's engine.
    g_auExitInstrument = new ZT_Test::AUTestHost(ZT_Test::productInstrumentComponent());
    g_auExitEffect = new ZT_Test::AUTestHost(ZT_Test::productEffectComponent());
    for (ZT_Test::AUTestHost* host : {g_auExitInstrument, g_auExitEffect}) {
        if (host->openStatus() != noErr) std::_Exit(90);
        const UInt32 inputs = host == g_auExitEffect ? 2 : 0;
        if (host->configure(48000, inputs, 2, 512) != noErr || host->initialize() != noErr)
            std::_Exit(91);
        if (inputs > 0 &&
            host->feedInput(0, {std::vector<float>(512), std::vector<float>(512)}) != noErr)
            std::_Exit(92);
        host->midi(0x90, 60, 100);
        if (host->render(512) != noErr) std::_Exit(93);
    }
}

void auExitTearDown() {
    delete g_auExitEffect;
    delete g_auExitInstrument;
}

}  // namespace

TEST(AUProcessExit, UnitsOpenAtExitAreClosedAfterTheStaticDestructors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(3, &auExitLoadAndPlay, &auExitTearDown),
                testing::ExitedWithCode(3),
                testing::AllOf(ZT_Test::lateTeardownLogged("deleted AU MIDIEffect"),
                               testing::HasSubstr("deleted AU MusicDevice")));
}
