// The pixel filters of ZT_Context: in place over the whole pixel buffer,
// for the graphic filters, shapes and layer stacks that render offscreen,
// filter and composite.
//
// Design rules of this file:
// - Pixels stay premultiplied: no colour byte ends above its alpha. Where a
//   result can leave the byte range or pass the alpha (grey as the length
//   of the colour vector, colourise with a saturation above 1, the
//   recursive filter's overshoot, noise on translucent pixels) it is
//   clamped to 0..alpha rather than cut to its low 8 bits, which would turn
//   white into a grey of 185 and an overshoot below 0 into a bright speck;
//   red-to-alpha limits green and blue to the new alpha.
// - Fully transparent pixels come out as 0 from every filter that works on
//   the straight colour.
// - Linear filters (one-pole passes, the Gaussian) run every channel with
//   the same coefficients in the same order; rounding is monotonic, so a
//   colour channel cannot overtake its alpha.
// - The Gaussian's vertical pass works on blocks of 16 columns gathered
//   into a float buffer, so that its inner loop runs over contiguous
//   floats, and both passes add four floats per instruction. Radius 10
//   over 1000 x 700 (bench/ImageFilterBench.cpp): 62 ms with a column-by-
//   column vertical pass, 26 ms with blocks, 13.4 ms with four-wide sums.
//   Each sum keeps the order of a plain scalar loop, so all three give the
//   same bytes.
// - The one-pole passes sweep lines side by side (ZT_LineSweep.h).
// - Compiled with -ffp-contract=off: the goldens compare bytes.
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_LineSweep.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

using namespace ZT_Graphics;

namespace {

struct Pixels {
    uint8_t* base;
    int width, height, stride;
    uint8_t* at(int x, int y) const { return base + (static_cast<size_t>(y) * stride + x) * 4; }
};

uint8_t clampByte(int v, int high) {
    return static_cast<uint8_t>(std::clamp(v, 0, high));
}

// Four floats as one value (GCC's and Clang's vector extension): the
// Gaussian adds one pixel's four channels, or four columns' channels, in one
// instruction, each lane in the same order as a scalar loop would.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four sums of non-negative terms as bytes: trunc(min(255, sum)).
void storeBytes(uint8_t* out, Float4 sum) {
    const Float4 limit = {255.0f, 255.0f, 255.0f, 255.0f};
    const Int4 whole = __builtin_convertvector(sum < limit ? sum : limit, Int4);
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(whole[c]);
}

// A one-pole pass over every line of one direction: acc += (byte - acc) *
// k(i, n), byte = trunc(acc), with i the byte's place along its line of n.
template <typename Coefficient>
void passOver(const Pixels& px, SweepDirection direction, Coefficient k) {
    sweep(px.base, px.width, px.height, 4, static_cast<std::ptrdiff_t>(px.stride) * 4, direction,
          [&k](int i, int n) {
              return [c = k(i, n)](float& acc, uint8_t& byte) {
                  acc += (static_cast<float>(byte) - acc) * c;
                  byte = truncToByte(acc);
              };
          });
}

void constantPass(const Pixels& px, SweepDirection direction, float amount) {
    const float k = 1.0f - amount;
    passOver(px, direction, [k](int, int) { return k; });
}

// Straight value of a colour byte, c / 255 / (a / 255) in single precision.
float straight(uint8_t c, float alpha) {
    return static_cast<float>(c) / 255.0f / alpha;
}

// The hue sectors of colourise and adjustHSV: V, p, q, t by sector 0..4,
// any other sector (5, or a negative hue) the last.
void sectorColour(int sector, float v, float p, float q, float t, float out[3]) {
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const float* rgb = table[(sector >= 0 && sector <= 4) ? sector : 5];
    std::copy(rgb, rgb + 3, out);
}

// Replaces the colour of every visible pixel: `change` maps the straight
// colour (c / 255 / alpha) to a new one, which is clamped to 0..1, times the
// alpha and truncated. Transparent pixels become 0.
template <typename Change>
void recolour(uint8_t* pixels, size_t count, Change change) {
    for (uint8_t* p = pixels; p < pixels + count * 4; p += 4) {
        if (p[3] == 0) {
            std::memset(p, 0, 4);
            continue;
        }
        const float alpha = static_cast<float>(p[3]) / 255.0f;
        const float in[3] = {straight(p[0], alpha), straight(p[1], alpha), straight(p[2], alpha)};
        float out[3];
        change(in, out);
        const float a = static_cast<float>(truncToInt(alpha * 255.0f) & 0xFF);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(truncToInt(clampUnit(out[c]) * a));
    }
}

// Noise offsets of addNoise and addNoiseUnseeded: a float in [1, 2) from
// the low 23 bits of the generator word.
float unitFromBits(uint32_t word) {
    const uint32_t bits = 0x3F800000u | (word & 0x7FFFFFu);
    float u;
    std::memcpy(&u, &bits, sizeof u);
    return u;
}

void addOffset(uint8_t* p, float offset) {
    const float alpha = p[3];
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(
            truncToInt(std::clamp(static_cast<float>(p[c]) + offset, 0.0f, alpha)));
}

// State of addNoiseUnseeded. Per thread: the cable painter filters its own
// contexts on its own thread, and a shared state would be a data race.
thread_local uint32_t noiseState1 = 0, noiseState2 = 0;

}  // namespace

