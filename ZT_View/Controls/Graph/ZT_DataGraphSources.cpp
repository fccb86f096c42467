// The data graph's sources: the scope trace, the spectrum, the value
// curves (lines, min-max bands and brush bands) and the XY points turned
// into the graph buffer's points.
//
// Every block is measured against its parameter's byte size before it is
// read: curves that would run past the block or the point buffer are cut,
// a spectrum block must hold all 8200 bytes, a point block is read only as
// far as it reaches.
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One bad-rate warning in 101 calls, for the whole process.
int32_t s_rateWarnings = 0;

constexpr int32_t kValueHeader = 160;

int32_t blockBytes(const ZT_parameter* p) {
    if (p == nullptr || !(p->maxValue > 0.0f)) return 0;
    return static_cast<int32_t>(std::min(p->maxValue, 1.0e8f));
}

}  // namespace

void ZT_View_DataGraph::computeGraphData() {
    if (m_source == kSourceScope) {
        if (isBound(kScopePort)) {
            if (const void* block = blockOf(kScopePort))
                convertScope(static_cast<const uint8_t*>(block));
            return;
        }
        m_source = kSourceSpectrum;
    }
    if (m_source == kSourceSpectrum) {
        if (isBound(kSpectrumPort)) {
            analyseSpectrum();
            return;
        }
        m_source = kSourceValues;
    }
    if (m_source == kSourceValues) {
        if (isBound(kValuePort)) {
            convertValueCurves();
            return;
        }
        m_source = kSourcePoints;
    }
    if (isBound(kPointsPort)) convertPoints();
}

void ZT_View_DataGraph::convertScope(const uint8_t* samples) {
    const int32_t count = std::min(512, blockBytes(getParamInfo(kScopePort)));
    if (count < 2) return;
    const bool direct = drawsDirectly();
    const float x0 = direct ? m_bounds.x : 0.0f, y0 = direct ? m_bounds.y : 0.0f;
    const float step = (m_bounds.w - 4.0f) / 511.0f;
    float x = x0 + 2.0f;
    for (int32_t i = 0; i < count; ++i) {
        m_points[i] = {x, y0 + m_byteToY[samples[i]]};
        x += step;
    }
    m_points[count] = {kSeparator, kSeparator};
    m_curveCount = 1;
    m_curves[0].first = 0;
    m_curves[0].count = count;
    m_curves[0].level = -1.0f;
    m_drawStyle = 1;
}

