#include "ZT_Files/Database/ZT_SearchText.h"

#include <strings.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Presets {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

const ZT_Tags::TagGroup* groupNamed(const ZT_Tags::Description& description,
                                    const std::string& name) {
    for (const auto& group : description.groups) {
        if (sameName(group->name, name)) return group.get();
    }
    return nullptr;
}

// The first tag of the group with that name, or failing that with that
// alternative name.
std::optional<int64_t> tagNamed(const ZT_Tags::TagGroup& group, const std::string& name) {
    for (const ZT_Tags::Tag& tag : group.tags) {
        if (sameName(tag.name, name)) return tag.tagID;
    }
    for (const ZT_Tags::Tag& tag : group.tags) {
        for (const std::string& alternative : tag.altNames) {
            if (sameName(alternative, name)) return tag.tagID;
        }
    }
    return std::nullopt;
}

void eraseFirst(std::vector<int64_t>& list, int64_t id) {
    const auto it = std::find(list.begin(), list.end(), id);
    if (it != list.end()) list.erase(it);
}

bool containsID(const std::vector<int64_t>& list, int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void eraseRange(std::vector<int64_t>& list, int64_t first, int64_t last) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int64_t id) { return id >= first && id <= last; }),
               list.end());
}

}  // namespace

const std::map<std::string, SearchKeywordHandler>& searchKeywordHandlers() {
    static const std::map<std::string, SearchKeywordHandler> handlers = {
        {"tag", parseSearchKeywords},
    };
    return handlers;
}

bool parseSearchKeywords(const std::vector<std::string>& parts, SearchItem& item,
                         const ZT_Tags::Description& description) {
    if (parts.empty() || parts.size() == 3) return false;
    const std::string& value = parts.back();
    const std::vector<std::string> sub = ZT_STD::splitRegex(value, "[:]");
    const auto wholeGroup = [&item](const ZT_Tags::TagGroup& group) {
        item.allInGroup.push_back(group.tagGroupID);
        eraseRange(item.tagsIncluded, group.minTagID, group.maxTagID);
        eraseRange(item.tagsExcluded, group.minTagID, group.maxTagID);
        return true;
    };
    const auto categoryWord = [](const std::string& word) {
        return sameName(word, "Category") || sameName(word, "Cat");
    };
    // A group's name alone ("#Bass") stands for the whole group, as
    // "#Bass:any" does: a category's presets carry its sub-categories'
    // tags, not the tag of the category's own name. So does a category
    // named after "Category" or "Cat" ("#Category:Bass"), as in the
    // three-part form, where no group bears that word as its name. The tag
    // of a category's own name is "#Bass:Bass".
    if (sub.size() == 1) {
        if (const ZT_Tags::TagGroup* group = groupNamed(description, sub[0]))
            return wholeGroup(*group);
    } else if (sub.size() == 2 && categoryWord(sub[0]) && !groupNamed(description, sub[0])) {
        const ZT_Tags::TagGroup* group = groupNamed(description, sub[1]);
        return group != nullptr && group->parentID && wholeGroup(*group);
    }
    std::vector<int64_t> ids;
    if (sub.size() == 3) {
        if (categoryWord(sub[0])) {
            if (const ZT_Tags::TagGroup* group = groupNamed(description, sub[1])) {
                if (const auto id = tagNamed(*group, sub[2])) ids.push_back(*id);
            }
        }
    } else if (sub.size() == 2) {
        if (const ZT_Tags::TagGroup* group = groupNamed(description, sub[0])) {
            if (const auto id = tagNamed(*group, sub[1])) ids.push_back(*id);
        }
    } else if (sub.size() == 1) {
        for (const auto& group : description.groups) {
            if (const auto id = tagNamed(*group, sub[0])) ids.push_back(*id);
        }
    }
    if (ids.size() == 1 || (ids.size() > 1 && ids.back() >= 12000)) {
        includeTagInSearch(item, ids.back(), description);
        return true;
    }
    // A whole group: "Lead:*", "Lead:any", "Lead:all".
    const std::vector<std::string> reference = splitTrimmed(value, "[:]");
    if (reference.size() == 2 && (sameName(reference[1], "any") || sameName(reference[1], "all") ||
                                  (!reference[1].empty() && reference[1].front() == '*'))) {
        if (const ZT_Tags::TagGroup* group = groupNamed(description, reference[0]))
            return wholeGroup(*group);
    }
    return false;
}

