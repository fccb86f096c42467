// The rules parse follows, in the order it applies them to each byte:
//
// 1. Opening: "/*@meta" (encoding 1) or "/*@Meta" (encoding 3) at the start
//    counts as a block and is skipped; without one the text is parsed from
//    its first byte (encoding 0), unless the delegate needs a block.
// 2. "*/" ends the parse wherever it stands outside a line comment, also
//    inside a quoted value; endMetaBlock is called when there was an
//    opening. The end of the text calls endMetaBlock in every case.
// 3. A token runs from its first to its last ASCII letter or digit; what
//    lies between (blanks, line ends, punctuation) belongs to it.
// 4. Outside an open free-text value "//" starts a comment up to the next
//    line feed. A single "/" inside a token marks an alternative name; once
//    marked, further "/" of the token are ordinary.
// 5. States: key, free text, list, categories, favourites number.
// 6. In the key state ":" makes the token a key (its alternative part is
//    dropped); "CategoriesHidden" reports setDisplaysGroups(false) and
//    becomes "Categories". Author, Usage, Description and Bank lead to free
//    text, Categories to categories, Favourites to the number, any other
//    key to a list.
// 7. A single quote delimits only as the first or last character of a line,
//    in the free-text, list and categories states; in free text a quote
//    behind an unescaped backslash is ordinary. The first such quote opens,
//    the next closes and returns to the key state.
// 8. In lists and categories "," or the closing quote makes the token a
//    value (with the alternative behind a marked "/"). In categories a
//    delegate that accepts sub-groups gets a value without a current
//    sub-group as the sub-group itself first; after a "," its sub-group is
//    cleared again.
// 9. In categories ":" makes the token a sub-group header; a repeat of the
//    current one is ignored.
// 10. The favourites number: blanks and line ends skipped, decimal digits
//    read, the byte behind them consumed unexamined.
#include "ZT_Files/Presets/ZT_MetaParser.h"

#include <climits>
#include <cstddef>

namespace ZT_Parser {

namespace {

constexpr size_t npos = std::string_view::npos;

inline bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

enum class State { Key, FreeText, List, Categories, Favourites };

struct Token {
    size_t start = npos;
    size_t end = 0;       // one behind the last letter or digit
    size_t slash = npos;  // the alternative name's marker
    bool pending() const { return start != npos; }
    void reset() {
        start = npos;
        end = 0;
        slash = npos;
    }
};

class Parser {
public:
    Parser(Span text, Delegate& delegate) : m_text(text), m_delegate(delegate) {}
    void run();

private:
    bool atLineBoundary(size_t i) const {
        return i == 0 || isLineEnd(m_text[i - 1]) || i + 1 == m_text.size() ||
               isLineEnd(m_text[i + 1]);
    }
    void split(Span& value, OptionalSpan& alternative);
    void completeKey();
    void completeValue(bool afterComma);
    void completeSubGroup();
    void toKeyState() {
        m_state = State::Key;
        m_quoteOpen = false;
        m_escaped = false;
        m_token.reset();
    }
    size_t readFavourites(size_t i);

