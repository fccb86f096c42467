// Scalar half-band decimators; see the header.
#include "ObjectLibrary/ZT_PolyphaseReference.h"

namespace ZT_PolyphaseReference {

namespace {

using ZT_Polyphase::HalfBandState;

// Runs one half-band stage over `pairs` vectors of four floats (L even,
// R even, L odd, R odd), writing each result back in place: floats 0 and 1
// of a vector become the stage output (branch A now plus branch B of the
// previous pair), floats 2 and 3 branch B's last section output.
void runStage(float* buffer, int pairs, HalfBandState& state) {
    for (int m = 0; m < pairs; ++m) {
        float* x = buffer + 4 * m;
        const float previousB[2] = {state.v[6][2], state.v[6][3]};
        for (int lane = 0; lane < 4; ++lane) {
            const float* c = lane < 2 ? ZT_Polyphase::kBranchA : ZT_Polyphase::kBranchB;
            float in = x[lane];
            // Section k: y_k = c_k (y_(k-1) - previous y_k) + previous y_(k-1).
            for (int k = 1; k <= 6; ++k) {
                const float y = c[k - 1] * (in - state.v[k][lane]) + state.v[k - 1][lane];
                state.v[k - 1][lane] = in;
                in = y;
            }
            state.v[6][lane] = in;
            x[lane] = in;
        }
        x[0] += previousB[0];
        x[1] += previousB[1];
    }
}

void split(float* left, float* right, const float* buffer, int n, float scale) {
    for (int m = 0; m < n; ++m) {
        left[m] = buffer[4 * m] * scale;
        right[m] = buffer[4 * m + 1] * scale;
    }
}

}  // namespace

void decimate2x(float* left, float* right, float* buffer, int n, HalfBandState& state) {
    if (n <= 0) return;
    runStage(buffer, n, state);
    split(left, right, buffer, n, 0.5f);
}

void decimate4x(float* left, float* right, float* buffer, int n, HalfBandState& stage2,
                HalfBandState& stage1) {
    if (n <= 0) return;
    runStage(buffer, 2 * n, stage1);
    // Stage 1's outputs (floats 0 and 1 of each vector) pair up into n
    // vectors of two consecutive double-rate frames. Vector m is read from
    // floats 8m.. before anything at or after 4m + 4 is written.
    for (int m = 0; m < n; ++m) {
        const float a0 = buffer[8 * m], a1 = buffer[8 * m + 1];
        const float b0 = buffer[8 * m + 4], b1 = buffer[8 * m + 5];
        buffer[4 * m] = a0;
        buffer[4 * m + 1] = a1;
        buffer[4 * m + 2] = b0;
        buffer[4 * m + 3] = b1;
    }
    runStage(buffer, n, stage2);
    split(left, right, buffer, n, 0.25f);
}

}  // namespace ZT_PolyphaseReference
