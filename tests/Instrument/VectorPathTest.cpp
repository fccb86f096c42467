// The voice engine's vector paths (Velmora_VectorPath.h) on the same notes
// and patches, through the product's real render.
//
// - The SSE2 path against its reference that rewrites every per-sample
//   input at every sample (the path before it skipped what does not move):
//   the same bits, for every patch.
// - The AVX2+FMA paths (one voice per register, and voices in pairs, two
//   per register) against SSE2: they fuse only the ladder filters'
//   multiply-adds, so a patch whose output does not pass a filter plays
//   the same bits; one that does stays within the stated tolerance
//   (tests/support/VectorPaths.h); one whose filters feed back into the
//   phase modulation, the fractal shaper or the mixers that feed the
//   filters again (the worst-case modulation) takes another trajectory
//   within a few samples on any change of rounding, on either path, and is
//   held to the same level instead.
// - Voices in pairs over the voice counts, steals, voice modes, glide and
//   the "catch" phase mode, and a voice whose partner ends or whose
//   partner starts inside a block: each voice plays as it does when it has
//   a register to itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ObjectLibrary/ModMapper.h"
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

enum class VectorPathCompare {
    kSameBits,   // no filter in the output
    kTolerance,  // within kVectorPathMaxDifferenceDb and kVectorPathMaxSampleDifference
    kLevel,      // the same level, 50 ms by 50 ms
};

struct VectorPathCase {
    const char* name;
    void (*setUp)(ZT_AudioMan&);
    VectorPathCompare compare;
};

void vectorPathVoiceMode(ZT_AudioMan& am, float mode) {
    setPlain(am, "VCC", "Mode", mode);
}

// The patch an instance starts with (poly), every other voice mode, the
// modulated patches and a filter that oscillates by itself (the white-noise
// trace starts it) and follows the keys.
const VectorPathCase kVectorPathCases[] = {
    {"default", [](ZT_AudioMan&) {}, VectorPathCompare::kSameBits},
    {"mono", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 1); }, VectorPathCompare::kSameBits},
    {"legato", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 2); }, VectorPathCompare::kSameBits},
    {"duo", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 3); }, VectorPathCompare::kSameBits},
    {"every_input_modulated", everyInputModulatedWithoutFeedback, VectorPathCompare::kTolerance},
    {"self_oscillating_filter",
     [](ZT_AudioMan& am) {
         setPlain(am, "Filt1", "Cutoff", 70);
         setPlain(am, "Filt1", "KeyFol", 50);
         setPlain(am, "Filt1", "Res", 100);
         setPlain(am, "PhsIV", "OutSrc1", 12);  // Lowpass1
     },
     VectorPathCompare::kTolerance},
    {"worst_case_modulation", worstCaseModulation, VectorPathCompare::kLevel},
};

// `blocks` blocks of 512 frames on `path` of the patch `setUp` makes;
// events(product, block) plays the block's notes.
template <class Events>
VectorPathRender playOnVectorPath(Velmora_VectorPath path, void (*setUp)(ZT_AudioMan&),
                                  int32_t blocks, Events events) {
    ForcedVectorPath forced(path);
    restartSharedGenerators();
    Product p(Pulsemire_AudioMan::kProductID);
    p.engage();
    setUp(p.audioMan);
    // The mapper builds its tap maps on its own thread; built here, the
    // tables are there from the first call on, whenever that thread runs.
    static_cast<ZT_ModMapper*>(p.audioMan.findModule("MMap1"))->flushTapMaps();
    VectorPathRender out;
    for (int32_t b = 0; b < blocks; ++b) {
        events(p, b);
        p.render(512);
        out.left.insert(out.left.end(), p.left.begin(), p.left.end());
        out.right.insert(out.right.end(), p.right.begin(), p.right.end());
    }
    return out;
}