void includeTagInSearch(SearchItem& item, int64_t tagID, const ZT_Tags::Description& description) {
    if (containsID(item.tagsIncluded, tagID) || containsID(item.tagsExcluded, tagID)) return;
    const ZT_Tags::TagGroup* group = nullptr;
    for (const bool wantSub : {true, false}) {
        for (const auto& g : description.groups) {
            if (g->parentID.has_value() == wantSub && tagID >= g->minTagID &&
                tagID <= g->maxTagID) {
                group = g.get();
                break;
            }
        }
        if (group) break;
    }
    if (group) {
        if (group->mode == 1) {
            // Opposites come in pairs (2k, 2k + 1): the partner goes.
            const int64_t partner = tagID % 2 != 0 ? tagID - 1 : tagID + 1;
            if (containsID(item.tagsIncluded, partner)) {
                eraseFirst(item.tagsIncluded, partner);
            } else {
                eraseFirst(item.tagsExcluded, partner);
            }
        } else if (group->parentID) {
            if (tagID == group->minTagID) {
                eraseRange(item.tagsIncluded, group->minTagID, group->maxTagID);
                eraseRange(item.tagsExcluded, group->minTagID, group->maxTagID);
            } else {
                eraseFirst(item.tagsIncluded, group->minTagID);
                eraseFirst(item.tagsExcluded, group->minTagID);
            }
        }
        eraseFirst(item.allInGroup, group->tagGroupID);
    }
    item.tagsIncluded.push_back(tagID);
}

// ---------------------------------------------------------------- free text

namespace {

enum class TokenKind { kNone, kTerm, kOpen, kClose, kOperator };

TokenKind kindOf(const std::string& token) {
    if (token == "(") return TokenKind::kOpen;
    if (token == ")") return TokenKind::kClose;
    const auto& operators = searchOperators();
    if (std::find(operators.begin(), operators.end(), token) != operators.end()) {
        return TokenKind::kOperator;
    }
    return TokenKind::kTerm;
}

std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// A term without its double quotes: the first character when it is one,
// and then the last when it is one too.
std::string unquoted(const std::string& term) {
    if (term.empty() || term.front() != '"') return term;
    std::string text = term.substr(1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    return text;
}

// A normal form of UTF-8 text through utf8proc; empty when the text is no
// valid UTF-8 (or empty).
std::string normalForm(const std::string& text, bool compose) {
    if (text.empty()) return {};
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_option_t options =
        utf8proc_option_t(UTF8PROC_STABLE | (compose ? UTF8PROC_COMPOSE : UTF8PROC_DECOMPOSE));
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     utf8proc_ssize_t(text.size()), &mapped, options);
    if (length < 0) return {};
    std::string out(reinterpret_cast<const char*>(mapped), size_t(length));
    std::free(mapped);
    return out;
}

// The characters an escaped pattern's meaning rests on, in order.
std::string governedCharacters(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\'' || c == '\\' || c == '%' || c == '_') out += c;
    }
    return out;
}

// Both forms of a pattern, or none when they are one text (or a form would
// not keep the pattern's escaping).
std::optional<std::pair<std::string, std::string>> twoForms(const std::string& pattern) {
    const std::string nfc = normalForm(pattern, true);
    const std::string nfd = normalForm(pattern, false);
    if (nfc == nfd) return std::nullopt;
    const std::string governed = governedCharacters(pattern);
    if (governedCharacters(nfc) != governed || governedCharacters(nfd) != governed) {
        return std::nullopt;
    }
    return std::make_pair(nfc, nfd);
}

const char* columnOfField(int32_t code) {
    switch (code) {
        case kSearchName:
            return "name";
        case kSearchAuthor:
            return "author";
        case kSearchBank:
            return "bank";
        case kSearchDescription:
            return "desc";
        case kSearchUsage:
            return "use";
        default:
            return nullptr;
    }
}

