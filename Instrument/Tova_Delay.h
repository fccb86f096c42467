// Tova_Delay ("Delay1: Delay"): the instrument's tempo-synced stereo delay,
// run once per block on the main loop after the voices.
//
// One mono line at twice the host rate, fed with the mono sum of the input
// plus its own centre tap through a low-pass and a high-pass, read by three
// taps (left, centre, right) whose lengths are multiples of a sixteenth
// note, slowly bent by a three-phase "wow". The side taps go to their
// sides, the centre tap to both and back into the line. The dry signal is
// mixed in at the doubled rate; the 2:1 half-band decimator brings the sum
// back to the host rate.
//
// The line is a ring of 2^18 floats (1 MiB) in the module's shared memory
// block: 2.97 s at 44.1 kHz, 1.37 s at 96 kHz whatever the tempo, so tap
// lengths are limited to 262,143 samples (a slow tempo gives a shorter
// delay rather than a wrap-around).
//
// Thread contract:
//   main thread   construction, the parameter records, getProcessData
//                 (allocates the shared block), destruction;
//   either        prepare, at set-up or inside the engine's reset, with
//                 rendering stopped: creates the ring on the first call
//                 (engage's, on the main thread) and asks for a reset;
//   audio thread  processBlock (the reset it asked for zeroes the ring
//                 there: one 1 MiB memset after each prepare).
#pragma once

#include <cstdint>

#include "ObjectLibrary/ZT_Polyphase.h"
#include "ZentrixFrame/ZT_AudioObject.h"

class Tova_Delay : public ZT_AudioObject {
public:
    static constexpr int32_t kParameterCount = 11;
    enum Parameter : int32_t {
        kLDel,
        kCDel,
        kRDel,
        kSVol,
        kCVol,
        kFeedB,
        kHP,
        kLP,
        kDry,
        kWow,
        kDifus
    };

    static constexpr int32_t kRingSize = 1 << 18;  // floats
    static constexpr int32_t kRingMask = kRingSize - 1;
    static constexpr float kMaxLength = float(kRingMask);  // 262,143 samples
    // Only the ring is used of the shared block the line could ask for
    // (2,105,344 bytes): the rest would stay reserved.
    static constexpr int32_t kSharedBytes = kRingSize * 4;

    // The delay line.
    struct Ring {
        float* base = nullptr;
        int32_t mask = kRingMask;
        int32_t size = kRingSize;
        int32_t write = 0;
    };

    // The instance record (3,328 bytes).
    struct alignas(16) Data {
        // 64 input frames as (L, R, L, R); after the up-sampler 128 stereo
        // frames at the doubled rate.
        float work[64 * 4];
        float upIn[4], upMid[4], upOut[4];  // the up-sampler's two allpass sections
        ZT_Polyphase::HalfBandState decimator;
        void* shared;
        Ring* ring;
        int32_t reset;
        float length[3];  // current tap lengths: left, centre, right
        float wowPhase;
        float lowPass;
        float highPassIn, highPassOut;
    };

    explicit Tova_Delay(ZT_AudioMan* audioMan, const char* name = "Delay1: Delay");
    ~Tova_Delay() override;

    int32_t getDataSize() override { return 3328; }
    int32_t getStateSize() override { return 48; }
    ZT_parameter* getParameterInfo(int32_t index) override;
    void* getParameterAddress(int32_t index) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;

    static void processBlock(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* renderInfo);

    // Inspection for the tests.
    Data* data() const { return static_cast<Data*>(getInstanceBlock(0)); }
    const Ring& ring() const { return m_ring; }

private:
    Ring m_ring;
    bool m_ringCreated = false;
};

static_assert(sizeof(Tova_Delay::Data) <= 3328);