void ZT_View_DataGraph::analyseSpectrum() {
    const ZT_parameter* p = getParamInfo(kSpectrumPort);
    if (p == nullptr || p->maxValue < float(kSpectrumBytes)) {
        ZT_STD::printv("ZT_View_DataGraph %s Param 3 / %s is wrong type", m_name,
                       p != nullptr ? p->longName : "");
        m_curves[0].count = 0;
        return;
    }
    const int32_t width = std::min(static_cast<int32_t>(m_bounds.w), ZT_SpectrumAxis::kMaxColumns);
    const auto* block = static_cast<const uint8_t*>(blockOf(kSpectrumPort));
    int32_t size = 2048;
    float rate = 44100.0f;
    bool flat = true;
    if (block == nullptr) {
        ZT_STD::printv("Spectrum = NULL");
    } else {
        std::memcpy(&size, block, 4);
        std::memcpy(&rate, block + 4, 4);
        if (!(rate >= 10000.0f && rate <= 300000.0f)) {
            if (s_rateWarnings-- < 1) {
                ZT_STD::printv("sample rate %d in spectrum out of bounds. Set to 44k1 default.",
                               std::isfinite(rate)
                                   ? static_cast<int32_t>(std::clamp(rate, -2.0e9f, 2.0e9f))
                                   : 0);
                s_rateWarnings = 100;
            }
        } else if (rate / 2.0f < m_highestHz) {
            m_highestHz = rate / 2.0f;
        }
        // An FFT size the 1024 bins cannot hold is no spectrum either.
        flat = !(rate > 10000.0f && rate < 300000.0f) || size <= 0 || size > 2048;
        if (!flat) {
            float re[ZT_SpectrumAxis::kBins], im[ZT_SpectrumAxis::kBins];
            std::memcpy(re, block + 8, sizeof re);
            std::memcpy(im, block + 8 + sizeof re, sizeof im);
            const float a = re[0] / 2048.0f;
            m_power[0] = a * a;
            for (int32_t k = 1; k < ZT_SpectrumAxis::kBins; ++k) {
                const float r = re[k] / 2048.0f, i = im[k] / 2048.0f;
                m_power[k] = r * r + i * i;
            }
        }
    }
    if (flat) {
        size = 2048;
        rate = 44100.0f;
        std::fill(std::begin(m_power), std::end(m_power), 0.5f);
    }
    if (!ZT_SpectrumAxis::scanColumns(m_power, rate / static_cast<float>(size), m_highestHz, width,
                                      m_columns))
        return;
    const bool direct = drawsDirectly();
    const float x0 = direct ? m_bounds.x : 0.0f, y0 = direct ? m_bounds.y : 0.0f;
    const float scale = (m_bounds.h - 9.0f) / m_rangeDb;
    const float offset = (m_minDb + m_rangeDb) * scale - 9.0f;
    m_points[0] = {x0, y0 + offset - m_columns.level[0] * scale};
    for (int32_t j = 0; j < width; ++j)
        m_points[j + 1] = {x0 + static_cast<float>(j), y0 + offset - m_columns.level[j] * scale};
    m_points[width + 1] = {kSeparator, kSeparator};
    m_curveCount = 1;
    m_curves[0] = Curve{};
    m_curves[0].count = width + 1;
    m_curves[0].level = -1.0f;
    m_drawStyle = 1;
}

void ZT_View_DataGraph::endCurve(int32_t c, int32_t& index) {
    index = m_curves[c].first + m_curves[c].count;
    m_points[index++] = {kSeparator, kSeparator};
}

void ZT_View_DataGraph::convertValueCurves() {
    const auto* block = static_cast<const uint8_t*>(blockOf(kValuePort));
    const int32_t bytes = blockBytes(getParamInfo(kValuePort));
    if (block == nullptr || bytes < kValueHeader) {
        m_refresh = true;
        return;
    }
    m_refresh = false;
    int32_t count = 0, n = 0;
    std::memcpy(&count, block, 4);
    std::memcpy(&n, block + 4, 4);
    // At most four curves, and only those whose values lie in the block.
    count = std::clamp(count, 0, kMaxCurves);
    n = std::max(n, 0);
    const int64_t valuesInBlock = (bytes - kValueHeader) / 4;
    if (n > 0) count = static_cast<int32_t>(std::min<int64_t>(count, valuesInBlock / n));
    m_curveCount = count;
    const bool direct = drawsDirectly();
    const float x0 = direct ? m_bounds.x : 0.0f, y0 = direct ? m_bounds.y : 0.0f;
    const float xs = x0 + 0.5f, ys = y0 + 0.5f, W1 = m_bounds.w - 1.0f, H1 = m_bounds.h - 1.0f;
    std::vector<float>& values = m_curveValues;  // one curve, aligned; grows only
    int32_t index = 0;
    const int32_t style = m_polygonLine >= 1 && m_polygonLine <= 3 ? m_polygonLine : 0;
    m_drawStyle = style == 0 ? 1 : 2;
    if (style == 0) {
        m_onIndex = static_cast<int32_t>(std::clamp(m_on, 0.0f, 1.0f) * static_cast<float>(n));
        m_offIndex = static_cast<int32_t>(std::clamp(m_off, 0.0f, 1.0f) * static_cast<float>(n));
    }
    for (int32_t c = 0; c < count; ++c) {
        Curve& curve = m_curves[c];
        curve.first = index;
        curve.count = 0;
        float level = 0.0f;
        std::memcpy(&level, block + 144 + 4 * c, 4);
        curve.level = level >= 0.0f ? (1.0f - level) * H1 + ys : -1.0f;
        std::memcpy(curve.name, block + 16 + 32 * c, 31);
        curve.name[31] = '\0';
        values.resize(static_cast<size_t>(n));
        if (n > 0)
            std::memcpy(values.data(), block + kValueHeader + 4 * static_cast<int64_t>(c) * n,
                        4 * static_cast<size_t>(n));
        if (n > 0 && values[0] != kSeparator && index < kMaxPoints - 1) {
            if (style == 0)
                valueLines(values.data(), n, c, xs, W1, H1, ys);
            else if (style == 1)
                valueBand(values.data(), n, c, xs, W1, H1, ys);
            else
                brushBand(values.data(), n, c, xs, W1, H1, ys);
        }
        endCurve(c, index);
    }
}

