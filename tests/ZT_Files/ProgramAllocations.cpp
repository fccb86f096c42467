// The counting operator new and delete of this test program: the parser's
// and the preset list's tests arm the count (tests/support/AllocationCount.h)
// to show that a path allocates nothing.
#include "tests/support/AllocationCounter.h"
