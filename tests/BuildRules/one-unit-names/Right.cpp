// The other file of the fixture's target (see Left.cpp).

#include "Left.h"

namespace Shared {

namespace {

// Planted: the same names as Left.cpp's, with other parameters (an
// overload in one unit, which no compiler reports).
bool isBlank(unsigned char c) {
    return c >= 1 && c <= 32;
}
constexpr long kLimit = 64;

TEST(Suite, Case) {
    auto lambda = [] { return 1; };
}

}  // namespace

int shared(long v) {
    return int(v);
}
struct Holder {
    static int size() { return 1; }
    static constexpr int kCount = 2;
};
int Holder2::count() {
    static int count = 0;
    return ++count;
}

}  // namespace Shared

static int twiceOver(int v) {
    return 4 * v;
}

extern "C" int entryPoint2(int v) {
    return v;
}
