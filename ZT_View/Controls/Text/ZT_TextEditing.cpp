#include "ZT_View/Controls/Text/ZT_TextEditing.h"

#include "ZT_View/ControlBase/ZT_FontControl.h"

#include <cstring>

namespace ZT_TextEditing {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

bool breaksAfter(char c) {
    return c == ',' || c == '-' || c == '.' || c == ':' || c == ';';
}

// One paragraph's lines (see wrapText).
void wrapParagraph(const std::string& p, const Measure& width, float maxWidth,
                   std::vector<std::string>& lines) {
    if (width(p) < maxWidth) {
        lines.push_back(p);
        return;
    }
    // Break points: the end of a line's text and where the next line
    // starts.
    struct Break {
        size_t end, next;
    };
    std::vector<Break> breaks;
    for (size_t i = 0; i < p.size(); ++i) {
        if (breaksAfter(p[i]))
            breaks.push_back({i + 1, i + 1});
        else if (p[i] == ' ')
            breaks.push_back({i, i + 1});
    }
    if (breaks.empty() || breaks.back().next < p.size()) breaks.push_back({p.size(), p.size()});
    size_t start = 0, previousNext = 0;
    std::string previous;
    bool hasPrevious = false;
    for (size_t b = 0; b < breaks.size(); ++b) {
        const Break& at = breaks[b];
        std::string span = at.end > start ? p.substr(start, at.end - start) : std::string();
        if (hasPrevious && width(span) > maxWidth) {
            lines.push_back(previous);
            start = previousNext;
            span = at.end > start ? p.substr(start, at.end - start) : std::string();
        }
        previous = span;
        previousNext = at.next;
        hasPrevious = true;
        if (b + 1 == breaks.size()) lines.push_back(span);
    }
}

}  // namespace

void copyText(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    if (text == nullptr) text = "";
    size_t n = strnlen(text, size - 1);
    if (n == size - 1)
        while (n > 0 && isContinuation(text[n])) --n;
    std::memmove(buffer, text, n);
    buffer[n] = '\0';
}

size_t previousCharacter(const std::string& text, size_t position) {
    if (position == 0) return 0;
    size_t i = position - 1;
    while (i > 0 && isContinuation(text[i])) --i;
    return i;
}

size_t characterCount(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        if (!isContinuation(c)) ++n;
    return n;
}

bool fontSizeKey(ZT_FontControl& control, int32_t character) {
    if (!control.isInEditMode()) return false;
    if (character == '+') {
        control.setFontSize(control.getFontSize() + 1.0f);
    } else if (character == '-') {
        if (control.getFontSize() > 3.0f) control.setFontSize(control.getFontSize() - 1.0f);
    } else {
        return false;
    }
    control.redraw();
    return true;
}

std::string shortenEnd(const std::string& text, const Measure& width, float maxWidth) {
    if (characterCount(text) < 3) return text;
    std::string head = text;
    for (int i = 0; i < 3; ++i) head.erase(previousCharacter(head, head.size()));
    while (width(head + "...") > maxWidth && !head.empty())
        head.erase(previousCharacter(head, head.size()));
    return head + "...";
}

std::vector<std::string> wrapText(const std::string& text, const Measure& width, float maxWidth) {
    std::vector<std::string> lines;
    size_t i = 0;
    // A leading run of breaks leaves an empty first paragraph; a trailing
    // one ends the text.
    while (i <= text.size()) {
        size_t end = i;
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        wrapParagraph(text.substr(i, end - i), width, maxWidth, lines);
        while (end < text.size() && isLineBreak(text[end])) ++end;
        if (end >= text.size()) break;
        i = end;
    }
    return lines;
}

}  // namespace ZT_TextEditing
