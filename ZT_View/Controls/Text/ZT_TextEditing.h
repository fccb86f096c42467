// Text helpers the text-bearing controls share (labels, text inputs,
// headers): copying into fixed buffers on character boundaries, the
// GUI-edit mode's font size keys, shortening a text at its end, and word
// wrapping by a measure. Texts are UTF-8; no cut falls inside a
// character.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZT_FontControl;

namespace ZT_TextEditing {

using Measure = std::function<float(const std::string&)>;

// Copies `text` (null: empty) into `buffer` of `size` bytes: at most size
// - 1 bytes, never half a character, always terminated.
void copyText(char* buffer, size_t size, const char* text);
// The start of the character before byte `position`.
size_t previousCharacter(const std::string& text, size_t position);
// Number of characters.
size_t characterCount(const std::string& text);

// In GUI-edit mode '+' raises the font size by 1 and '-' lowers it by 1
// while it is above 3; both redraw and answer true. Other keys, and every
// key outside edit mode, answer false.
bool fontSizeKey(ZT_FontControl& control, int32_t character);

// `text` with its last three characters replaced by "...", then the
// "..." moved one character to the left while the result is wider than
// `maxWidth`; it stops at "..." alone. Texts of fewer than three
// characters stay as they are.
std::string shortenEnd(const std::string& text, const Measure& width, float maxWidth);

// The lines of `text` in a width of `width`: paragraphs split at every run
// of line breaks; a paragraph narrower than the width is one line; else
// lines break after "," "-" "." ":" ";" and at blanks (the blank dropped),
// greedily, and a word wider than the width stays one line.
std::vector<std::string> wrapText(const std::string& text, const Measure& width, float maxWidth);

}  // namespace ZT_TextEditing
