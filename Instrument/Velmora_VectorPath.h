// Which vector code the voice engine's per-sample path runs on this
// processor: SSE2, which every x86-64 processor has and which stays the
// reference; AVX2 with FMA (fused multiply-adds, one-instruction floors,
// three-operand forms that spare SSE2's register copies), one voice in four
// lanes; or the same with two voices in eight lanes, the voice circuit
// rendering its voices in pairs (Velmora_OscPairs.h). All are compiled
// from the same source (Velmora_OscSignalPathBody.h), the AVX2 ones with
// function-level target options, so that the module itself still loads on
// any x86-64 processor.
//
// The processor is asked once, while the program loads (CPUID). The engine
// asks active() whenever it hands out its process function (at engage and
// after a rate or set-up change), so the choice holds for a whole engine.
//
// The environment variable ZT_VOICE_PATH ("sse2", "avx2" or "avx2x2", read
// at load)
// and force() (tests) choose a path by hand: what a CI machine needs to
// run the tests on both, and what a render needs to compare them. A path
// this processor cannot run is never chosen; SSE2 plays instead.
//
// Thread contract: any thread. force() takes effect for process functions
// handed out after it; it is a relaxed atomic, no lock.
#pragma once

#include <cstdint>
#include <optional>

// kSse2EverySample is the SSE2 path rewriting every per-sample input at
// every sample, as it did before it learned to skip what does not move: the
// reference the tests hold the SSE2 path to, bit for bit. Only force()
// chooses it.
enum class Velmora_VectorPath : int32_t {
    kSse2 = 0,
    kAvx2 = 1,
    kSse2EverySample = 2,
    kAvx2Pairs = 3,
};

namespace Velmora_VectorPaths {

// Whether this processor runs `path` (the SSE2 ones always; the AVX2 ones
// need AVX2 and FMA and an operating system that saves the YMM registers).
bool supported(Velmora_VectorPath path);

// The path engines choose now: the forced one, else ZT_VOICE_PATH's, else
// the fastest this processor runs; always a supported one.
Velmora_VectorPath active();

// Test hook: forces `path` (nullopt: no forcing) for process functions
// handed out from now on; answers the forcing it replaced.
std::optional<Velmora_VectorPath> force(std::optional<Velmora_VectorPath> path);

// "SSE2", "AVX2+FMA", "AVX2+FMA pairs" or "SSE2 every sample", for reports
// and test names.
const char* name(Velmora_VectorPath path);

}  // namespace Velmora_VectorPaths