void ZT_View_DataGraph::valueLines(const float* values, int32_t n, int32_t c, float xs, float W1,
                                   float H1, float ys) {
    Curve& curve = m_curves[c];
    const auto yOf = [&](float v) { return (1.0f - v) * H1 + ys; };
    const int32_t room = kMaxPoints - 1 - curve.first;
    if (n == 1) {
        m_points[curve.first] = {xs, yOf(values[0])};
        curve.count = 1;
        return;
    }
    const int32_t count = std::min(n, room);
    for (int32_t i = 0; i < count; ++i)
        m_points[curve.first + i] = {xs + static_cast<float>(i) * W1 / static_cast<float>(n - 1),
                                     yOf(values[i])};
    curve.count = count;
}

void ZT_View_DataGraph::valueBand(const float* values, int32_t n, int32_t c, float xs, float W1,
                                  float H1, float ys) {
    Curve& curve = m_curves[c];
    if (!(W1 > 0.0f)) return;
    const auto yOf = [&](float v) { return (1.0f - v) * H1 + ys; };
    const float step = std::max(W1 / 2000.0f, m_xResolution);
    if (!(step > 0.0f)) return;
    // The averaging window never reaches past the curve's end.
    const int32_t window =
        std::clamp(static_cast<int32_t>(static_cast<float>(n) * step / W1 * m_averageFactor), 0, n);
    const int32_t room = (kMaxPoints - 1 - curve.first) / 2;
    const int32_t K = std::min(static_cast<int32_t>(W1 / step), room);
    if (K < 1) return;
    const float advance = static_cast<float>(n - window) / static_cast<float>(K);
    float previousHi = values[0], previousLo = values[0];
    for (int32_t k = 0; k < K; ++k) {
        const float x = xs + static_cast<float>(k) * step;
        const int32_t s =
            std::clamp(static_cast<int32_t>(static_cast<float>(k) * advance), 0, n - 1);
        float hi = values[s], lo = values[s];
        for (int32_t i = s + 1; i < std::min(s + window, n); ++i) {
            hi = std::max(hi, values[i]);
            lo = std::min(lo, values[i]);
        }
        const float upper = std::max(hi, previousHi), lower = std::min(lo, previousLo);
        previousHi = hi;
        previousLo = lo;
        m_points[curve.first + k] = {x - m_polyXoff, yOf(upper) - m_polyYoff};
        m_points[curve.first + 2 * K - 1 - k] = {x + m_polyXoff, yOf(lower) + m_polyYoff};
    }
    curve.count = 2 * K;
}

