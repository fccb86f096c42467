// The demo as pulsemire-render --demo plays it (default patch, 512-frame
// blocks, 48 kHz, the phrase and its 2 s tail: 10 s of sound, about 3 s of
// this test under the sanitizers) on the voice engine's vector paths: the
// SSE2 path gives the bits of its every-sample reference, the AVX2+FMA
// paths (one voice per register, voices in pairs) stay within the
// tolerance stated in tests/support/VectorPaths.h.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/CollectedAudio.h"
#include "tests/support/VectorPaths.h"
#include "tools/Render/ZT_RenderJob.h"

using namespace ZT_Render;
using namespace ZT_Test;

namespace {

CollectedAudio renderDemoOn(Velmora_VectorPath path) {
    ForcedVectorPath forced(path);
    restartSharedGenerators();
    Options options;
    Job job;
    int64_t end = 0;
    job.events = demoPhrase(options.rate, end);
    job.frames = end + int64_t(2.0 * options.rate);
    CollectedAudio out;
    Rendered report;
    std::string error;
    EXPECT_TRUE(renderDirect(options, job, out.sink(), report, error)) << error;
    return out;
}

}  // namespace

TEST(DemoVectorPath, TheDemoSoundsAlikeOnBothPaths) {
    const CollectedAudio reference = renderDemoOn(Velmora_VectorPath::kSse2EverySample);
    const CollectedAudio sse2 = renderDemoOn(Velmora_VectorPath::kSse2);
    ASSERT_FALSE(sse2.left.empty());
    EXPECT_EQ(stereoHash(reference.left, reference.right), stereoHash(sse2.left, sse2.right));

    if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2)) GTEST_SKIP();
    for (const Velmora_VectorPath path :
         {Velmora_VectorPath::kAvx2, Velmora_VectorPath::kAvx2Pairs}) {
        const CollectedAudio fast = renderDemoOn(path);
        const StereoDifference d = stereoDifference(sse2.left, sse2.right, fast.left, fast.right);
        std::printf("demo %s against SSE2: %.1f dB, largest %.3g\n",
                    Velmora_VectorPaths::name(path), d.decibels, d.largest);
        EXPECT_LE(d.decibels, kVectorPathMaxDifferenceDb) << Velmora_VectorPaths::name(path);
        EXPECT_LE(d.largest, kVectorPathMaxSampleDifference) << Velmora_VectorPaths::name(path);
    }
}
