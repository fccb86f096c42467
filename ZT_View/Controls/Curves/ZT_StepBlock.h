// The step block: the value of a step editor's "Steps" parameter (type
// 0x904), as the engine keeps it and the patch stores it: up to 128 32-bit
// floats, little-endian, each -1..1, one per step; steps beyond the step
// count are kept and sent as well. A parameter's block may be smaller (its
// byte size is the parameter's maximum); the editor never reads or writes
// more than 512 bytes of it.
//
// Thread contract: a plain value; the editor's copy lives on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZT_StepBlock {
    static constexpr int32_t kMaxSteps = 128;
    float steps[kMaxSteps];
};

static_assert(sizeof(float) == 4, "steps are 32-bit floats");
static_assert(sizeof(ZT_StepBlock) == 512, "the step block holds at most 512 bytes");
static_assert(offsetof(ZT_StepBlock, steps) == 0, "step 0 starts the block");
