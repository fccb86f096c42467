// The entry of one fuzz target: a function over one reader of outside input
// (patch text, GUI scripts, preset files, archives ...), written once and
// built two ways.
//
//   ZT_FUZZ_TARGET(png) { ...read data[0 .. size)...; return 0; }
//
// - The fuzz build (CMake preset "fuzz", ZT_FUZZ_ENGINE defined) makes one
//   program per target: the macro becomes libFuzzer's entry point
//   LLVMFuzzerTestOneInput and the engine calls it millions of times.
// - The test build compiles every target into one replay program
//   (tests/fuzz): the macro registers the function under its name, and the
//   replay tests hand it each file of fuzz/corpus/<name> and
//   fuzz/reproducers/<name> under ASan and UBSan, without an engine.
// Both run the targets in the scratch home of ZT_FuzzSupport.h.
//
// Design rules of a target:
// - It calls the reader itself, never a whole editor or host, and keeps
//   what is costly to make (an engine, a view manager, a database) from one
//   input to the next, so that it runs thousands of inputs a second.
// - It bounds its own work: no input may cost more than about 10 ms, so
//   that slowness the reader lets an input cause shows as a finding (a
//   time-out) rather than as a slow fuzzer. Where the reader allows large
//   work by design (a big image), the target skips such inputs before the
//   reader sees them.
// - It returns 0; a finding is a crash (a sanitizer report, an abort, or
//   __builtin_trap where the target itself judges the reader's answer).
//
// Thread contract: the fuzzing engine's thread or the replay test's, one
// input at a time; targets keep static state and are not reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/ZT_FuzzSupport.h"

namespace ZT_Fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target {
    std::string name;
    Entry entry;
};

// The replay build's registry, in registration order (static
// initialisation; the order between files is unspecified).
bool registerTarget(const char* name, Entry entry);
const std::vector<Target>& registeredTargets();

}  // namespace ZT_Fuzz

#ifdef ZT_FUZZ_ENGINE
// libFuzzer calls LLVMFuzzerInitialize once before the first input: the
// scratch home is made there, so that even a target that writes no file
// logs into it rather than onto the terminal.
#define ZT_FUZZ_TARGET(name)                                                  \
    static int zt_fuzz_target_##name(const uint8_t* data, size_t size);       \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                      \
        ::ZT_Fuzz::scratchHome();                                             \
        return 0;                                                             \
    }                                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        return zt_fuzz_target_##name(data, size);                             \
    }                                                                         \
    static int zt_fuzz_target_##name(const uint8_t* data, size_t size)
#else
#define ZT_FUZZ_TARGET(name)                                            \
    static int zt_fuzz_target_##name(const uint8_t* data, size_t size); \
    [[maybe_unused]] static const bool zt_fuzz_registered_##name =      \
        ::ZT_Fuzz::registerTarget(#name, &zt_fuzz_target_##name);       \
    static int zt_fuzz_target_##name(const uint8_t* data, size_t size)
#endif
