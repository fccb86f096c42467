// Only the alpha byte is tested: fully transparent pixels cost nothing in
// memory. Pending runs collect in one growing word buffer and are copied
// once into an exactly sized array per run.
#include "ZT_View/Graphics/ZT_ViewCompressedImageData.h"

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cstring>

// A rejected run keeps null pixels and length 0, which is why the readers below test for null. The
// count is capped at kMaxLength so that it fits the 16-bit length; splitting longer stretches is
// the job of compress.
ZT_ViewPixelRun::ZT_ViewPixelRun(int32_t x, int32_t y, const uint32_t* pixelWords, int count)
    : x(x), y(y) {
    if (count <= 0 || pixelWords == nullptr) {
        ZT_STD::printv("error: ZT_ViewPixelRun::ZT_ViewPixelRun -> dataLengthInPixels == 0");
        return;
    }
    length = static_cast<uint16_t>(std::min(count, kMaxLength));
    pixels = new uint8_t[static_cast<size_t>(length) * 4];
    std::memcpy(pixels, pixelWords, static_cast<size_t>(length) * 4);
}

ZT_ViewPixelRun::~ZT_ViewPixelRun() {
    delete[] pixels;
}

ZT_ViewCompressedImageData::~ZT_ViewCompressedImageData() {
    clear();
}

// Dropping the owning pointers frees each run together with its pixel array, so pointers taken
// from getRuns must not be used afterwards.
void ZT_ViewCompressedImageData::clear() {
    m_runs.clear();
    m_complete = false;
    m_secondFlag = false;
}

// Scans each row, gathers neighbouring visible pixels in one pending list and turns the list into
// runs whenever a transparent pixel or the row's end interrupts it. The size scanned is the
// context's width and height, while the stride and pixel height bound what may be read.
void ZT_ViewCompressedImageData::compress(ZT_Context* context) {
    if (context == nullptr) return;
    const int width = context->getWidth(), height = context->getHeight();
    const uint8_t* buffer = context->getPixels();
    const int stride = context->getPixelStride(), bufferHeight = context->getPixelHeight();
    std::vector<uint32_t> pending;
    // Closes the pending pixels into runs that end just before column `end`.
    auto close = [&](int y, int end) {
        const int count = static_cast<int>(pending.size());
        for (int done = 0; done < count; done += ZT_ViewPixelRun::kMaxLength) {
            const int n = std::min(ZT_ViewPixelRun::kMaxLength, count - done);
            m_runs.push_back(
                std::make_unique<ZT_ViewPixelRun>(end - count + done, y, pending.data() + done, n));
        }
        pending.clear();
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Starts as zero, so a position outside the buffer is never read and counts as
            // transparent.
            uint32_t word = 0;
            if (buffer != nullptr && x < stride && y < bufferHeight)
                std::memcpy(&word, buffer + (static_cast<size_t>(y) * stride + x) * 4, 4);
            // Looking at the fourth byte in memory, rather than shifting the word, finds alpha on
            // any byte order.
            const bool visible = reinterpret_cast<const uint8_t*>(&word)[3] != 0;
            if (visible)
                pending.push_back(word);
            else if (!pending.empty())
                close(y, x);
        }
        // A stretch touching the right edge meets no transparent pixel to end it. Without this it
        // would run on into the next row.
        if (!pending.empty()) close(y, width);
    }
    m_complete = true;
}

void ZT_ViewCompressedImageData::expandInto(ZT_Context* target) const {
    if (target == nullptr || target->getPixels() == nullptr) return;
    uint8_t* buffer = target->getPixels();
    const int stride = target->getPixelStride(), height = target->getPixelHeight();
    for (const auto& run : m_runs) {
        if (run->pixels == nullptr || run->y < 0 || run->y >= height) continue;
        for (int i = 0; i < run->length; ++i) {
            // Widened to 64 bits so that adding the offset to a large run position cannot overflow
            // before the bounds test.
            const int64_t x = static_cast<int64_t>(run->x) + i;
            if (x < 0 || x >= stride) continue;
            std::memcpy(buffer + (static_cast<size_t>(run->y) * stride + x) * 4,
                        run->pixels + i * 4, 4);
        }
    }
}

bool ZT_ViewCompressedImageData::compositeInto(ZT_Context* target, int32_t x, int32_t y,
                                               int mode) const {
    if (target == nullptr || target->getPixels() == nullptr) return false;
    // Mode 0 is replaced first, so the range test below also covers the target's own mode. A mode
    // out of range draws nothing yet returns true, because false is reserved for a target without
    // pixels.
    if (mode == 0) mode = target->getBlendMode();
    if (mode < 0 || mode >= kNumBlendModes) return true;
    uint8_t* buffer = target->getPixels();
    const int stride = target->getPixelStride();
    // The pixels the clip lets through (the clip is in drawing units), as
    // drawInto limits them, and the buffer.
    const float s = target->getScaleFactor();
    const ZT_Rect clip = target->getClipRect();
    // Rounding outwards keeps pixels that the clip covers only in part. At scale 2, a clip from
    // 10.25 to 30.25 spans 20.5 to 60.5 and so admits columns 20 up to, but not including, 61.
    const int left = std::max(ZT_Graphics::floorToInt(clip.x * s), 0);
    const int right =
        std::min(ZT_Graphics::ceilToInt((clip.x + clip.w) * s), target->getPixelWidth());
    const int top = std::max(ZT_Graphics::floorToInt(clip.y * s), 0);
    const int bottom =
        std::min(ZT_Graphics::ceilToInt((clip.y + clip.h) * s), target->getPixelHeight());
    if (right <= left || bottom <= top) return true;
    const vec2 origin = target->getOrigin();
    // The origin is added before truncating, so a fractional origin shifts all runs by the same
    // whole number of pixels and leaves no gaps between them.
    const int64_t baseX = ZT_Graphics::truncToInt(origin.x + static_cast<float>(x));
    const int64_t baseY = ZT_Graphics::truncToInt(origin.y + static_cast<float>(y));
    for (const auto& run : m_runs) {
        if (run->pixels == nullptr) continue;
        const int64_t row = baseY + run->y;
        if (row < top || row >= bottom) continue;
        // Trims the run to the admitted columns. With baseX 100, run x 5, length 20 and left 110,
        // it covers 110 to 125, so the source pointer skips 5 pixels and 15 are blended.
        const int64_t from = std::max<int64_t>(baseX + run->x, left);
        const int64_t to = std::min<int64_t>(baseX + run->x + run->length, right);
        if (to <= from) continue;
        uint8_t* d = buffer + (static_cast<size_t>(row) * stride + static_cast<size_t>(from)) * 4;
        const uint8_t* p = run->pixels + (from - baseX - run->x) * 4;
        const int n = static_cast<int>(to - from);
        // Normal blending handles the whole stretch in one call; other modes go pixel by pixel.
        if (mode == kBlendNormal) {
            ZT_Graphics::sourceOverRow(d, p, n);
        } else {
            for (int i = 0; i < n; ++i) ZT_Graphics::blendPixel(d + i * 4, p + i * 4, mode);
        }
    }
    return true;
}
