// The test programs' main. CTest starts a program once per GoogleTest suite
// (cmake/zt-add-suites.cmake: a sanitized program's start and exit cost 0.35
// to 0.7 s of CPU), so a suite whose every selected case skipped itself must
// say so in the exit status: 77, which the suites' CTest tests take as
// "skipped" (SKIP_RETURN_CODE there). A suite in which one case ran and
// passed passes; any failure fails, with GoogleTest's own status.
//
// One FFT set-up lives for the whole run. The last set-up of a process to
// go clears FFTW's planner (a host that unloads the module keeps none of its
// memory), so every engine a test made after the one before had gone
// planned its transforms from nothing (the forward and inverse plan of 2^13
// points: 8 ms of CPU unsanitized, against 0.3 ms with the planner's work
// kept), and a test program makes hundreds of engines. With one set-up
// alive they reuse the planner's work, as the engines of a host with an
// instance open do: the engine's tests took 54-56 s of CPU against 85-88 s
// (the sound-quality suite 27 s against 49 s). The set-up goes
// before the program exits, so the planner is still cleared then and the
// leak check at exit sees what a host would.
#include <gtest/gtest.h>

#include "Platform/ZT_RealFFT.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto planner = ZT_Platform::RealFFT::create(11);
    const int result = RUN_ALL_TESTS();
    planner.reset();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    constexpr int allSkipped = 77;
    if (result == 0 && unit.skipped_test_count() > 0 &&
        unit.skipped_test_count() == unit.test_to_run_count())
        return allSkipped;
    return result;
}
