/*
 * Locates the meta entries of a patch text and converts their values between block form and plain
 * form. find() settles the marker and the place to search from, has findEntry look up each key
 * from there, and derives the start of the patch lines from the entries found. Entries are offsets
 * into the caller's text, so they hold only as long as that text is unchanged.
 */
#include "ZentrixFrame/Patch/ZT_PatchMeta.h"

#include <algorithm>
#include <string>

namespace ZT_PatchMeta {

// Indexed by Key, so the order must match the enum.
const char* const kKeyNames[kKeys] = {"Bank",       "Author",   "Description", "Usage",
                                      "Categories", "Features", "Character"};

namespace {

// Characters allowed between a key's colon and the opening quote.
constexpr size_t kGap = 32;

Entry findEntry(std::string_view text, size_t from, Key key) {
    Entry e;
    const std::string name = std::string(kKeyNames[key]) + ":";
    const size_t at = text.find(name, from);
    if (at == std::string_view::npos) return e;
    size_t quote = at + name.size();
    const size_t last = std::min(text.size(), quote + kGap + 1);
    while (quote < last && text[quote] != '\'') ++quote;
    if (quote >= last) return e;
    // The closing quote: one behind an even run of backslashes (an odd run
    // escapes it; "\\'" is an escaped backslash before the closing quote).
    size_t end = quote + 1;
    for (;; ++end) {
        end = text.find('\'', end);
        if (end == std::string_view::npos) return e;
        size_t backslashes = 0;
        while (end - backslashes > quote + 1 && text[end - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) break;
    }
    if (end == quote + 1) return e;  // an empty value is no entry
    e.found = true;
    e.start = quote + 1;
    e.length = end - e.start;
    return e;
}

}  // namespace

bool Block::any() const {
    for (const Entry& e : entries) {
        if (e.found) return true;
    }
    return false;
}

Block find(std::string_view text) {
    Block block;
    size_t from = std::string_view::npos;
    if (text.substr(0, 7) == "/*@Meta") {
        block.marker = Marker::Current;
        from = 0;
    } else if (text.substr(0, 7) == "/*@meta") {
        block.marker = Marker::Legacy;
        from = 0;
    } else {
        from = text.find("@Meta");
        if (from == std::string_view::npos && text.size() > 1) from = text.find("meta", 1);
        if (from != std::string_view::npos) block.marker = Marker::Searched;
    }
    if (from == std::string_view::npos) return block;
    // Each key is searched from the same place, so the entries may stand in any order.
    for (int k = 0; k < kKeys; ++k) block.entries[k] = findEntry(text, from, Key(k));

    for (Key k : {kCharacter, kFeatures, kCategories, kUsage, kDescription, kAuthor, kBank}) {
        const Entry& e = block.entries[k];
        if (!e.found) continue;
        const size_t afterValue = e.start + e.length + 1;
        const size_t close = text.find("*/", afterValue);
        block.linesStart = close == std::string_view::npos ? afterValue : close + 2;
        break;
    }
    return block;
}

size_t unescapeInPlace(char* value, size_t length) {
    // Each round reads at least one character and writes at most one, so out never overtakes i and
    // no input is overwritten before it is read.
    size_t out = 0;
    char previous = 0;  // the line-break escape just read ('n' or 'r'), else 0
    for (size_t i = 0; i < length; ++i) {
        const char c = value[i];
        // A backslash that is the last character has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= length) {
            value[out++] = c;
            previous = 0;
            continue;
        }
        const char n = value[i + 1];
        switch (n) {
            case '"':
            case '\'':
            case '\\':
            case '/':  // "*\/" is "*/" inside a value (it would end the block)
                value[out++] = n;
                previous = 0;
                ++i;
                break;
            case 't':
                value[out++] = '\t';
                previous = 0;
                ++i;
                break;
            case 'n':
            case 'r':
                // In "\r\n\n" the first escape writes a carriage return, the second completes the
                // pair and writes nothing, and the third follows its own kind and writes again:
                // two carriage returns in all.
                if (previous != (n == 'n' ? 'r' : 'n')) value[out++] = '\r';
                previous = n;
                ++i;
                break;
            default:
                value[out++] = '\\';
                previous = 0;
                break;
        }
    }
    return out;
}

std::string protectBlockEnd(std::string value) {
    for (size_t at = value.find("*/"); at != std::string::npos; at = value.find("*/", at + 3)) {
        value.insert(at + 1, 1, '\\');
    }
    return value;
}

}  // namespace ZT_PatchMeta
