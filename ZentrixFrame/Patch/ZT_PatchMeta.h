// The meta block at the head of a patch text: where its entries are, how
// their values are unescaped, and where the patch lines start behind it.
//
//     /*@Meta
//
//     Author:
//     'A. Person'
//
//     */
//
// A text that starts with "/*@Meta" has a current block (UTF-8 values), one
// that starts with "/*@meta" a legacy block (Mac OS Roman values). Any other
// text is searched from its first "@Meta", or else from its first "meta"
// behind the first character. Each key ("Bank:", "Author:", ...) counts at
// its first occurrence from there: up to 32 characters, then a single quote,
// the value and the next single quote not escaped by a backslash. A key
// without such a value, or with an empty one, gives no entry.
//
// Thread contract: any thread; pure functions over the caller's text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZT_PatchMeta {

// In the order the writer puts them.
enum Key : int { kBank, kAuthor, kDescription, kUsage, kCategories, kFeatures, kCharacter, kKeys };

// "Bank", "Author", ... (without the colon).
extern const char* const kKeyNames[kKeys];

enum class Marker { None, Current, Legacy, Searched };

struct Entry {
    bool found = false;
    size_t start = 0;   // first character of the value
    size_t length = 0;  // up to the closing quote
};

struct Block {
    Marker marker = Marker::None;
    Entry entries[kKeys];
    // Where the patch lines start: behind the first "*/" after the value of
    // the first entry present in the order Character, Features, Categories,
    // Usage, Description, Author, Bank; 0 when there is no entry.
    size_t linesStart = 0;
    bool any() const;
};

Block find(std::string_view text);

// Unescapes value[0 .. length) in place and answers the new length: \" \',
// \\ and \/ give the character ("*\/" is how a meta block writes "*/"), \t a tab, \n and \r a
// carriage return each, except that one of them directly behind an escape of the other kind gives
// nothing (so "\r\n\r\n" is one carriage return); a backslash before any
// other character stays and the character is read normally.
size_t unescapeInPlace(char* value, size_t length);

// A value as a block carries it, after any escaping: every "*/" becomes
// "*\/". The preset database's parser and the meta header rewrite end a
// block at its first "*/", inside quotes too, so a value holding one would
// cut the block there; unescaping gives the "/" back.
std::string protectBlockEnd(std::string value);

}  // namespace ZT_PatchMeta