std::string quoteDoubled(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\0') continue;
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// The search-text form of a term that all five fields are searched for:
// one instr per normal form over the folded fields, or NULL (`missing`)
// where a LIKE of the five would give NULL.
std::optional<std::string> searchTextCondition(const std::string& text) {
    if (text.find('\x1f') != std::string::npos || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::string nfc = normalForm(text, true);
    if (!text.empty() && nfc.empty()) return std::nullopt;  // no valid UTF-8
    const std::string nfd = normalForm(text, false);
    std::string condition = "(instr(fields, '" + quoteDoubled(asciiLower(text)) + "') > 0";
    if (nfc != nfd) {
        condition = "(instr(fields, '" + quoteDoubled(asciiLower(nfc)) +
                    "') > 0 OR instr(fields, '" + quoteDoubled(asciiLower(nfd)) + "') > 0";
    }
    return condition + " OR missing)";
}

// ---------------------------------------------------------------- index query
//
// The trigram index (main.searchIndex) knows, for every three characters,
// which presets hold them in which of the five text columns, case folded.
// A term's condition can only hold where its text occurs in the column it
// tests, and then every three characters of it occur there: the presets the
// index names for "all of these trigrams" (in that column) include every
// preset the term finds. So the index query of a search is built from its
// condition's structure: a term is the AND of its trigrams (for each normal
// form the condition tests, ORed), an AND of operands the AND of theirs, an
// OR of operands the OR of theirs. What cannot be narrowed so (a NOT, a
// term of fewer than three characters, text that is no UTF-8) stands for
// every preset: it drops out of an AND and makes an OR, and so the whole
// query, stand for every preset (no index query). The presets the index
// names are tested by the condition itself, so the index decides what is
// read, never what is found. The index and LIKE read UTF-8 alike (SQLite
// decodes a byte sequence that is no UTF-8 the same way for both).

// One element of a condition's structure: its operators, parentheses and
// terms, each term with its index query (none: every preset).
struct IndexShape {
    enum Kind { kTerm, kAnd, kOr, kNot, kOpen, kClose } kind;
    std::optional<std::string> query;
};

// At most this many trigrams per text: each is one list the index reads,
// and a few already leave few presets to test.
constexpr size_t kIndexTrigramsPerText = 8;
// An index query of more terms than this is not made (FTS5 parses at most
// 256 levels of operators).
constexpr size_t kIndexQueryTerms = 64;

size_t searchUtf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The trigrams of one text as an FTS5 query, "abc" AND "bcd" ...; none
// when it has fewer than three characters. The text is valid UTF-8.
std::optional<std::string> trigramQuery(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        const size_t n =
            std::min(searchUtf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        characters.push_back(text.substr(i, n));
        i += n;
    }
    if (characters.size() < 3) return std::nullopt;
    std::vector<std::string> trigrams;
    for (size_t i = 0; i + 2 < characters.size(); ++i) {
        std::string trigram = characters[i] + characters[i + 1] + characters[i + 2];
        if (std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end())
            trigrams.push_back(std::move(trigram));
    }
    // Spread over the text when there are too many: the first, the last
    // and evenly between.
    if (trigrams.size() > kIndexTrigramsPerText) {
        std::vector<std::string> spread;
        for (size_t k = 0; k < kIndexTrigramsPerText; ++k)
            spread.push_back(trigrams[k * (trigrams.size() - 1) / (kIndexTrigramsPerText - 1)]);
        trigrams = std::move(spread);
    }
    std::string query;
    for (const std::string& trigram : trigrams) {
        if (!query.empty()) query += " AND ";
        query += '"';
        for (const char c : trigram) {
            query += c;
            if (c == '"') query += '"';
        }
        query += '"';
    }
    return query;
}

// The index query of a term whose text the condition looks for in the
// field's column (in any of the five for kSearchAllFields): the text as
// typed and its two normal forms (the forms the condition tests are among
// them), ORed.
std::optional<std::string> containsTermIndexQuery(int32_t fieldCode, const std::string& text) {
    if (text.find('\0') != std::string::npos) return std::nullopt;
    const std::string nfc = normalForm(text, true);
    if (nfc.empty()) return std::nullopt;  // empty, or no valid UTF-8
    std::vector<std::string> forms = {text};
    for (const std::string& form : {nfc, normalForm(text, false)}) {
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
    std::string query;
    for (const std::string& form : forms) {
        const std::optional<std::string> trigrams = trigramQuery(form);
        if (!trigrams) return std::nullopt;
        query += forms.size() == 1 ? *trigrams : (query.empty() ? "(" : " OR (") + *trigrams + ")";
    }
    if (forms.size() > 1) query = "(" + query + ")";
    if (const char* column = columnOfField(fieldCode))
        return std::string(column) + " : (" + query + ")";
    return query;
}

// A whole-field pattern ("*" any text, "?" one character): each run of
// literal text between the wildcards occurs in the column.
std::optional<std::string> wildcardTermIndexQuery(int32_t fieldCode, const std::string& text) {
    std::optional<std::string> query;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t to = std::min(text.find_first_of("*?", from), text.size());
        if (const std::optional<std::string> run =
                containsTermIndexQuery(fieldCode, text.substr(from, to - from)))
            query = query ? *query + " AND " + *run : *run;
        from = to + 1;
    }
    return query;
}

// Recursive descent over the shape, as SQL reads the condition: NOT binds
// tighter than AND, AND tighter than OR.
std::optional<std::string> indexQueryOf(const std::vector<IndexShape>& shape, size_t& at);

std::optional<std::string> indexPrimary(const std::vector<IndexShape>& shape, size_t& at) {
    if (at >= shape.size()) return std::nullopt;
    const IndexShape& item = shape[at++];
    if (item.kind == IndexShape::kNot) {
        indexPrimary(shape, at);  // whatever it is, its NOT can hold anywhere
        return std::nullopt;
    }
    if (item.kind == IndexShape::kOpen) {
        std::optional<std::string> inner = indexQueryOf(shape, at);
        if (at < shape.size() && shape[at].kind == IndexShape::kClose) ++at;
        return inner ? std::optional<std::string>("(" + *inner + ")") : std::nullopt;
    }
    return item.query;
}

std::optional<std::string> indexConjunction(const std::vector<IndexShape>& shape, size_t& at) {
    std::optional<std::string> query = indexPrimary(shape, at);
    while (at < shape.size() && shape[at].kind == IndexShape::kAnd) {
        ++at;
        const std::optional<std::string> next = indexPrimary(shape, at);
        if (next) query = query ? *query + " AND " + *next : *next;
    }
    return query;
}

std::optional<std::string> indexQueryOf(const std::vector<IndexShape>& shape, size_t& at) {
    std::optional<std::string> query = indexConjunction(shape, at);
    bool everything = !query;
    while (at < shape.size() && shape[at].kind == IndexShape::kOr) {
        ++at;
        const std::optional<std::string> next = indexConjunction(shape, at);
        everything = everything || !next;
        if (!everything) query = *query + " OR " + *next;
    }
    if (everything) return std::nullopt;
    // Too many terms for FTS5's parser: every preset is read.
    size_t terms = 0;
    for (size_t p = query->find('"'); p != std::string::npos; p = query->find('"', p + 1)) ++terms;
    if (terms / 2 > kIndexQueryTerms) return std::nullopt;
    return query;
}

}  // namespace

const std::map<std::string, int32_t>& searchFieldKeywords() {
    static const std::map<std::string, int32_t> keywords = {
        {"*", kSearchAllFields},      {"any", kSearchAllFields},
        {"all", kSearchAllFields},    {"name", kSearchName},
        {"author", kSearchAuthor},    {"bank", kSearchBank},
        {"desc", kSearchDescription}, {"description", kSearchDescription},
        {"use", kSearchUsage},        {"usage", kSearchUsage},
    };
    return keywords;
}

const std::vector<std::string>& searchOperators() {
    static const std::vector<std::string> operators = {"NOT", "AND", "OR", "(", ")"};
    return operators;
}

SearchTextLimit searchTextLimit(const std::vector<std::string>& tokens) {
    int32_t depth = 0, deepest = 0, terms = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TokenKind kind = kindOf(tokens[i]);
        depth += kind == TokenKind::kOpen ? 1 : kind == TokenKind::kClose ? -1 : 0;
        deepest = std::max(deepest, depth);
        if (kind != TokenKind::kTerm) continue;
        // A key and its value are one term, as joinSqlClauses writes them.
        ++terms;
        const char last = tokens[i].empty() ? '\0' : tokens[i].back();
        if ((last == ':' || last == '=') && i + 1 < tokens.size() &&
            kindOf(tokens[i + 1]) != TokenKind::kOpen && kindOf(tokens[i + 1]) != TokenKind::kClose)
            ++i;
    }
    if (deepest > kMaxSearchDepth) return SearchTextLimit::kTooDeep;
    if (terms > kMaxSearchTerms) return SearchTextLimit::kTooManyTerms;
    return SearchTextLimit::kNone;
}

