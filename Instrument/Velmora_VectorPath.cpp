#include "Instrument/Velmora_VectorPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "ZentrixFrame/ZT_Log.h"

namespace Velmora_VectorPaths {

namespace {

// -1: nothing forced; else a Velmora_VectorPath. -2: ZT_VOICE_PATH names
// no path.
constexpr int32_t kNone = -1;
constexpr int32_t kUnknown = -2;

bool processorHasAvx2() {
    // libgcc's CPUID reading; it also checks (XGETBV) that the operating
    // system saves the YMM registers. Called while the program loads, so
    // the explicit init comes first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

int32_t fromEnvironment() {
    const char* text = std::getenv("ZT_VOICE_PATH");
    if (!text) return kNone;
    if (std::strcmp(text, "sse2") == 0) return int32_t(Velmora_VectorPath::kSse2);
    if (std::strcmp(text, "avx2") == 0) return int32_t(Velmora_VectorPath::kAvx2);
    if (std::strcmp(text, "avx2x2") == 0) return int32_t(Velmora_VectorPath::kAvx2Pairs);
    return kUnknown;
}

const bool g_avx2 = processorHasAvx2();
const int32_t g_environment = fromEnvironment();
std::atomic<int32_t> g_forced{kNone};
std::atomic<bool> g_environmentReported{false};

// Once per process, at the first choice (the log is not set up while the
// program loads): a ZT_VOICE_PATH that cannot be followed.
void reportEnvironment() {
    if (g_environment == kNone || g_environmentReported.exchange(true)) return;
    if (g_environment == kUnknown) {
        ZT_STD::printv(
            "Velmora_VectorPaths: ZT_VOICE_PATH is none of sse2, avx2 and avx2x2; ignored");
    } else if (!supported(Velmora_VectorPath(g_environment))) {
        ZT_STD::printv(
            "Velmora_VectorPaths: ZT_VOICE_PATH=%s, but this processor lacks AVX2 or FMA; the "
            "SSE2 path plays",
            g_environment == int32_t(Velmora_VectorPath::kAvx2Pairs) ? "avx2x2" : "avx2");
    }
}

Velmora_VectorPath orSse2(int32_t path) {
    const auto p = Velmora_VectorPath(path);
    return supported(p) ? p : Velmora_VectorPath::kSse2;
}

}  // namespace

bool supported(Velmora_VectorPath path) {
    return path == Velmora_VectorPath::kSse2 || path == Velmora_VectorPath::kSse2EverySample ||
           ((path == Velmora_VectorPath::kAvx2 || path == Velmora_VectorPath::kAvx2Pairs) &&
            g_avx2);
}

Velmora_VectorPath active() {
    reportEnvironment();
    const int32_t forced = g_forced.load(std::memory_order_relaxed);
    if (forced != kNone) return orSse2(forced);
    if (g_environment >= 0) return orSse2(g_environment);
    return g_avx2 ? Velmora_VectorPath::kAvx2Pairs : Velmora_VectorPath::kSse2;
}

std::optional<Velmora_VectorPath> force(std::optional<Velmora_VectorPath> path) {
    const int32_t was = g_forced.exchange(path ? int32_t(*path) : kNone, std::memory_order_relaxed);
    if (was == kNone) return std::nullopt;
    return Velmora_VectorPath(was);
}

const char* name(Velmora_VectorPath path) {
    switch (path) {
        case Velmora_VectorPath::kAvx2:
            return "AVX2+FMA";
        case Velmora_VectorPath::kAvx2Pairs:
            return "AVX2+FMA pairs";
        case Velmora_VectorPath::kSse2EverySample:
            return "SSE2 every sample";
        default:
            return "SSE2";
    }
}

}  // namespace Velmora_VectorPaths