void ZT_Context::applyOpacity(float opacity) {
    if (m_pixels == nullptr) return;
    const int k = truncToInt(opacity * 255.0f);
    if (k < 1) {
        clear();
        return;
    }
    if (k >= 255) return;
    const size_t n = static_cast<size_t>(m_width) * m_height * 4;
    for (size_t i = 0; i < n; ++i) m_pixels[i] = static_cast<uint8_t>((m_pixels[i] * k) >> 8);
}

void ZT_Context::applyMask(ZT_Context* mask, bool invert, float amount) {
    if (m_pixels == nullptr || mask == nullptr || mask->getPixels() == nullptr) return;
    const int v = truncToInt(amount * 255.0f) & 0xFF;
    const Pixels self{m_pixels, m_width, m_height, m_stride};
    const Pixels m{mask->getPixels(), mask->getPixelWidth(), mask->getPixelHeight(),
                   mask->getPixelStride()};
    const int w = std::min(self.width, m.width), h = std::min(self.height, m.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = self.at(x, y);
            const int a = m.at(x, y)[3];
            for (int c = 0; c < 4; ++c) {
                const int b = p[c];
                if (invert)
                    p[c] = static_cast<uint8_t>((b * (v * (255 - a) + 255) + 255) >> 16);
                else if (v == 255)
                    p[c] = static_cast<uint8_t>((b * a + 255) >> 8);
                else
                    p[c] = static_cast<uint8_t>((b * (a * v + 255) + 255) >> 16);
            }
        }
}

void ZT_Context::copyAlphaAsGrey(ZT_Context* source) {
    if (m_pixels == nullptr || source == nullptr || source->getPixels() == nullptr) return;
    const Pixels self{m_pixels, m_width, m_height, m_stride};
    const Pixels s{source->getPixels(), source->getPixelWidth(), source->getPixelHeight(),
                   source->getPixelStride()};
    const int w = std::min(self.width, s.width), h = std::min(self.height, s.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memset(self.at(x, y), s.at(x, y)[3], 4);
}

void ZT_Context::toGreyscale() {
    if (m_pixels == nullptr) return;
    const size_t n = static_cast<size_t>(m_width) * m_height;
    for (uint8_t* p = m_pixels; p < m_pixels + n * 4; p += 4) {
        if (p[3] == 0) continue;
        const int length =
            truncToInt(std::sqrt(static_cast<float>(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])));
        p[0] = p[1] = p[2] = clampByte(length, p[3]);
    }
}

void ZT_Context::redToAlpha() {
    if (m_pixels == nullptr) return;
    const size_t n = static_cast<size_t>(m_width) * m_height;
    for (uint8_t* p = m_pixels; p < m_pixels + n * 4; p += 4) {
        if (p[3] == 0) continue;
        p[3] = p[0];
        p[1] = std::min(p[1], p[0]);
        p[2] = std::min(p[2], p[0]);
    }
}

void ZT_Context::smear(float amount, float direction) {
    if (m_pixels == nullptr || m_width <= 0 || m_height <= 0) return;
    const Pixels px{m_pixels, m_width, m_height, m_stride};
    int which = truncToInt(direction * 3.0f);
    if (which == 3) which = 2;
    if (which == 0 || which == 2) {
        constantPass(px, kRowsForward, amount);
        constantPass(px, kRowsBackward, amount);
    }
    if (which == 0 || which == 1) {
        constantPass(px, kColumnsDown, amount);
        constantPass(px, kColumnsUp, amount);
    }
}

void ZT_Context::smearGradient(float startLeft, float startRight, float startTop, float startBottom,
                               float endLeft, float endRight, float endTop, float endBottom) {
    if (m_pixels == nullptr || m_width <= 0 || m_height <= 0) return;
    const Pixels px{m_pixels, m_width, m_height, m_stride};
    const struct {
        SweepDirection direction;
        float start, end;
    } passes[4] = {{kRowsForward, startLeft, endLeft},
                   {kRowsBackward, startRight, endRight},
                   {kColumnsDown, startTop, endTop},
                   {kColumnsUp, startBottom, endBottom}};
    for (const auto& pass : passes) {
        if (!(pass.start > 0.0f) && !(pass.end > 0.0f)) continue;
        const float start = pass.start, end = pass.end;
        passOver(px, pass.direction, [start, end](int i, int n) {
            return (1.0f - start) + static_cast<float>(i) * (start - end) / static_cast<float>(n);
        });
    }
}

