// Plain scalar version of the half-band decimators, written step for step
// from their definition: each lane on its own, each stage filtering the
// buffer in place, then the split into left and right. It is the reference
// the vector code (ZT_Polyphase.h) is tested and benchmarked against; the
// engine does not call it.
//
// Same arguments, rules and thread contract as ZT_Polyphase::decimate2x and
// decimate4x, with one difference the vector code does not have: the buffer
// is overwritten with the stage outputs.
#pragma once

#include "ObjectLibrary/ZT_Polyphase.h"

namespace ZT_PolyphaseReference {

void decimate2x(float* left, float* right, float* buffer, int n,
                ZT_Polyphase::HalfBandState& state);

void decimate4x(float* left, float* right, float* buffer, int n,
                ZT_Polyphase::HalfBandState& stage2, ZT_Polyphase::HalfBandState& stage1);

}  // namespace ZT_PolyphaseReference