std::string describeSearchTextLimit(SearchTextLimit limit) {
    switch (limit) {
        case SearchTextLimit::kTooDeep:
            return "parentheses nested deeper than " + std::to_string(kMaxSearchDepth);
        case SearchTextLimit::kTooManyTerms:
            return "more than " + std::to_string(kMaxSearchTerms) + " terms";
        case SearchTextLimit::kNone:
            break;
    }
    return {};
}

std::vector<std::string> tokenizeSearchText(const std::string& text) {
    std::vector<std::string> tokens;
    std::string word;
    bool inWord = false, inQuote = false, pendingKey = false;
    int32_t depth = 0;
    const auto pushWord = [&] {
        tokens.push_back(word);
        word.clear();
        inWord = false;
    };
    for (const char c : text) {
        if (c == ' ') {
            if (inQuote) {
                word += c;
            } else if (inWord) {
                pushWord();
            } else if (pendingKey) {
                tokens.pop_back();
                pendingKey = false;
            }
        } else if (c == '"') {
            if (!inQuote) {
                if (inWord) pushWord();
                inQuote = true;
                word.assign(1, '"');
                inWord = true;
            } else {
                word += c;
                pushWord();
                inQuote = false;
                pendingKey = false;
            }
        } else if ((c == '(' || c == ')') && !inQuote) {
            if (inWord) {
                pushWord();
            } else if (pendingKey) {
                return {};
            }
            tokens.emplace_back(1, c);
            depth += c == '(' ? 1 : -1;
            // A ")" without its "(" would close a parenthesis of the query
            // the condition is put into.
            if (depth < 0) return {};
        } else if ((c == ':' || c == '=') && !inQuote) {
            word += c;
            if (pendingKey) return {};
            pushWord();
            pendingKey = true;
        } else {
            word += c;
            inWord = true;
            pendingKey = false;
        }
    }
    if (!word.empty()) tokens.push_back(word);
    if (pendingKey && !tokens.empty()) tokens.pop_back();
    if (depth != 0) return {};
    return tokens;
}