void ZT_Context::blurRecursive(float leftToRight, float rightToLeft, float topToBottom,
                               float bottomToTop) {
    if (m_pixels == nullptr || m_width <= 0 || m_height <= 0) return;
    const Pixels px{m_pixels, m_width, m_height, m_stride};
    const float amounts[4] = {leftToRight, rightToLeft, topToBottom, bottomToTop};
    for (int d = 0; d < 4; ++d)
        if (amounts[d] > 0.0f) constantPass(px, static_cast<SweepDirection>(d), amounts[d]);
}

void ZT_Context::contrastBrightness(float brightness, float contrast) {
    if (m_pixels == nullptr) return;
    const size_t n = static_cast<size_t>(m_width) * m_height;
    for (uint8_t* p = m_pixels; p < m_pixels + n * 4; p += 4) {
        const float alpha = static_cast<float>(p[3]) / 255.0f;
        const int a = truncToInt(alpha * 255.0f) & 0xFF;
        for (int c = 0; c < 3; ++c) {
            float y = (straight(p[c], alpha) - 0.5f) * (contrast + 1.0f) + (brightness + 0.5f);
            y = !(y > 0.0f) ? 0.0f : (y > 1.0f ? 1.0f : y);
            p[c] = static_cast<uint8_t>(truncToInt(y * static_cast<float>(a)) & 0xFF);
        }
        p[3] = static_cast<uint8_t>(a);
    }
}

void ZT_Context::applyGamma(float gamma) {
    if (m_pixels == nullptr) return;
    uint8_t table[256];
    const double exponent = 1.0 / static_cast<double>(gamma);
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte(truncToInt(255.0 * std::pow(i / 255.0, exponent) + 0.5), 255);
    const size_t n = static_cast<size_t>(m_width) * m_height;
    for (uint8_t* p = m_pixels; p < m_pixels + n * 4; p += 4) {
        const int a = p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>((table[unpremultiplyByte(p[c], p[3])] * a + 127) >> 8);
    }
}

void ZT_Context::gaussianBlur(float radius) {
    if (m_pixels == nullptr || m_width <= 0 || m_height <= 0) return;
    // A kernel wider than the buffer only multiplies transparent pixels; the
    // cap keeps a wild radius from a script from asking for a huge kernel.
    const float r =
        std::min(std::max(1.0f, radius), static_cast<float>(std::max(m_width, m_height)));
    const int n = truncToInt(r + 0.5f);
    const int taps = 2 * n + 1;
    std::vector<float> tap(static_cast<size_t>(taps));
    {
        const double sigma = r / 3.0;
        const double twoSigmaSquared = 2.0 * sigma * sigma;
        const double norm = std::sqrt(std::numbers::pi * twoSigmaSquared);
        std::vector<double> exact(static_cast<size_t>(taps));
        double sum = 0.0;
        for (int i = -n; i <= n; ++i) {
            exact[static_cast<size_t>(i + n)] = std::exp(-(i * i) / twoSigmaSquared) / norm;
            sum += exact[static_cast<size_t>(i + n)];
        }
        for (int j = 0; j < taps; ++j)
            tap[static_cast<size_t>(j)] = static_cast<float>(exact[static_cast<size_t>(j)] / sum);
    }
    const Pixels px{m_pixels, m_width, m_height, m_stride};
    constexpr int kBlock = 16;  // columns per vertical block
    constexpr int kLane = kBlock * 4;
    std::vector<float> line(
        static_cast<size_t>(std::max((m_width + 2 * n) * 4, (m_height + 2 * n) * kLane)), 0.0f);

    // Rows: the row padded with n transparent pixels each side; one pixel's
    // four channels make one Float4.
    for (int y = 0; y < px.height; ++y) {
        uint8_t* row = px.at(0, y);
        for (int i = 0; i < px.width * 4; ++i) line[static_cast<size_t>(n * 4 + i)] = row[i];
        for (int x = 0; x < px.width; ++x) {
            Float4 acc = {0.0f, 0.0f, 0.0f, 0.0f};
            const float* in = &line[static_cast<size_t>(x * 4)];
            for (int j = 0; j < taps; ++j) acc += tap[static_cast<size_t>(j)] * load4(in + j * 4);
            storeBytes(row + x * 4, acc);
        }
    }
    // Columns, kBlock at a time: rows of kLane floats, padded above and
    // below; each output row is summed 16 floats (four Float4) at a time.
    std::fill(line.begin(), line.end(), 0.0f);
    for (int x0 = 0; x0 < px.width; x0 += kBlock) {
        const int lanes = std::min(kBlock, px.width - x0) * 4;
        for (int y = 0; y < px.height; ++y) {
            const uint8_t* in = px.at(x0, y);
            float* out = &line[static_cast<size_t>((y + n) * kLane)];
            for (int k = 0; k < lanes; ++k) out[k] = in[k];
        }
        for (int y = 0; y < px.height; ++y) {
            uint8_t* out = px.at(x0, y);
            for (int k0 = 0; k0 < lanes; k0 += 16) {
                Float4 a0 = {}, a1 = {}, a2 = {}, a3 = {};
                for (int j = 0; j < taps; ++j) {
                    const float t = tap[static_cast<size_t>(j)];
                    const float* in = &line[static_cast<size_t>((y + j) * kLane + k0)];
                    a0 += t * load4(in);
                    a1 += t * load4(in + 4);
                    a2 += t * load4(in + 8);
                    a3 += t * load4(in + 12);
                }
                // The last block of a row may hold fewer than 16 columns.
                const Float4 sums[4] = {a0, a1, a2, a3};
                for (int q = 0; q < 4 && k0 + q * 4 < lanes; ++q)
                    storeBytes(out + k0 + q * 4, sums[q]);
            }
        }
    }
}

