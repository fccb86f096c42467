/*
 * Copies a text character by character into a fixed line buffer, leaving out what the line syntax
 * drops. Position, length and quote state are members, so a line can span several calls: a Script
 * result leaves it open, the caller moves behind the block with resume(), and the following next()
 * appends to the same line. finish() closes the line, and the call after that starts an empty one.
 */
#include "ZentrixFrame/Patch/ZT_PatchLines.h"

ZT_PatchLineReader::ZT_PatchLineReader(const char* text, size_t end, size_t start)
    : m_text(text), m_end(text ? end : 0), m_position(start) {}

// Gives 0 past the end, so the look-aheads in next() need no bounds checks of their own.
char ZT_PatchLineReader::peek(size_t ahead) const {
    return m_position + ahead < m_end ? m_text[m_position + ahead] : 0;
}

ZT_PatchLineReader::Result ZT_PatchLineReader::finish() {
    m_line[m_length] = 0;
    m_inLine = false;
    return Result::Line;
}

void ZT_PatchLineReader::resume(size_t position, int32_t line) {
    m_position = position < m_end ? position : m_end;
    m_lineNumber = line;
}

ZT_PatchLineReader::Result ZT_PatchLineReader::next() {
    if (!m_inLine) {
        m_length = 0;
        m_quoted = false;
        m_cut = false;
        m_inLine = true;
    }
    while (m_position < m_end) {
        const char c = m_text[m_position];
        if (c == 0) {
            m_position = m_end;
            break;
        }
        // Tested before the quote state, so a newline ends a quoted line too. An empty line is
        // also a Line result.
        if (c == '\n') {
            ++m_position;
            ++m_lineNumber;
            return finish();
        }
        if (c == '\r') {
            ++m_position;
            return finish();
        }
        if (!m_quoted) {
            if (c == ' ' || c == '\t') {
                ++m_position;
                continue;
            }
            if (c == '/' && peek(1) == '/') {
                while (m_position < m_end && m_text[m_position] != 0 &&
                       m_text[m_position] != '\n' && m_text[m_position] != '\r') {
                    ++m_position;
                }
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                m_position += 2;
                while (m_position < m_end && m_text[m_position] != 0) {
                    if (m_text[m_position] == '*' && peek(1) == '/') {
                        m_position += 2;
                        break;
                    }
                    if (m_text[m_position] == '\n') ++m_lineNumber;
                    ++m_position;
                }
                continue;
            }
            if (c == '<' && peek(1) == '?') {
                m_position += 2;
                return Result::Script;
            }
        }
        // Applies inside quotes too. In "$$$$12" the first two '$' are dropped, and the third,
        // with "$12" behind it, ends the text.
        if (c == '$') {
            const char a = peek(2), b = peek(3);
            if (peek(1) == '$' && a != 0 && a != '$' && b != 0 && b != '$') {
                m_position = m_end;
                break;
            }
            ++m_position;
            continue;
        }
        if (c == '\'') m_quoted = !m_quoted;
        m_line[m_length++] = c;
        ++m_position;
        if (m_length == kMaxLine) {
            m_cut = true;
            if (m_position < m_end && m_text[m_position] != 0) {
                // The skipped character may be a newline, which must still be counted.
                if (m_text[m_position] == '\n') ++m_lineNumber;
                ++m_position;
            }
            return finish();
        }
    }
    // A last line without a newline is still returned; the next call then gives End.
    if (m_length > 0) return finish();
    m_inLine = false;
    return Result::End;
}