std::string joinSqlClauses(const std::vector<std::string>& tokens, SearchTextForm form) {
    bool likeTerms = false;
    return joinSqlClauses(tokens, form, likeTerms);
}

std::string joinSqlClauses(const std::vector<std::string>& tokens, SearchTextForm form,
                           bool& likeTerms) {
    std::string indexQuery;
    return joinSqlClauses(tokens, form, likeTerms, indexQuery);
}

std::string joinSqlClauses(const std::vector<std::string>& tokens, SearchTextForm form,
                           bool& likeTerms, std::string& indexQuery) {
    likeTerms = false;
    indexQuery.clear();
    // Tokens may come from anywhere (a stored search): the depth is checked
    // here again, and so are the bounds of what SQLite can parse.
    int32_t depth = 0;
    for (const std::string& token : tokens) {
        depth += token == "(" ? 1 : token == ")" ? -1 : 0;
        if (depth < 0) return {};
    }
    if (depth != 0) return {};
    // Refused, never widened: a search that asks for too much finds nothing.
    if (searchTextLimit(tokens) != SearchTextLimit::kNone) return "0";

    // The tokens are written as one well-formed condition: an operator
    // that has nothing to act on (at the start, after "(" or another
    // operator, before ")" or at the end) is left out, and so is a "( )"
    // with nothing in it. Between two operands the operator typed joins
    // them, or " AND " when none was: two conditions written next to each
    // other both have to hold. Text that is well formed comes out as it
    // always did. The same structure, with each term's index query in
    // place of its condition, is kept in `shape` for the index query.
    struct Group {
        size_t at;  // where the group's text begins in `sql`
        size_t shapeAt;
        bool operandBefore;
        std::string joinBefore;
        int32_t notsBefore;
    };
    std::string sql;
    std::vector<IndexShape> shape;
    std::vector<Group> groups;
    bool operandEnded = false;  // the text so far ends with a whole operand
    std::string join;           // the AND or OR typed since that operand
    int32_t nots = 0;           // the NOTs typed since then
    // What goes in front of an operand: its join to the operand before,
    // then its NOTs (NOT NOT x is x, in SQL's three values too).
    const auto beginOperand = [&] {
        if (operandEnded) {
            sql += join.empty() ? " AND " : " " + join + " ";
            shape.push_back({join == "OR" ? IndexShape::kOr : IndexShape::kAnd, {}});
        }
        if (nots % 2 != 0) {
            sql += " NOT ";
            shape.push_back({IndexShape::kNot, {}});
        }
        join.clear();
        nots = 0;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const TokenKind kind = kindOf(token);
        if (kind == TokenKind::kOpen) {
            groups.push_back({sql.size(), shape.size(), operandEnded, join, nots});
            beginOperand();
            sql += " ( ";
            shape.push_back({IndexShape::kOpen, {}});
            operandEnded = false;
            continue;
        }
        if (kind == TokenKind::kClose) {
            const Group group = groups.back();
            groups.pop_back();
            if (!operandEnded) {
                // Nothing inside: the group goes, and what stood before it
                // waits for the next operand again.
                sql.resize(group.at);
                shape.resize(group.shapeAt);
                operandEnded = group.operandBefore;
                join = group.joinBefore;
                nots = group.notsBefore;
                continue;
            }
            sql += " ) ";
            shape.push_back({IndexShape::kClose, {}});
            join.clear();
            nots = 0;
            continue;
        }
        if (kind == TokenKind::kOperator) {
            if (token == "NOT") {
                ++nots;
            } else if (operandEnded) {
                // AND or OR after a NOT that found no operand: the NOT goes.
                join = token;
                nots = 0;
            }
            continue;
        }
        beginOperand();
        const size_t before = sql.size();
        const char last = token.back();
        // A key takes the next token as its value, unless that is a
        // parenthesis (the key is then a term of its own).
        if ((last == ':' || last == '=') && i + 1 < tokens.size() &&
            kindOf(tokens[i + 1]) != TokenKind::kOpen &&
            kindOf(tokens[i + 1]) != TokenKind::kClose) {
            const std::string& value = tokens[++i];
            const std::string key = asciiLower(token.substr(0, token.size() - 1));
            const auto& keywords = searchFieldKeywords();
            const auto field = keywords.find(key);
            const std::string& term = field != keywords.end() ? value : token + value;
            const int32_t code = field != keywords.end() ? field->second : kSearchAllFields;
            if (last == ':') {
                sql += containsTermToSql(code, term, form);
                shape.push_back({IndexShape::kTerm, containsTermIndexQuery(code, unquoted(term))});
            } else {
                sql += wildcardTermToSql(code, term);
                shape.push_back({IndexShape::kTerm, wildcardTermIndexQuery(code, unquoted(term))});
            }
        } else {
            sql += containsTermToSql(kSearchAllFields, token, form);
            shape.push_back(
                {IndexShape::kTerm, containsTermIndexQuery(kSearchAllFields, unquoted(token))});
        }
        // The search-text form begins with "(instr(fields"; everything else
        // tests the preset columns.
        if (sql.compare(before, 13, "(instr(fields") != 0) likeTerms = true;
        operandEnded = true;
    }
    size_t at = 0;
    if (std::optional<std::string> query = indexQueryOf(shape, at)) indexQuery = *query;
    return sql;
}

