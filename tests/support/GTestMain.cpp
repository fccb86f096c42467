// The test programs' main. CTest starts a program once per GoogleTest suite
// (cmake/zt-add-suites.cmake: a sanitized program's start and exit cost 0.35
// to 0.7 s of CPU), so a suite whose every selected case skipped itself must
// say so in the exit status: 77, which the suites' CTest tests take as
// "skipped" (SKIP_RETURN_CODE there). A suite in which one case ran and
// passed passes; any failure fails, with GoogleTest's own status.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    constexpr int allSkipped = 77;
    if (result == 0 && unit.skipped_test_count() > 0 &&
        unit.skipped_test_count() == unit.test_to_run_count())
        return allSkipped;
    return result;
}
