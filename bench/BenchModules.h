// Modules the benchmarks build their engines from.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace ZT_Bench {

// A stereo gain, the least a module does.
class Gain : public ZT_AudioObject {
public:
    Gain(ZT_AudioMan* am, const char* name, bool bypassable = false) : ZT_AudioObject(am, name) {
        setNumChannels(2);
        if (bypassable) addTypeBits(ZT_TYPE_Bypassable);
    }
    ~Gain() override = default;
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 16; }
    // A static function has no object behind it, so run works only from its arguments.
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo*) override { return &run; }
    static void run(int32_t f, int32_t n, ZT_RoutingRecord* r, ZT_RenderInfo* info) {
        // The 2 has to match setNumChannels(2) in the constructor.
        for (int32_t c = 0; c < 2; ++c) {
            // f and n count units of ZT_UNIT_FRAMES samples: f = 3 starts three units into the
            // channel.
            float* x = info->busChannel(r->outputChannel + c) + f * ZT_UNIT_FRAMES;
            // Scales in place, so 1000 runs over an unrefilled buffer leave about 0.37 of the
            // level.
            for (int32_t i = 0; i < n * ZT_UNIT_FRAMES; ++i) x[i] *= 0.999f;
        }
    }
};

}  // namespace ZT_Bench