void ZT_View_DataGraph::brushBand(const float* values, int32_t n, int32_t c, float xs, float W1,
                                  float H1, float ys) {
    Curve& curve = m_curves[c];
    const int32_t P = n / 2;
    if (P < 2 || !(W1 > 0.0f) || !(H1 > 0.0f)) return;
    const auto yOf = [&](float v) { return (1.0f - v) * H1 + ys; };
    const float rate = std::min(static_cast<float>(P) / W1, 3.0f);
    const float cw = 1.0f / rate;
    const int32_t room = (kMaxPoints - 1 - curve.first) / 2;
    const int32_t K =
        std::min(static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(W1)) * rate), room);
    if (K < 1) return;
    const float L = m_lineNormal;
    const float profile2[4] = {0.5f * L, L, L, 0.5f * L};
    const float profile3[5] = {0.3f, 0.75f * L, L, 0.75f * L, 0.3f};
    const float* pixels = m_polygonLine == 2 ? profile2 : profile3;
    const int32_t m = m_polygonLine == 2 ? 3 : 4;
    float profile[5];
    for (int32_t k = 0; k <= m; ++k) profile[k] = pixels[k] / H1;
    float ringMin[5], ringMax[5];
    std::fill(ringMin, ringMin + 5, 100.0f);
    std::fill(ringMax, ringMax + 5, -100.0f);
    int32_t upperIndex = curve.first, lowerIndex = curve.first + 2 * K - 1, emitted = 0;
    float acc = 0.0f, x = xs, lo = 100.0f, hi = -100.0f;
    const float perPair = W1 / static_cast<float>(P - 1);
    for (int32_t i = 0; i <= P; ++i) {
        acc += perPair;
        const float pairMin = i < P ? values[2 * i] : 0.0f,
                    pairMax = i < P ? values[2 * i + 1] : 0.0f;
        if (acc < cw) {
            if (i < P) {
                lo = std::min(lo, pairMin);
                hi = std::max(hi, pairMax);
            }
            continue;
        }
        // A column that has taken no pair yet is not emitted: the band
        // starts with real data instead of the rings' start values.
        if (hi >= lo) {
            float lower = lo - profile[m], upper = hi + profile[m];
            for (int32_t k = 0; k <= m; ++k) {
                lower = std::min(lower, ringMin[k] - profile[k]);
                upper = std::max(upper, ringMax[k] + profile[k]);
            }
            for (int32_t k = 0; k < m; ++k) {
                ringMin[k] = ringMin[k + 1];
                ringMax[k] = ringMax[k + 1];
            }
            ringMin[m] = lo;
            ringMax[m] = hi;
            m_points[upperIndex] = {x, yOf(upper)};
            m_points[lowerIndex] = {x, yOf(lower)};
            ++emitted;
            if (lowerIndex <= upperIndex + 1) break;
            ++upperIndex;
            --lowerIndex;
            x += cw;
        }
        if (i < P) {
            lo = pairMin;
            hi = pairMax;
        }
        acc -= cw;
    }
    // Fewer columns than planned: the lower edge follows the upper one.
    const int32_t planned = 2 * K;
    if (emitted < K) {
        std::memmove(&m_points[curve.first + emitted], &m_points[curve.first + planned - emitted],
                     sizeof(vec2) * static_cast<size_t>(emitted));
    }
    curve.count = 2 * emitted;
}

void ZT_View_DataGraph::convertPoints() {
    const ZT_parameter* p = getParamInfo(kPointsPort);
    const auto* block = static_cast<const uint8_t*>(blockOf(kPointsPort));
    if (p == nullptr || block == nullptr) return;
    // int(0.5 max) pairs, but never past the block's own bytes.
    const int32_t pairs = std::min({static_cast<int32_t>(0.5f * std::min(p->maxValue, 1.0e8f)),
                                    blockBytes(p) / 8, kMaxPoints - 1});
    const float w = m_bounds.w, h = m_bounds.h;
    int32_t kept = 0;
    for (int32_t i = 0; i < pairs; ++i) {
        float xy[2];
        std::memcpy(xy, block + 8 * i, 8);
        if (!(xy[0] > -100.0f && xy[0] < 100.0f && xy[1] > -100.0f && xy[1] < 100.0f)) continue;
        m_points[kept++] = {xy[0] * w / 200.0f + w / 2.0f, xy[1] * h / 200.0f + h / 2.0f};
    }
    m_points[kept] = {kSeparator, kSeparator};
    m_curveCount = 1;
    m_curves[0].first = 0;
    m_curves[0].count = kept;
    m_drawStyle = 0;
}
