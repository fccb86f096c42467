// The spectrum axis: decibels, columns and labels (see the header).
#include "ZT_View/Controls/Graph/ZT_SpectrumAxis.h"

#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>

namespace ZT_SpectrumAxis {

float levelOfPower(float power) {
    const float m = std::sqrt(power);
    if (!(m >= 0.00001f)) return -120.0f;
    int e = 0;
    // frexp gives m = g 2^e with 0.5 <= g < 1; f = 2g, exponent e - 1.
    const float f = 2.0f * std::frexp(m, &e);
    const float exponent = static_cast<float>(e - 1);
    return 6.0377364f * (exponent - 1.0f + (2.0f - f / 3.0f) * f - 2.0f / 3.0f);
}

int32_t labelPositions(int32_t width, int32_t* positions) {
    const int32_t count = std::min(kMaxLabels, width > 0 ? width / 23 : 0);
    for (int32_t i = 0; i < count; ++i)
        positions[i] = static_cast<int32_t>(std::floor(
            (static_cast<float>(i) + 0.5f) * static_cast<float>(width) / static_cast<float>(count) +
            0.5f));
    positions[std::max(count, 0)] = kLabelEnd;
    return std::max(count, 0);
}

bool scanColumns(const float* power, float binWidth, float highestHz, int32_t width, Columns& out) {
    out.labels = labelPositions(width, out.labelX);
    for (int32_t i = 0; i < out.labels; ++i) out.labelHz[i] = 0.0f;
    if (!(binWidth > 0.0f) || width <= 0) return false;
    const float startBin = kLowestFrequency / binWidth, endBin = highestHz / binWidth;
    out.startBin = startBin;
    out.endBin = endBin;
    if (!(startBin >= 0.0f) || startBin > 500.0f || startBin > endBin) {
        ZT_STD::printv("startBin %f, endBin %f", static_cast<double>(startBin),
                       static_cast<double>(endBin));
        return false;
    }
    const float ratio = std::pow(endBin / startBin, 1.0f / static_cast<float>(width));
    const auto bin = [](int32_t i) { return std::clamp(i, 0, kBins - 1); };
    const auto levelAt = [&](int32_t i) { return levelOfPower(power[bin(i)]); };
    float F = startBin;
    int32_t previous = -1, nextLabel = 0;
    float y0 = 0, y1 = 0, y2 = 0, y3 = 0;
    bool interpolating = true;
    const int32_t columns = std::min(width, kMaxColumns);
    for (int32_t j = 0; j < columns; ++j) {
        if (interpolating && !(F * ratio - F < 1.0f)) interpolating = false;
        const bool labelDue = nextLabel < out.labels;
        if (interpolating) {
            const int32_t i = bin(static_cast<int32_t>(F));
            if (previous < 0) {
                y0 = levelAt(startBin < 1.0f ? i : i - 1);
                y1 = levelAt(i);
                y2 = levelAt(i + 1);
                y3 = levelAt(std::min(i, kBins - 3) + 2);
            } else if (i != previous) {
                // Columns closer than one bin move on by at most one bin.
                y0 = y1;
                y1 = y2;
                y2 = y3;
                y3 = levelAt(std::min(i, kBins - 3) + 2);
            }
            previous = i;
            out.level[j] = catmullRom(y0, y1, y2, y3, F - static_cast<float>(i));
            if (labelDue && j == out.labelX[nextLabel]) out.labelHz[nextLabel++] = binWidth * F;
        } else {
            const int32_t first = bin(static_cast<int32_t>(F));
            const int32_t last = bin(static_cast<int32_t>(F * ratio) - 1);
            float loudest = power[first];
            for (int32_t k = first + 1; k <= last; ++k) loudest = std::max(loudest, power[k]);
            out.level[j] = levelOfPower(loudest);
            if (labelDue && j >= out.labelX[nextLabel])
                out.labelHz[nextLabel++] = binWidth * F * ratio;
        }
        F *= ratio;
    }
    return true;
}

}  // namespace ZT_SpectrumAxis
