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

bool contains(const std::vector<int64_t>& list, int64_t id) {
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
    std::vector<int64_t> ids;
    if (sub.size() == 3) {
        if (sameName(sub[0], "Category") || sameName(sub[0], "Cat")) {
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
    if (reference.size() == 2 &&
        (sameName(reference[1], "any") || sameName(reference[1], "all") ||
         (!reference[1].empty() && reference[1].front() == '*'))) {
        if (const ZT_Tags::TagGroup* group = groupNamed(description, reference[0])) {
            item.allInGroup.push_back(group->tagGroupID);
            eraseRange(item.tagsIncluded, group->minTagID, group->maxTagID);
            eraseRange(item.tagsExcluded, group->minTagID, group->maxTagID);
        }
    }
    return false;
}

void includeTagInSearch(SearchItem& item, int64_t tagID, const ZT_Tags::Description& description) {
    if (contains(item.tagsIncluded, tagID) || contains(item.tagsExcluded, tagID)) return;
    const ZT_Tags::TagGroup* group = nullptr;
    for (const bool wantSub : {true, false}) {
        for (const auto& g : description.groups) {
            if (g->parentID.has_value() == wantSub && tagID >= g->minTagID && tagID <= g->maxTagID) {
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
            if (contains(item.tagsIncluded, partner)) {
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
    const utf8proc_option_t options = utf8proc_option_t(
        UTF8PROC_STABLE | (compose ? UTF8PROC_COMPOSE : UTF8PROC_DECOMPOSE));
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
        case kSearchName: return "name";
        case kSearchAuthor: return "author";
        case kSearchBank: return "bank";
        case kSearchDescription: return "desc";
        case kSearchUsage: return "use";
        default: return nullptr;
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
        condition = "(instr(fields, '" + quoteDoubled(asciiLower(nfc)) + "') > 0 OR instr(fields, '" +
                    quoteDoubled(asciiLower(nfd)) + "') > 0";
    }
    return condition + " OR missing)";
}

}  // namespace

const std::map<std::string, int32_t>& searchFieldKeywords() {
    static const std::map<std::string, int32_t> keywords = {
        {"*", kSearchAllFields},     {"any", kSearchAllFields},
        {"all", kSearchAllFields},   {"name", kSearchName},
        {"author", kSearchAuthor},   {"bank", kSearchBank},
        {"desc", kSearchDescription}, {"description", kSearchDescription},
        {"use", kSearchUsage},       {"usage", kSearchUsage},
    };
    return keywords;
}

const std::vector<std::string>& searchOperators() {
    static const std::vector<std::string> operators = {"NOT", "AND", "OR", "(", ")"};
    return operators;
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
    likeTerms = false;
    // Tokens may come from anywhere (a stored search): the depth is checked
    // here again, and so are the bounds of what SQLite can parse.
    int32_t depth = 0, terms = 0;
    for (const std::string& token : tokens) {
        depth += token == "(" ? 1 : token == ")" ? -1 : 0;
        if (depth < 0 || depth > kMaxSearchDepth) return {};
        if (kindOf(token) == TokenKind::kTerm && ++terms > kMaxSearchTerms) return {};
    }
    if (depth != 0) return {};

    // The tokens are written as one well-formed condition: an operator
    // that has nothing to act on (at the start, after "(" or another
    // operator, before ")" or at the end) is left out, and so is a "( )"
    // with nothing in it. Between two operands the operator typed joins
    // them, or " AND " when none was: two conditions written next to each
    // other both have to hold. Text that is well formed comes out as it
    // always did.
    struct Group {
        size_t at;  // where the group's text begins in `sql`
        bool operandBefore;
        std::string joinBefore;
        int32_t notsBefore;
    };
    std::string sql;
    std::vector<Group> groups;
    bool operandEnded = false;  // the text so far ends with a whole operand
    std::string join;           // the AND or OR typed since that operand
    int32_t nots = 0;           // the NOTs typed since then
    // What goes in front of an operand: its join to the operand before,
    // then its NOTs (NOT NOT x is x, in SQL's three values too).
    const auto beginOperand = [&] {
        if (operandEnded) sql += join.empty() ? " AND " : " " + join + " ";
        if (nots % 2 != 0) sql += " NOT ";
        join.clear();
        nots = 0;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const TokenKind kind = kindOf(token);
        if (kind == TokenKind::kOpen) {
            groups.push_back({sql.size(), operandEnded, join, nots});
            beginOperand();
            sql += " ( ";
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
                operandEnded = group.operandBefore;
                join = group.joinBefore;
                nots = group.notsBefore;
                continue;
            }
            sql += " ) ";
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
            kindOf(tokens[i + 1]) != TokenKind::kOpen && kindOf(tokens[i + 1]) != TokenKind::kClose) {
            const std::string& value = tokens[++i];
            const std::string key = asciiLower(token.substr(0, token.size() - 1));
            const auto& keywords = searchFieldKeywords();
            const auto field = keywords.find(key);
            if (last == ':') {
                sql += field != keywords.end() ? containsTermToSql(field->second, value, form)
                                               : containsTermToSql(kSearchAllFields, token + value, form);
            } else {
                sql += field != keywords.end() ? wildcardTermToSql(field->second, value)
                                               : wildcardTermToSql(kSearchAllFields, token + value);
            }
        } else {
            sql += containsTermToSql(kSearchAllFields, token, form);
        }
        // The search-text form begins with "(instr(fields"; everything else
        // tests the preset columns.
        if (sql.compare(before, 13, "(instr(fields") != 0) likeTerms = true;
        operandEnded = true;
    }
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
        if (c == '*') c = '%';
        else if (c == '?') c = '_';
    }
    return searchTextToSql(fieldCode, pattern);
}

std::string escapeLikePattern(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '\0': break;
            case '%': out += "\\%"; break;
            case '_': out += "\\_"; break;
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\''"; break;
            default: out += c;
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
        } else if (!contains(allList, id)) {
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
    if (rootTag && !contains(allList, *rootTag)) allList.push_back(*rootTag);

    std::string sql;
    const auto add = [&](const std::string& clause) {
        if (needAnd) sql += " AND";
        sql += clause;
        needAnd = true;
    };
    const auto anyOf = [](const std::vector<int64_t>& ids) {
        return " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (" +
               appendIdList(ids, ",") + "))";
    };
    if (!favouriteList.empty()) add(anyOf(favouriteList));
    if (!anyList.empty()) add(anyOf(anyList));
    if (!allList.empty()) {
        // Distinct ids: a row of the tag map that is there twice counts once.
        add(" p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (" +
            appendIdList(allList, ",") + ") GROUP BY tm.presetID HAVING COUNT(DISTINCT tm.tagID)=" +
            std::to_string(allList.size()) + ")");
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
                    append(" #", group->name + ":*");
                    break;
                }
            }
        }
        for (const int64_t id : item.tagsIncluded) {
            append(" #", ZT_Tags::Description::getTagName(description.groups, id,
                                                          ZT_Tags::Description::kQualified));
        }
    }
    return text;
}

}  // namespace ZT_Presets
