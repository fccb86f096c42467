// The render host's audio as a test keeps it: a sink
// (ZT_Render::AudioSink) that appends every block it is given to two
// channels in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/Render/ZT_RenderJob.h"

namespace ZT_Test {

struct CollectedAudio {
    std::vector<float> left, right;
    ZT_Render::AudioSink sink() {
        return [this](const float* l, const float* r, int32_t n, std::string&) {
            left.insert(left.end(), l, l + n);
            right.insert(right.end(), r, r + n);
            return true;
        };
    }
};

}  // namespace ZT_Test