std::string containsTermToSql(int32_t fieldCode, const std::string& term, SearchTextForm form) {
    const std::string text = unquoted(term);
    if (form == SearchTextForm::kSearchText && fieldCode == kSearchAllFields) {
        if (std::optional<std::string> condition = searchTextCondition(text)) return *condition;
    }
    return searchTextToSql(fieldCode, fmt::format("%{}%", escapeLikePattern(text)));
}

std::string wildcardTermToSql(int32_t fieldCode, const std::string& term) {
    std::string pattern = escapeLikePattern(unquoted(term));
    for (char& c : pattern) {
        if (c == '*')
            c = '%';
        else if (c == '?')
            c = '_';
    }
    return searchTextToSql(fieldCode, pattern);
}

std::string escapeLikePattern(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\0':
                break;
            case '%':
                out += "\\%";
                break;
            case '_':
                out += "\\_";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\''";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string searchTextToSql(int32_t fieldCode, const std::string& pattern) {
    static const char* const kAllColumns[] = {"name", "author", "desc", "use", "bank"};
    const auto like = [](const char* column, const std::string& p) {
        return fmt::format("{} LIKE '{}' ESCAPE '\\'", column, p);
    };
    const std::optional<std::pair<std::string, std::string>> forms = twoForms(pattern);
    if (fieldCode == kSearchAllFields) {
        std::string sql = "(";
        for (const char* column : kAllColumns) {
            if (sql.size() > 1) sql += " OR ";
            if (forms) {
                sql += like(column, forms->first) + " OR " + like(column, forms->second);
            } else {
                sql += like(column, pattern);
            }
        }
        return sql + ")";
    }
    const char* column = columnOfField(fieldCode);
    if (!column) return {};
    if (!forms) return like(column, pattern);
    return fmt::format("({} OR {})", like(column, forms->first), like(column, forms->second));
}

