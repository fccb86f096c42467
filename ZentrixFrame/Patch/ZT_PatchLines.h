// The line syntax of patch texts: splits a text into "key=value" lines the
// way the patch reader takes them.
//
// - A zero byte or the given end ends the text; '\n' ends a line and counts
//   it, '\r' ends a line.
// - Blanks and tabs are dropped outside single quotes and kept inside; a
//   single quote toggles the quoted state and stays in the line.
// - Outside quotes "//" skips to the end of the line and "/*" to the next
//   "*/" (counting the newlines it passes), and "<?" starts a script block,
//   which the caller runs before the line goes on.
// - '$' is dropped; "$$" followed by two characters that are not '$' ends
//   the text, so the data section's "$$$$<n>" ends the lines.
// - A line holds at most 251 characters: the 251st ends it, the character
//   after it is skipped, and the rest is read as a further line.
//
// Thread contract: any thread; one reader per text, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

class ZT_PatchLineReader {
public:
    static constexpr int32_t kMaxLine = 251;

    enum class Result {
        Line,    // line() holds the next line
        Script,  // "<?" read: position() is the character behind it
        End,     // the text is exhausted
    };

    // Reads text[start .. end), up to its first zero byte.
    ZT_PatchLineReader(const char* text, size_t end, size_t start);

    Result next();
    // The line of the last Line result, zero-terminated.
    const char* line() const { return m_line; }
    int32_t lineLength() const { return m_length; }
    // The last line was cut at kMaxLine characters.
    bool wasCut() const { return m_cut; }
    size_t position() const { return m_position; }
    // The number of the line being read (from 1).
    int32_t lineNumber() const { return m_lineNumber; }
    // Goes on at `position` with line number `line` (behind a script
    // block); a line that the block interrupted continues.
    void resume(size_t position, int32_t line);

private:
    char peek(size_t ahead) const;
    Result finish();

    const char* m_text;
    size_t m_end;
    size_t m_position;
    int32_t m_lineNumber = 1;
    int32_t m_length = 0;
    bool m_inLine = false;
    bool m_quoted = false;
    bool m_cut = false;
    char m_line[kMaxLine + 1] = {};
};
