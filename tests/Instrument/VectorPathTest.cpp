// The voice engine's two vector paths (Velmora_VectorPath.h) on the same
// notes and patches, through the product's real render.
//
// The SSE2 path is the reference: its renders are pinned to the bit by
// goldens (tests/Instrument/goldens/vector_paths.txt, rewritten with
// ZT_UPDATE_GOLDENS=1), so that a speed-up of the shared source that
// changes a single sample shows. The AVX2+FMA path rounds its fused
// multiply-adds once where SSE2 rounds twice; its renders must stay within
// the stated tolerance of the SSE2 path's, sample by sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/VectorPaths.h"
#include "tests/support/VoicePatches.h"

using namespace ZT_Test;

namespace {

using Product = EngineDriver<Pulsemire_AudioMan>;

struct VectorPathRender {
    std::vector<float> left, right;
};

struct VectorPathCase {
    const char* name;
    void (*setUp)(ZT_AudioMan&);
};

void vectorPathVoiceMode(ZT_AudioMan& am, float mode) {
    setPlain(am, "VCC", "Mode", mode);
}

// Every voice mode, a self-oscillating filter, the worst-case modulation
// and the patch an instance starts with (poly).
const VectorPathCase kVectorPathCases[] = {
    {"default", [](ZT_AudioMan&) {}},
    {"worst_case_modulation", worstCaseModulation},
    {"self_oscillating_filter",
     [](ZT_AudioMan& am) {
         setPlain(am, "Filt1", "FMSrc", 8);  // Osc1
         setPlain(am, "Filt1", "Cutoff", 70);
         setPlain(am, "Filt1", "KeyFol", 50);
         setPlain(am, "Filt1", "Res", 100);
         setPlain(am, "PhsIV", "OutSrc1", 12);  // Lowpass1
     }},
    {"mono", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 1); }},
    {"legato", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 2); }},
    {"duo", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 3); }},
};

// A phrase of 28 blocks of 512 frames (0.3 s at 48 kHz): a chord of four
// notes struck apart, a fifth note over it while the lowest ends, pitch
// bend and mod wheel, then the release. The settings' smoothing is still
// moving when the first note starts, so moving ramps play as well as still
// ones. The shared generators start from their load state, so a render
// does not depend on what the process played before.
VectorPathRender playVectorPathPhrase(Velmora_VectorPath path, void (*setUp)(ZT_AudioMan&)) {
    ForcedVectorPath forced(path);
    restartSharedGenerators();
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    setUp(p.audioMan);
    VectorPathRender out;
    for (int32_t b = 0; b < 28; ++b) {
        if (b == 2) {
            p.note(0, 48.0f, 100.0f, 0);
            p.note(0, 55.0f, 90.0f, 64);
            p.note(0, 60.0f, 80.0f, 128);
            p.note(0, 64.0f, 110.0f, 300);
        } else if (b == 8) {
            p.note(0, 67.0f, 80.0f, 17);
            p.note(0, 48.0f, 0.0f, 200);
        } else if (b == 12) {
            p.event(ZT_MidiEvent_PitchBend, 0, 0.0f, 0.5f, 5);
            p.event(ZT_MidiEvent_Controller, 0, 1.0f, 0.7f, 40);
        } else if (b == 16) {
            for (float key : {55.0f, 60.0f, 64.0f, 67.0f}) p.note(0, key, 0.0f, 33);
        }
        p.render(512);
        out.left.insert(out.left.end(), p.left.begin(), p.left.end());
        out.right.insert(out.right.end(), p.right.begin(), p.right.end());
    }
    return out;
}

}  // namespace

TEST(VectorPath, TheProcessorsPathIsChosenAndAForcedOneHolds) {
    EXPECT_TRUE(Velmora_VectorPaths::supported(Velmora_VectorPath::kSse2));
    {
        ForcedVectorPath forced(Velmora_VectorPath::kSse2);
        EXPECT_EQ(Velmora_VectorPaths::active(), Velmora_VectorPath::kSse2);
        {
            ForcedVectorPath inner(Velmora_VectorPath::kAvx2);
            EXPECT_EQ(Velmora_VectorPaths::active(),
                      Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2)
                          ? Velmora_VectorPath::kAvx2
                          : Velmora_VectorPath::kSse2);
        }
        EXPECT_EQ(Velmora_VectorPaths::active(), Velmora_VectorPath::kSse2);
    }
}

// Both paths play every case; the SSE2 renders match their goldens to the
// bit, the AVX2+FMA renders the SSE2 ones within the tolerance.
TEST(VectorPath, BothPathsPlayTheSameWithinTheTolerance) {
    std::ostringstream hashes;
    VectorPathRender first;
    for (const VectorPathCase& c : kVectorPathCases) {
        const VectorPathRender reference = playVectorPathPhrase(Velmora_VectorPath::kSse2, c.setUp);
        EXPECT_GT(peak(reference.left), 0.01f) << c.name;
        if (first.left.empty()) first = reference;
        hashes << c.name << ' ' << std::hex << stereoHash(reference.left, reference.right)
               << std::dec << '\n';
        if (!Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2)) continue;
        const VectorPathRender fast = playVectorPathPhrase(Velmora_VectorPath::kAvx2, c.setUp);
        const StereoDifference d =
            stereoDifference(reference.left, reference.right, fast.left, fast.right);
        EXPECT_LE(d.decibels, kVectorPathMaxDifferenceDb) << c.name;
        EXPECT_LE(d.largest, kVectorPathMaxSampleDifference) << c.name;
        std::printf("%-26s AVX2+FMA against SSE2: %.1f dB, largest %.3g\n", c.name, d.decibels,
                    d.largest);
    }
    EXPECT_TRUE(matchesGolden("Instrument/goldens/vector_paths.txt", hashes.str()));

    // The measure can fail: a gain change of 0.01 % is -80 dB.
    VectorPathRender louder = first;
    for (float& x : louder.left) x *= 1.0001f;
    EXPECT_GT(stereoDifference(first.left, first.right, louder.left, louder.right).decibels,
              kVectorPathMaxDifferenceDb);
}
