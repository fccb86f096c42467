// The fuzz build's coverage counters, reached through the bounds the linker
// gives their section. This file is compiled without coverage of its own
// (fuzz/CMakeLists.txt): in an instrumented file the compiler declares the
// same two names for its own use, and a second declaration took the counters
// away from libFuzzer.
#include "fuzz/ZT_FuzzSupport.h"

#include <cstdint>
#include <cstring>

#ifdef ZT_FUZZ_COUNTERS
extern "C" uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern "C" uint8_t __stop___sancov_cntrs[] __attribute__((weak));
#endif

namespace ZT_Fuzz {

void forgetSetUpCoverage() {
#ifdef ZT_FUZZ_COUNTERS
    uint8_t* const first = __start___sancov_cntrs;
    uint8_t* const end = __stop___sancov_cntrs;
    if (first != nullptr && end > first) std::memset(first, 0, size_t(end - first));
#endif
}

}  // namespace ZT_Fuzz
