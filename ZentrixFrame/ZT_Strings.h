// Text utilities shared by the whole framework: 32-byte name fields, the
// line reader of the framework's text files, escaping of quoted values,
// trimming and splitting, grapheme-safe truncation of user-visible names and
// the conversion of old 8-bit preset texts to UTF-8.
//
// Thread contract: any thread; every function works on its arguments only.
// They allocate (except copyName and readLine), so not on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZT_STD {

// Copies at most 31 characters of `source` into a 32-byte name field and
// terminates it. Bytes after the terminator are left as they were. A null
// source gives an empty name.
void copyName(char* target, const char* source);

// The state of a line reader over a NUL-terminated text (not owned).
struct ZT_TextCursor {
    const char* text = nullptr;
    int32_t position = 0;
    int32_t line = 0;  // the caller sets the start value
    // Skip leading blanks and tabs, and end a line at "//" or "/*" (the
    // comment is passed over).
    bool skipComments = false;
};

// Reads the next line into `out`, which holds capacity + 1 bytes: at most
// `capacity` characters are stored (the rest of a longer line is read and
// dropped) and then a terminator. Returns 0 when the text is exhausted, else
// the stored length + 1 (an empty line gives 1). A line ends at '\n' or
// '\r', each of which is one line end ("\r\n" therefore yields an empty
// line next). Every line read and every '\n' inside a block comment add one
// to the cursor's line counter.
int readLine(ZT_TextCursor& cursor, char* out, int capacity);

// Tab, newline, carriage return, both quotes and the backslash become a
// backslash and t, n, r, the quote or the backslash.
std::string escape(std::string_view text);

// A file name as a message for people shows it: between single quotes, the
// characters that would break the message's line or reach the terminal as
// an escape sequence written out: line feed, carriage return and tab as \n,
// \r and \t, the other control characters (ESC, DEL, ...) as \xHH, the
// UTF-8 control characters U+0080 to U+009F as \u00HH, and each byte that
// is no part of valid UTF-8 (a lone 0x9B, a Latin-1 byte, an overlong form)
// as \xHH too; a quote or backslash of the name gets a backslash. Valid
// UTF-8 text (accented letters, other scripts) stays as it is. So every
// error line that names a file stays one line of text, whatever the name
// holds.
std::string quotedFileName(std::string_view name);
// A file name on a line of results (a list of paths, a report, the file a
// program wrote): the name as it is when quotedFileName would only put it
// between quotes, else quotedFileName's form. A script reading the lines
// gets plain names unchanged; a name that would break its line or steer
// the terminal reads as an error line shows it, and since a plain name
// holds no quote, no plain name can pass for a quoted one.
std::string shownFileName(std::string_view name);
// A message with its control characters written out as quotedFileName
// writes them (quotes and backslashes stay as they are): the last guard of
// a program's one-line error, for a name that reached it from below
// unquoted (a system library's message, say).
std::string oneLine(std::string_view text);

// Undoes escape for the framework's text fields, whose line end is the
// carriage return: \n and \r both give a carriage return, and the escaped
// pairs \r\n and \n\r give one; \t a tab, \" and \' the quote, \/ a slash
// (meta blocks write "*/" inside a value as "*\/"); a backslash before any
// other character gives a backslash and drops the character.
// Stops at `length` or at a NUL.
std::string unescape(const char* text, size_t length);

// Without leading and trailing blanks, tabs, carriage returns and newlines.
std::string trim(std::string_view text);
// Each text trimmed; with `dropEmpty`, texts that trim to nothing are left out.
std::vector<std::string> trimAll(const std::vector<std::string>& texts, bool dropEmpty);

// The non-empty pieces between separators. A separator after an odd number
// of backslashes is escaped and stays in its piece (backslashes stay too).
std::vector<std::string> splitChar(std::string_view text, char separator);

// The pieces between the matches of an ECMAScript regular expression,
// empty pieces included; an empty text gives no pieces. An invalid
// expression is logged and gives no pieces.
std::vector<std::string> splitRegex(const std::string& text, const std::string& expression);

// The longest prefix of whole grapheme clusters of the canonically
// decomposed (NFD) text whose UTF-8 length is below `byteLimit` (32 fits a
// name field). Returns 1, or utf8proc's negative error code for invalid
// UTF-8 (then `out` is empty).
int truncateGraphemes(std::string& out, std::string_view utf8, size_t byteLimit);

// The text composed (NFC) and cut after the last whole grapheme cluster
// that keeps it at most `maxBytes` long: a name cut this way never ends in
// half a character or a base letter without its accent. Text up to a NUL
// counts; invalid UTF-8 gives an empty text.
std::string cutToGraphemes(std::string_view utf8, size_t maxBytes);

// The UTF-8 length of the text's canonical decomposition (NFD, utf8proc's
// stable decomposition), or -1 when the text is not valid UTF-8 (a NUL
// inside counts as invalid). "é" as one character counts 3 bytes.
int64_t nfdByteLength(std::string_view utf8);

// The code points of the text as utf8proc maps it with `options` (a
// utf8proc_option_t); false (and `out` empty) for text that is not valid
// UTF-8.
bool mapCodePoints(std::string_view utf8, int options, std::u32string& out);

// The text's code points, case-folded (utf8proc: "Straße" and "STRASSE"
// fold alike); empty for text that is not valid UTF-8.
std::u32string caseFoldedCodePoints(std::string_view utf8);

// 8-bit text to UTF-8: encoding 1 is Mac OS Roman, 2 Windows-1252 (its
// undefined bytes 0x81, 0x8F, 0x90, 0x9D give a blank, 0x8D nothing); any
// other value takes the bytes as UTF-8 already and copies them.
void toUTF8(std::string& out, const char* bytes, size_t length, int encoding);

}  // namespace ZT_STD