    const Span m_text;
    Delegate& m_delegate;
    int32_t m_encoding = kEncodingNone;
    State m_state = State::Key;
    Span m_key;
    Span m_subGroup;  // empty: none
    Token m_token;
    bool m_quoteOpen = false;
    size_t m_valueStart = 0;
    bool m_escaped = false;  // free text: the byte before was an unescaped backslash
};

void Parser::split(Span& value, OptionalSpan& alternative) {
    const Token& t = m_token;
    if (t.slash != npos && t.slash < t.end) {
        size_t valueEnd = t.slash;
        while (valueEnd > t.start && isBlank(m_text[valueEnd - 1])) --valueEnd;
        size_t alternativeStart = t.slash + 1;
        while (alternativeStart < t.end && isBlank(m_text[alternativeStart])) ++alternativeStart;
        value = m_text.substr(t.start, valueEnd - t.start);
        alternative = m_text.substr(alternativeStart, t.end - alternativeStart);
    } else {
        value = m_text.substr(t.start, t.end - t.start);
        alternative.reset();
    }
}

void Parser::completeKey() {
    Span key;
    OptionalSpan dropped;
    split(key, dropped);
    toKeyState();
    if (key == "CategoriesHidden") {
        m_delegate.setDisplaysGroups(false);
        key = key.substr(0, 10);  // "Categories"
    }
    m_delegate.beginTagGroup(key);
    m_key = key;
    m_subGroup = Span();
    if (key == "Author" || key == "Usage" || key == "Description" || key == "Bank") {
        m_state = State::FreeText;
    } else if (key == "Categories") {
        m_state = State::Categories;
    } else if (key == "Favourites") {
        m_state = State::Favourites;
    } else {
        m_state = State::List;
    }
}

void Parser::completeValue(bool afterComma) {
    Span value;
    OptionalSpan alternative;
    split(value, alternative);
    m_token.reset();
    const bool categories = m_state == State::Categories;
    if (categories && m_subGroup.empty() && m_delegate.acceptsSubGroup()) {
        m_subGroup = value;
        m_delegate.addSubGroup(m_key, m_subGroup, alternative);
    }
    m_delegate.addValue(m_key, m_subGroup, value, alternative, m_encoding);
    if (afterComma && categories && m_delegate.acceptsSubGroup()) m_subGroup = Span();
}

void Parser::completeSubGroup() {
    Span name;
    OptionalSpan alternative;
    split(name, alternative);
    m_token.reset();
    if (name == m_subGroup) return;
    m_subGroup = name;
    m_delegate.addSubGroup(m_key, m_subGroup, alternative);
}

size_t Parser::readFavourites(size_t i) {
    const size_t n = m_text.size();
    while (i < n && isBlank(m_text[i])) ++i;
    int64_t count = 0;
    while (i < n && m_text[i] >= '0' && m_text[i] <= '9') {
        count = count * 10 + (m_text[i] - '0');
        if (count > INT32_MAX) count = INT32_MAX;  // a long run of digits stays a number
        ++i;
    }
    m_delegate.setFavouritesCount(int32_t(count));
    m_key = Span();
    m_state = State::Key;
    m_token.reset();
    return i < n ? i + 1 : i;
}

void Parser::run() {
    const bool needsBlock = m_delegate.needsMetaBlock();
    const size_t n = m_text.size();
    size_t i = 0;
    bool hasBlock = false;
    if (n >= 7 && m_text.compare(0, 3, "/*@") == 0 && m_text.compare(4, 3, "eta") == 0 &&
        (m_text[3] == 'm' || m_text[3] == 'M')) {
        hasBlock = true;
        m_encoding = m_text[3] == 'm' ? kEncodingMacRoman : kEncodingUTF8;
        i = 7;
    } else if (needsBlock) {
        return;
    }

    while (i < n) {
        const char c = m_text[i];
        if (c == '*' && i + 1 < n && m_text[i + 1] == '/') {
            if (hasBlock) m_delegate.endMetaBlock();
            return;
        }
        if (m_state == State::Favourites) {
            i = readFavourites(i);
            continue;
        }
        const bool freeText = m_state == State::FreeText;
        const bool inFreeValue = freeText && m_quoteOpen;

        if (c == '/' && !inFreeValue) {
            if (m_token.slash == npos) {
                if (i + 1 < n && m_text[i + 1] == '/') {
                    const size_t lineFeed = m_text.find('\n', i);
                    i = lineFeed == npos ? n : lineFeed;
                    continue;
                }
                if (m_token.pending()) m_token.slash = i;
            }
            ++i;
            continue;
        }

        if (c == '\'' && m_state != State::Key && atLineBoundary(i) && !(freeText && m_escaped)) {
            if (!m_quoteOpen) {
                m_quoteOpen = true;
                m_valueStart = i + 1;
            } else if (freeText) {
                m_delegate.addValue(m_key, Span(), m_text.substr(m_valueStart, i - m_valueStart),
                                    std::nullopt, m_encoding);
                toKeyState();
            } else {
                if (m_token.pending()) completeValue(false);
                toKeyState();
            }
            ++i;
            continue;
        }

        if (freeText) {
            m_escaped = c == '\\' && !m_escaped;
            ++i;
            continue;
        }

        if (c == ':' && m_state == State::Key) {
            if (m_token.pending()) completeKey();
        } else if (c == ',' && m_state != State::Key) {
            if (m_token.pending()) completeValue(true);
        } else if (c == ':' && m_state == State::Categories) {
            if (m_token.pending()) completeSubGroup();
        } else if (isAsciiAlnum(c)) {
            if (!m_token.pending()) m_token.start = i;
            m_token.end = i + 1;
        }
        ++i;
    }
    m_delegate.endMetaBlock();
}

}  // namespace

void parse(Span text, Delegate& delegate) {
    Parser(text, delegate).run();
}

void MetaDelegate::addValue(Span key, Span, Span value, OptionalSpan, int32_t) {
    if (key == "Author") {
        m_meta.author.assign(value);
    } else if (key == "Usage") {
        m_meta.usage.assign(value);
    } else if (key == "Description") {
        m_meta.description.assign(value);
    } else if (key == "Bank") {
        m_meta.bank.assign(value);
    }
}

}  // namespace ZT_Parser
