// A host process that exits with a plug-in instance still alive, for death
// tests: the host registers its exit handler before it loads anything, so
// the process's exit runs the static destructors of everything loaded
// afterwards (the module's, and every function-local static first used by
// the test) before the handler tears the instance down.
//
// Use with GoogleTest's "threadsafe" death-test style, so that the child
// is a fresh process whose statics are all made after the handler:
//
//   GTEST_FLAG_SET(death_test_style, "threadsafe");
//   EXPECT_EXIT(ZT_Test::exitWithInstanceAlive(7, &load, &tearDown),
//               testing::ExitedWithCode(7),
//               ZT_Test::lateTeardownLogged("a line the teardown logs"));
//
// `load` makes and plays the instance (any failure: std::_Exit with a
// status of 90 or more); `tearDown` destroys it the way a host does.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "tests/support/TestSupport.h"

namespace ZT_Test {

namespace lateExitDetail {

inline ScopedHome*& home() {
    static ScopedHome* h = nullptr;  // a pointer: nothing runs at exit
    return h;
}
inline void (*&tearDown())() {
    static void (*f)() = nullptr;
    return f;
}
inline void runAtExit() {
    if (void (*f)() = tearDown()) f();
    delete home();
    home() = nullptr;
}

}  // namespace lateExitDetail

// In the child: an isolated HOME, the exit handler, `load`, then exit with
// `status` while the instance lives.
[[noreturn]] inline void exitWithInstanceAlive(int status, void (*load)(), void (*tearDown)()) {
    lateExitDetail::home() = new ScopedHome;
    lateExitDetail::tearDown() = tearDown;
    std::atexit(&lateExitDetail::runAtExit);
    load();
    std::exit(status);
}

// In the child, before the product's instance is made: the user's
// preferences (in the isolated HOME) ask for the cables in the weight
// "natural", so that the wire paint thread renders them. False when the
// folder cannot be made.
inline bool preferNaturalCables() {
    const auto folder =
        SFindDirectory(ZT_FolderType::MakerData, ZT_FolderDomain::User, "Vorn", "Pulsemire",
                       "Pulsemire", ZT_FolderCreateMode::CreateIfMissing);
    if (!folder) return false;
    writeFile(*folder / "com.Vorn.Pulsemire.Preferences.txt",
              "V_PROPERTY name='Preference' id='0' value='Wire In:WireWeight:natural'\n");
    return true;
}

// The child's standard error (where the log goes in the isolated HOME)
// holds `teardownLine`, a line the teardown logs, and no report of a
// sanitizer.
inline auto lateTeardownLogged(const char* teardownLine) {
    return testing::AllOf(testing::HasSubstr(teardownLine),
                          testing::Not(testing::HasSubstr("Sanitizer")),
                          testing::Not(testing::HasSubstr("runtime error")));
}

}  // namespace ZT_Test