// A phrase of 28 blocks of 512 frames (0.3 s at 48 kHz): a chord of four
// notes struck apart, a fifth note over it while the lowest ends, pitch
// bend and mod wheel, then the release. The settings' smoothing is still
// moving when the first note starts, so moving ramps play as well as still
// ones.
VectorPathRender playVectorPathPhrase(Velmora_VectorPath path, void (*setUp)(ZT_AudioMan&)) {
    return playOnVectorPath(path, setUp, 28, [](Product& p, int32_t b) {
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
    });
}

bool vectorPathSameBits(const VectorPathRender& a, const VectorPathRender& b) {
    return stereoHash(a.left, a.right) == stereoHash(b.left, b.right) &&
           a.left.size() == b.left.size();
}

// The largest level difference of two renders over 50 ms windows (2,400
// frames) in which the reference sounds.
double vectorPathLevelDifference(const VectorPathRender& a, const VectorPathRender& b) {
    constexpr size_t kWindow = 2400;
    double largest = 0.0;
    for (size_t i = 0; i + kWindow <= a.left.size() && i + kWindow <= b.left.size(); i += kWindow) {
        double ea = 0.0, eb = 0.0;
        for (size_t j = i; j < i + kWindow; ++j) {
            ea += double(a.left[j]) * a.left[j] + double(a.right[j]) * a.right[j];
            eb += double(b.left[j]) * b.left[j] + double(b.right[j]) * b.right[j];
        }
        if (ea > 1e-9) largest = std::max(largest, std::fabs(10.0 * std::log10((eb + 1e-30) / ea)));
    }
    return largest;
}

}  // namespace

TEST(VectorPath, TheProcessorsPathIsChosenAndAForcedOneHolds) {
    EXPECT_TRUE(Velmora_VectorPaths::supported(Velmora_VectorPath::kSse2));
    EXPECT_TRUE(Velmora_VectorPaths::supported(Velmora_VectorPath::kSse2EverySample));
    {
        ForcedVectorPath forced(Velmora_VectorPath::kSse2);
        EXPECT_EQ(Velmora_VectorPaths::active(), Velmora_VectorPath::kSse2);
        for (const Velmora_VectorPath path :
             {Velmora_VectorPath::kAvx2, Velmora_VectorPath::kAvx2Pairs}) {
            ForcedVectorPath inner(path);
            EXPECT_EQ(Velmora_VectorPaths::active(),
                      Velmora_VectorPaths::supported(path) ? path : Velmora_VectorPath::kSse2);
        }
        EXPECT_EQ(Velmora_VectorPaths::active(), Velmora_VectorPath::kSse2);
    }
}

// Where the paired path plays, so does the single AVX2 path: one check.
bool vectorPathPairsRun() {
    return Velmora_VectorPaths::supported(Velmora_VectorPath::kAvx2Pairs);
}

// `fast` against `sse2` by the case's measure.
void expectVectorPathsAlike(const VectorPathRender& sse2, const VectorPathRender& fast,
                            VectorPathCompare compare, const char* name, const char* path) {
    const StereoDifference d = stereoDifference(sse2.left, sse2.right, fast.left, fast.right);
    std::printf("%-28s %s against SSE2: %.1f dB, largest %.3g, level %.2f dB\n", name, path,
                d.decibels, d.largest, vectorPathLevelDifference(sse2, fast));
    switch (compare) {
        case VectorPathCompare::kSameBits:
            EXPECT_TRUE(vectorPathSameBits(sse2, fast)) << name << " " << path;
            break;
        case VectorPathCompare::kTolerance:
            EXPECT_LE(d.decibels, kVectorPathMaxDifferenceDb) << name << " " << path;
            EXPECT_LE(d.largest, kVectorPathMaxSampleDifference) << name << " " << path;
            break;
        case VectorPathCompare::kLevel:
            // Measured: 1.0 dB at most, in the windows where the two
            // trajectories differ most.
            EXPECT_LE(vectorPathLevelDifference(sse2, fast), 1.5) << name << " " << path;
            break;
    }
}

