// ZT_Context: fitting text into a width and laying out word-wrapped
// blocks. Measuring and drawing glyphs are the platform's (getTextWidth,
// drawTextNative); what is here works on any platform's measure.
//
// Widths compare with 8 units of slack: a text fits when maxWidth >=
// width - 8. Texts are UTF-8 and every cut (the middle and front
// shortening, the 127-byte lines of a block) falls on a character
// boundary; the results are bounded by their buffers (255 bytes and a
// terminator for shortenTextMiddle).
#include "ZT_View/Graphics/ZT_Context.h"

#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest start of `text` (of `length` bytes) of at most `bytes` bytes
// that ends on a character boundary.
size_t utf8Head(const char* text, size_t length, size_t bytes) {
    if (bytes >= length) return length;
    while (bytes > 0 && isContinuation(text[bytes])) --bytes;
    return bytes;
}

// Where the longest end of `text` of at most `bytes` bytes that begins on
// a character boundary starts.
size_t utf8TailStart(const char* text, size_t length, size_t bytes) {
    if (bytes >= length) return 0;
    size_t start = length - bytes;
    while (start < length && isContinuation(text[start])) ++start;
    return start;
}

}  // namespace

float ZT_Context::getTextWidthUnscaled(const std::string& text) {
    return m_scaleFactor != 0.0f ? getTextWidth(text.c_str()) / m_scaleFactor : 0.0f;
}

const char* ZT_Context::shortenTextMiddle(const char* text, float maxWidth) {
    constexpr size_t kCapacity = sizeof m_text - 1;
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    const float width = getTextWidth(text) - 8.0f;
    if (maxWidth >= width) {
        const size_t n = utf8Head(text, length, kCapacity);
        std::memcpy(m_text, text, n);
        m_text[n] = '\0';
        return m_text;
    }
    const double expected = static_cast<double>(maxWidth) / width * static_cast<double>(length);
    const long long fit = static_cast<long long>(expected);  // truncated toward zero
    size_t used = 0;
    if (fit >= static_cast<long long>(length)) {
        used = utf8Head(text, length, kCapacity);
        std::memcpy(m_text, text, used);
    } else if (fit >= 8) {
        const size_t len =
            static_cast<size_t>(fit) < kCapacity ? static_cast<size_t>(fit) : kCapacity;
        const size_t half = len / 2;
        const size_t head = utf8Head(text, length, half);
        const size_t tailBytes = half + (len % 2) - 3;
        const size_t tail = utf8TailStart(text, length, tailBytes);
        std::memcpy(m_text, text, head);
        std::memcpy(m_text + head, "...", 3);
        std::memcpy(m_text + head + 3, text + tail, length - tail);
        used = head + 3 + (length - tail);
    } else if (fit >= 1) {
        used = utf8Head(text, length, static_cast<size_t>(fit));
        std::memcpy(m_text, text, used);
    }
    std::memset(m_text + used, 0, sizeof m_text - used);
    return m_text;
}

std::string ZT_Context::shortenTextFront(const char* text, float maxWidth) {
    if (text == nullptr) text = "";
    std::string result = text;
    const char* rest = text;
    // Ends once nothing is left to drop, even when "..." alone is too wide.
    while (getTextWidth(result.c_str()) - 8.0f > maxWidth && *rest != '\0') {
        ++rest;
        while (isContinuation(*rest)) ++rest;
        result = std::string("...") + rest;
    }
    return result;
}

void ZT_Context::drawText(const char* text, ZT_Rect* rect, int hAlign, int vAlign) {
    drawTextNative(text, rect, hAlign, vAlign);
}

float ZT_Context::drawTextBlock(const char* text, ZT_Rect* rect, int align, float lineHeight) {
    if (text == nullptr || rect == nullptr) return 0.0f;
    constexpr size_t kLineBytes = 127;
    ZT_Rect lineRect = {rect->x, rect->y, rect->w, lineHeight};
    const float bottom = rect->y + rect->h - lineHeight / 2.0f;
    const float scale = m_scaleFactor != 0.0f ? m_scaleFactor : 1.0f;
    float used = 0.0f;
    saveState();
    setClipRect(rect);
    size_t pos = 0;
    int lines = 0;
    while (text[pos] != '\0') {
        if (lines == 2000) {
            ZT_STD::printv("lots of iterations...");
            break;
        }
        ++lines;
        char line[kLineBytes + 1];
        size_t n = 0;
        long lastSpace = -1;  // line length before the last space
        size_t afterLastSpace = 0;
        bool textEnded = false;
        bool blockEnds = false;
        for (;;) {
            const char c = text[pos];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\0') {
                line[n] = '\0';
                if (getTextWidth(line) / scale > rect->w) {
                    if (lastSpace >= 0) {
                        n = static_cast<size_t>(lastSpace);
                        pos = afterLastSpace;
                    }  // else: the word is the line, drawn as far as the clip lets it
                    if (n == 0) blockEnds = true;
                    break;
                }
                if (c == '\0') {
                    textEnded = true;
                    break;
                }
                if (c == '\n' || c == '\r') {
                    ++pos;
                    if ((c == '\n' && text[pos] == '\r') || (c == '\r' && text[pos] == '\n')) ++pos;
                    break;
                }
                lastSpace = static_cast<long>(n);
                afterLastSpace = pos + 1;
            }
            line[n++] = c;
            ++pos;
            if (n == kLineBytes) {
                // Full: the line ends before a character that would be cut.
                while (isContinuation(text[pos]) && n > 1) {
                    --n;
                    --pos;
                }
                break;
            }
        }
        if (blockEnds) break;
        line[n] = '\0';
        if (lineRect.y < bottom) drawTextNative(line, &lineRect, align, 0);
        lineRect.y += lineHeight;
        used += lineHeight;
        if (textEnded || lineRect.y > bottom) break;
    }
    restoreState();
    return used;
}