void ZT_Context::recursiveFilter(float d) {
    if (m_pixels == nullptr || m_width <= 0 || m_height <= 0) return;
    const Pixels px{m_pixels, m_width, m_height, m_stride};
    auto run = [&](uint8_t* p, std::ptrdiff_t step, int count) {
        float acc[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < count; ++i, p += step)
            for (int c = 0; c < 3; ++c) {
                acc[c] = static_cast<float>(p[c]) * (1.0f - d) - acc[c] * d;
                p[c] = clampByte(truncToInt(acc[c]), p[3]);
            }
    };
    const std::ptrdiff_t down = static_cast<std::ptrdiff_t>(px.stride) * 4;
    for (int y = 0; y < px.height; ++y) {
        run(px.at(0, y), 4, px.width);
        run(px.at(px.width - 1, y), -4, px.width);
    }
    for (int x = 0; x < px.width; ++x) {
        run(px.at(x, 0), down, px.height);
        run(px.at(x, px.height - 1), -down, px.height);
    }
}

void ZT_Context::addNoise(float amount, float seed) {
    if (m_pixels == nullptr) return;
    const float strength = (amount * 0.6f) * (amount * 0.6f);
    uint32_t f = static_cast<uint32_t>(truncToInt(seed)) * 286734u;
    uint32_t s = 0;
    const size_t n = static_cast<size_t>(m_width) * m_height;
    for (uint8_t* p = m_pixels; p < m_pixels + n * 4; p += 4) {
        s = f + (s ^ 0x8C52Fu) + 859219139u;
        f += 859219139u;
        addOffset(p, static_cast<float>(p[3]) * (unitFromBits(s) - 1.5f) * strength);
    }
}

void ZT_Context::addNoiseUnseeded(float amount) {
    if (m_pixels == nullptr) return;
    const size_t n = static_cast<size_t>(m_width) * m_height;
    for (uint8_t* p = m_pixels; p < m_pixels + n * 4; p += 4) {
        const uint32_t t = noiseState1;
        noiseState1 = t + 859219139u;
        noiseState2 = (noiseState2 ^ 0x8C52Fu) + t + 859219139u;
        const float u = unitFromBits(noiseState2);
        addOffset(p, static_cast<float>(p[3]) * ((u - 1.0f) * 2.0f * amount - amount));
    }
}

void ZT_Context::colourise(float hueDegrees, float saturation) {
    if (m_pixels == nullptr) return;
    const float s = std::max(0.0f, saturation);
    const float h = hueDegrees < 360.0f ? hueDegrees / 60.0f : 0.0f;
    const int sector = truncToInt(h);
    const float f = h - static_cast<float>(sector);
    recolour(m_pixels, static_cast<size_t>(m_width) * m_height,
             [&](const float in[3], float out[3]) {
                 const float v = std::max({in[0], in[1], in[2]});
                 sectorColour(sector, v, (1.0f - s) * v, (1.0f - s * f) * v,
                              (1.0f - (1.0f - f) * s) * v, out);
             });
}

void ZT_Context::adjustHSV(float hueDegrees, float saturation, float value) {
    if (m_pixels == nullptr) return;
    ZT_Colour colour;
    recolour(m_pixels, static_cast<size_t>(m_width) * m_height,
             [&](const float in[3], float out[3]) {
                 // A grey has no hue: it takes hue 0 before the turn.
                 colour.setRGBA(in[0], in[1], in[2], 1.0f);
                 colour.updateHSV();
                 colour.shiftHSV(hueDegrees, saturation, value);
                 colour.updateRGB();
                 out[0] = colour.getRed();
                 out[1] = colour.getGreen();
                 out[2] = colour.getBlue();
             });
}