TEST(VectorPath, EveryPathPlaysTheSame) {
    VectorPathRender firstFiltered;
    for (const VectorPathCase& c : kVectorPathCases) {
        const VectorPathRender reference =
            playVectorPathPhrase(Velmora_VectorPath::kSse2EverySample, c.setUp);
        const VectorPathRender sse2 = playVectorPathPhrase(Velmora_VectorPath::kSse2, c.setUp);
        EXPECT_GT(peak(reference.left), 0.01f) << c.name;
        EXPECT_TRUE(vectorPathSameBits(reference, sse2)) << c.name;
        if (!vectorPathPairsRun()) continue;
        for (const Velmora_VectorPath path :
             {Velmora_VectorPath::kAvx2, Velmora_VectorPath::kAvx2Pairs}) {
            expectVectorPathsAlike(sse2, playVectorPathPhrase(path, c.setUp), c.compare, c.name,
                                   Velmora_VectorPaths::name(path));
        }
        if (c.compare == VectorPathCompare::kTolerance && firstFiltered.left.empty())
            firstFiltered = sse2;
    }

    // The measure can fail: a gain change of 0.01 % is -80 dB.
    if (firstFiltered.left.empty()) return;
    VectorPathRender louder = firstFiltered;
    for (float& x : louder.left) x *= 1.0001f;
    EXPECT_GT(stereoDifference(firstFiltered.left, firstFiltered.right, louder.left, louder.right)
                  .decibels,
              kVectorPathMaxDifferenceDb);
}

namespace {

// A phrase for voices in pairs: `notes` notes struck 37 frames apart from
// the middle of block 2 on (so that starts fall inside the circuit's
// calls and inside blocks), one more note in block 8 while the first is
// released (a steal where all voices sound), everything released in block
// 16; 28 blocks of 512 frames.
VectorPathRender playPairedPhrase(Velmora_VectorPath path, void (*setUp)(ZT_AudioMan&),
                                  int32_t notes) {
    return playOnVectorPath(path, setUp, 28, [notes](Product& p, int32_t b) {
        if (b == 2) {
            for (int32_t k = 0; k < notes; ++k)
                p.note(0, float(48 + 5 * k), float(70 + 4 * k), 200 + 37 * k);
        } else if (b == 8) {
            p.note(0, 50.0f, 90.0f, 100);
            p.note(0, 48.0f, 0.0f, 300);
        } else if (b == 16) {
            for (int32_t k = 1; k < notes; ++k) p.note(0, float(48 + 5 * k), 0.0f, 33 + 9 * k);
            p.note(0, 50.0f, 0.0f, 90);
        }
    });
}

void pairedEightVoices(ZT_AudioMan& am) {
    setPlain(am, "VCC", "Voices", 5);
}

struct PairedPhraseCase {
    const char* name;
    void (*setUp)(ZT_AudioMan&);
    int32_t notes;
    VectorPathCompare compare;
};

// Odd and even counts (a voice with idle lanes beside the pairs, two pairs
// in one loop beside a third), all 8 voices and more notes than voices
// (steals), the mono modes, glide, the
// oscillators' "catch" start (each voice takes the phases of the voice
// rendered before it, its partner included), and a filtered patch.
const PairedPhraseCase kPairedPhraseCases[] = {
    {"1_voice", pairedEightVoices, 1, VectorPathCompare::kSameBits},
    {"2_voices", pairedEightVoices, 2, VectorPathCompare::kSameBits},
    {"3_voices", pairedEightVoices, 3, VectorPathCompare::kSameBits},
    {"6_voices", pairedEightVoices, 6, VectorPathCompare::kSameBits},
    {"7_voices", pairedEightVoices, 7, VectorPathCompare::kSameBits},
    {"8_voices_and_a_steal", pairedEightVoices, 8, VectorPathCompare::kSameBits},
    {"steals_on_4_voices", [](ZT_AudioMan&) {}, 7, VectorPathCompare::kSameBits},
    {"mono", [](ZT_AudioMan& am) { vectorPathVoiceMode(am, 1); }, 3, VectorPathCompare::kSameBits},
    {"legato_glide",
     [](ZT_AudioMan& am) {
         vectorPathVoiceMode(am, 2);
         setPlain(am, "VCC", "Porta", 40);
     },
     3, VectorPathCompare::kSameBits},
    {"poly_glide",
     [](ZT_AudioMan& am) {
         pairedEightVoices(am);
         setPlain(am, "VCC", "Porta", 40);
     },
     5, VectorPathCompare::kSameBits},
    {"catch",
     [](ZT_AudioMan& am) {
         pairedEightVoices(am);
         setPlain(am, "Osc1", "Reset", 2);
         setPlain(am, "Osc2", "Reset", 2);
     },
     5, VectorPathCompare::kSameBits},
    {"filtered_8_voices",
     [](ZT_AudioMan& am) {
         pairedEightVoices(am);
         everyInputModulatedWithoutFeedback(am);
     },
     8, VectorPathCompare::kTolerance},
};

}  // namespace

