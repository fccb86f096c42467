#include "ZentrixFrame/Patch/ZT_PatchChunks.h"

#include "ZentrixFrame/ZT_Log.h"

#include <cstring>
#include <utility>

namespace ZT_PatchChunks {

namespace {

uint32_t readLE(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t readBE(const uint8_t* p) {
    return uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
}

void writeLE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void reverseWord(uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

bool invalid(int32_t position) {
    ZT_STD::printv("FOUND INVALID BINARY CHUNK #%d\n", position);
    return false;
}

}  // namespace

size_t writeChunk(uint8_t* out, const void* data, int32_t length, float minimum,
                  float defaultValue) {
    const int32_t n = length > 0 ? length : 0;
    writeLE(out, kMagic);
    writeLE(out + 4, static_cast<uint32_t>(n));
    writeLE(out + 8, floatBits(minimum));
    writeLE(out + 12, floatBits(defaultValue));
    if (n > 0) std::memcpy(out + kHeaderSize, data, static_cast<size_t>(n));
    return kHeaderSize + static_cast<size_t>(n);
}

bool findChunk(uint8_t* source, size_t size, int32_t index, bool reverseDataWords, Chunk& out) {
    out = Chunk{};
    if (source == nullptr) return false;  // no chunk source: the caller says so
    if (index < 0) return invalid(0);
    size_t position = 0;
    for (int32_t walked = 0;; ++walked) {
        if (size - position < kHeaderSize) return invalid(walked);
        uint8_t* header = source + position;
        int64_t length;
        bool reversed = false;
        if (readLE(header) == kMagic) {
            length = static_cast<int32_t>(readLE(header + 4));
        } else if (readBE(header) == kMagic) {
            reversed = true;
            length = static_cast<int32_t>(readBE(header + 4));
        } else {
            return invalid(walked);
        }
        // A negative length would walk backwards (for -16, forever); one past
        // the end would read outside the source.
        if (length < 0 || static_cast<uint64_t>(length) > size - position - kHeaderSize) {
            return invalid(walked);
        }
        if (walked == index) {
            uint8_t* data = header + kHeaderSize;
            if (reversed) {
                for (size_t i = 0; i < kHeaderSize; i += 4) reverseWord(header + i);
                if (reverseDataWords) {
                    for (int64_t i = 0; i + 4 <= length; i += 4) reverseWord(data + i);
                }
            }
            out.data = data;
            out.length = static_cast<int32_t>(length);
            return true;
        }
        position += kHeaderSize + static_cast<size_t>(length);
    }
}

Source uncompressedSource(char* text, size_t length, size_t textStart) {
    if (text == nullptr || textStart >= length) return {};
    const void* nul = std::memchr(text + textStart, 0, length - textStart);
    if (nul == nullptr) return {};
    const size_t afterZero =
        static_cast<size_t>(static_cast<char*>(const_cast<void*>(nul)) - text) + 1;
    const size_t start = textStart + ((afterZero - textStart + 3) & ~size_t{3});
    if (start >= length) return {};
    return {reinterpret_cast<uint8_t*>(text) + start, length - start};
}

}  // namespace ZT_PatchChunks
