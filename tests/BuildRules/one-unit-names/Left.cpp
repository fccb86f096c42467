// A fixture of the file-local names check (tools/check-one-unit.py --names):
// two files of one target. The planted pair: isBlank and kLimit, defined
// here and in Right.cpp. Every other name here is defined in both files
// too, but is no file-local name of the unit, or is one file's twice.

#include "Left.h"

// Planted: a static helper here, one in an anonymous namespace there.
static bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
static constexpr int kLimit = 32;

// One file's overloads.
static int twice(int v) {
    return 2 * v;
}
static float twice(float v) {
    return 2 * v;
}

namespace Shared {
// External names (in one unit: a redefinition, which the compiler reports).
int shared(int v) {
    return v;
}
// A member: the class's, not the unit's.
struct Holder {
    static int size() { return 1; }
    static constexpr int kCount = 2;
};
int Holder2::count() {
    static int count = 0;  // a function's own
    return ++count;
}
}  // namespace Shared

extern "C" int entryPoint(int v = int{}) {
    return v;
}

namespace {
// A macro's invocation, no definition of the unit.
TEST(Suite, Case) {
    auto lambda = [] { return 1; };
}
const auto kPick = [](int v) { return v > 0 ? 1 : 0; };
}  // namespace

#if defined(LEFT_ONLY)
static int branch(int v) {
#else
static int branch(long v) {
#endif
    return int(v);
}