TEST(VectorPath, PairsPlayEveryVoiceCountModeAndStartAsSse2) {
    if (!vectorPathPairsRun()) GTEST_SKIP() << "no AVX2 and FMA";
    for (const PairedPhraseCase& c : kPairedPhraseCases) {
        const VectorPathRender sse2 = playPairedPhrase(Velmora_VectorPath::kSse2, c.setUp, c.notes);
        EXPECT_GT(peak(sse2.left), 0.01f) << c.name;
        const VectorPathRender pairs =
            playPairedPhrase(Velmora_VectorPath::kAvx2Pairs, c.setUp, c.notes);
        expectVectorPathsAlike(sse2, pairs, c.compare, c.name, "pairs");
    }
}

// Three voices (a pair and one with idle lanes) on a filter that
// oscillates by itself; the second voice's note is short and its envelope
// ends inside a block, so its partner plays on beside another voice or
// alone; a fourth note starts inside a block, inside a pair. Each voice
// plays as it does on the single-voice AVX2 path.
TEST(VectorPath, APairedVoicePlaysAsItDoesAlone) {
    if (!vectorPathPairsRun()) GTEST_SKIP() << "no AVX2 and FMA";
    const auto play = [](Velmora_VectorPath path) {
        const auto setUp = [](ZT_AudioMan& am) {
            pairedEightVoices(am);
            setPlain(am, "Filt1", "Cutoff", 70);
            setPlain(am, "Filt1", "KeyFol", 50);
            setPlain(am, "Filt1", "Res", 100);
            setPlain(am, "PhsIV", "OutSrc1", 12);  // Lowpass1
            setPlain(am, "ENV1", "Rel", 5);
        };
        return playOnVectorPath(path, setUp, 24, [](Product& p, int32_t b) {
            if (b == 1) {
                for (float key : {48.0f, 55.0f, 60.0f}) p.note(0, key, 100.0f, 0);
            } else if (b == 3) {
                p.note(0, 55.0f, 0.0f, 10);
            } else if (b == 9) {
                p.note(0, 64.0f, 100.0f, 200);
            }
        });
    };
    const VectorPathRender alone = play(Velmora_VectorPath::kAvx2);
    const VectorPathRender pairs = play(Velmora_VectorPath::kAvx2Pairs);
    EXPECT_GT(peak(alone.left), 0.01f);
    const StereoDifference d = stereoDifference(alone.left, alone.right, pairs.left, pairs.right);
    std::printf("paired voices against voices alone: %.1f dB, largest %.3g, %s bits\n", d.decibels,
                d.largest, vectorPathSameBits(alone, pairs) ? "the same" : "other");
    EXPECT_LE(d.decibels, kVectorPathMaxDifferenceDb);
    EXPECT_LE(d.largest, kVectorPathMaxSampleDifference);
}
