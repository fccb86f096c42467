// One-pole passes along the rows or columns of a byte grid, shared by the
// context's smears and blurs and the shadow filter's work buffer.
//
// A pass runs an accumulator along each line; each line's result depends
// only on its own bytes, in order. Lines are therefore swept side by side:
// a column pass walks the grid row by row with one accumulator per column
// byte (a contiguous, vectorisable inner loop instead of one long dependency
// chain per column), and a row pass of a one-byte grid walks 8 rows at once.
// Every line still sees its bytes in the same order as a line-by-line loop,
// so the results are identical. Measured over 1000 x 700 with the shadow's
// blur (four passes): 10.8 ms line by line, 3.3 ms swept.
//
// Any thread (works on the caller's buffers only).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZT_Graphics {

enum SweepDirection { kRowsForward, kRowsBackward, kColumnsDown, kColumnsUp };

// trunc(v) clamped to 0..255, NaN giving 0; branch-free, so that the swept
// loops stay vectorisable.
inline uint8_t truncToByte(float v) {
    return static_cast<uint8_t>(static_cast<int>(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f));
}

// For the i-th byte of every line (i counts from the line's start in the
// pass's direction; count is the line's length) calls step(i, count) once,
// and what it returns as op(accumulator, byte) for that byte of each line,
// each accumulator starting at 0: whatever depends on i alone (a gradient's
// coefficient, with its division) is worked out once per position, not per
// byte. The grid has `width` x `height` cells of `cellBytes` bytes (each
// byte a line of its own), rows `rowBytes` apart.
template <typename Step>
void sweep(uint8_t* base, int width, int height, int cellBytes, std::ptrdiff_t rowBytes,
           SweepDirection direction, Step step) {
    if (base == nullptr || width <= 0 || height <= 0) return;
    std::vector<float> acc;
    // `lines` lines side by side: line l's byte i at first[l * lineStride + i * along].
    auto run = [&](uint8_t* first, std::ptrdiff_t lineStride, int lines, std::ptrdiff_t along,
                   int count) {
        acc.assign(static_cast<size_t>(lines), 0.0f);
        float* a = acc.data();
        for (int i = 0; i < count; ++i) {
            uint8_t* p = first + i * along;
            const auto op = step(i, count);
            for (int l = 0; l < lines; ++l) op(a[l], p[l * lineStride]);
        }
    };
    const bool forward = direction == kRowsForward || direction == kColumnsDown;
    if (direction == kColumnsDown || direction == kColumnsUp) {
        uint8_t* first = forward ? base : base + (height - 1) * rowBytes;
        run(first, 1, width * cellBytes, forward ? rowBytes : -rowBytes, height);
        return;
    }
    const std::ptrdiff_t along = forward ? cellBytes : -cellBytes;
    const std::ptrdiff_t start = forward ? 0 : static_cast<std::ptrdiff_t>(width - 1) * cellBytes;
    if (cellBytes == 1) {
        for (int y = 0; y < height; y += 8)
            run(base + y * rowBytes + start, rowBytes, std::min(8, height - y), along, width);
    } else {
        for (int y = 0; y < height; ++y)
            run(base + y * rowBytes + start, 1, cellBytes, along, width);
    }
}

}  // namespace ZT_Graphics
