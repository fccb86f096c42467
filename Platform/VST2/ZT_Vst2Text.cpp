#include "Platform/VST2/ZT_Vst2Text.h"

#include <cstring>

namespace ZT_VST2 {

std::size_t copyString(char* dst, std::size_t capacity, const char* src) {
    if (dst == nullptr || capacity == 0) return 0;
    std::size_t n = src ? boundedLength(src, capacity) : 0;
    if (n == capacity) {
        // Too long: keep capacity - 1 bytes; when src[n], the first byte
        // left out, continues a UTF-8 sequence (10xxxxxx), leave out the
        // whole sequence back to its lead byte.
        n = capacity - 1;
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    if (n > 0) std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}

std::size_t boundedLength(const char* text, std::size_t maximum) {
    return text ? strnlen(text, maximum) : 0;
}

}  // namespace ZT_VST2