// ---------------------------------------------------------------- tags

std::string sqlTagClause(const SearchItem& item, const ZT_Tags::Description& description,
                         std::optional<int64_t> rootTag, bool& needAnd) {
    if (!rootTag && item.tagsIncluded.empty() && item.allInGroup.empty()) return {};
    const ZT_Tags::TagGroup* favourites = description.findGroup("Favourites");
    const ZT_Tags::TagGroup* features = description.findGroup("Features");
    const int64_t favouritesLast = favourites ? favourites->maxTagID : -1;
    const int64_t featuresFirst = features ? features->minTagID : 0;
    std::vector<int64_t> favouriteList, anyList, allList;
    for (const int64_t id : item.tagsIncluded) {
        if (id <= favouritesLast) {
            favouriteList.push_back(id);
        } else if (id < featuresFirst) {
            anyList.push_back(id);
        } else if (!containsID(allList, id)) {
            allList.push_back(id);
        }
    }
    for (const int64_t groupID : item.allInGroup) {
        for (const auto& group : description.groups) {
            if (group->tagGroupID != groupID || group->minTagID > group->maxTagID) continue;
            for (int64_t id = group->minTagID; id <= group->maxTagID; ++id) anyList.push_back(id);
            break;
        }
    }
    // The folder the browser is rooted at restricts the search to its tag:
    // once among the all-of tags, so that the HAVING count stays the number
    // of distinct tags asked for.
    if (rootTag && !containsID(allList, *rootTag)) allList.push_back(*rootTag);

    std::string sql;
    const auto add = [&](const std::string& clause) {
        if (needAnd) sql += " AND";
        sql += clause;
        needAnd = true;
    };
    // Each a list of presets from the tag index (idtp). A list in IN is a
    // set already: no DISTINCT. All of several tags is each of them, one
    // list per tag: over 100,000 presets one tag took 46 ms this way and
    // 66 ms as a GROUP BY with a HAVING count, two tags 81 ms and 105 ms.
    const auto anyOf = [](const std::vector<int64_t>& ids) {
        return " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (" +
               appendIdList(ids, ",") + "))";
    };
    if (!favouriteList.empty()) add(anyOf(favouriteList));
    if (!anyList.empty()) add(anyOf(anyList));
    for (const int64_t id : allList) {
        add(" p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID=" +
            std::to_string(id) + ")");
    }
    return sql;
}

// ---------------------------------------------------------------- display text

std::string parseSearchTokens(const SearchItem& item, const ZT_Tags::Description& description,
                              int32_t withTags) {
    std::string text;
    bool quoted = false, equalsInWord = false;
    for (const char c : item.searchString) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ' ') equalsInWord = false;
            if (c == '=') equalsInWord = true;
            if (c == '*' && !equalsInWord) continue;
        }
        text += c;
    }
    const auto append = [&](const char* separator, const std::string& piece) {
        text += text.empty() ? separator + 1 : separator;
        text += piece;
    };
    if (!item.searchPath.empty()) append(" @", item.searchPath);
    if (withTags == 1) {
        for (const int64_t groupID : item.allInGroup) {
            for (const auto& group : description.groups) {
                if (group->tagGroupID == groupID) {
                    append(" ", searchTagReference(group->name + ":*"));
                    break;
                }
            }
        }
        for (const int64_t id : item.tagsIncluded) {
            // A sub-group's own tag as "Bass:Bass": "#Bass" alone is the
            // whole group.
            std::string name = ZT_Tags::Description::getTagName(description.groups, id,
                                                                ZT_Tags::Description::kQualified);
            if (const ZT_Tags::TagGroup* group = groupNamed(description, name);
                group != nullptr && group->parentID && group->minTagID == id)
                name += ":" + group->name;
            append(" ", searchTagReference(name));
        }
    }
    return text;
}

std::string searchTagReference(const std::string& name) {
    const bool blanks = name.find_first_of(" \t\n\v\f\r") != std::string::npos;
    return blanks ? "#\"" + name + "\"" : "#" + name;
}

}  // namespace ZT_Presets
