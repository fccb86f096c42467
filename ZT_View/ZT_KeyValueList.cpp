/*
 * Keeps a bounded, key-ordered map and converts it to and from escaped text. toString escapes both
 * halves of an entry before adding the real separators; parseEntry finds the one unescaped ">",
 * restores both halves and stores them through add, so the entry limit holds for parsed entries
 * too. It reads a single entry, not the joined line.
 */
#include "ZT_View/ZT_KeyValueList.h"

#include "ZentrixFrame/ZT_Log.h"

namespace {

// "a:b>c" becomes "a\:b\>c". Neither replacement inserts the other's pattern, so the two passes do
// not disturb each other.
std::string escape(const std::string& text) {
    return ZT_KeyValueList::replaceAll(ZT_KeyValueList::replaceAll(text, ">", "\\>"), ":", "\\:");
}

std::string unescape(const std::string& text) {
    return ZT_KeyValueList::replaceAll(ZT_KeyValueList::replaceAll(text, "\\>", ">"), "\\:", ":");
}

}  // namespace

bool ZT_KeyValueList::add(const std::string& key, const std::string& value) {
    // Looked up before the limit is checked, so a full list can still change the values it holds.
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        it->second = value;
        return true;
    }
    if (m_entries.size() >= m_maxEntries) {
        ZT_STD::printv("can't add new entry. max size of %d entries reached.",
                       static_cast<int>(m_maxEntries));
        return false;
    }
    m_entries.emplace(key, value);
    return true;
}

void ZT_KeyValueList::remove(const std::string& key) {
    m_entries.erase(key);
}

std::string ZT_KeyValueList::lookup(const std::string& key) const {
    auto it = m_entries.find(key);
    return it != m_entries.end() ? it->second : std::string();
}

bool ZT_KeyValueList::containsValue(const std::string& value) const {
    for (const auto& entry : m_entries)
        if (entry.second == value) return true;
    return false;
}

std::string ZT_KeyValueList::toString() const {
    std::string text;
    bool first = true;
    for (const auto& [key, value] : m_entries) {
        if (!first) text += ':';
        first = false;
        text += escape(key);
        text += '>';
        text += escape(value);
    }
    return text;
}

bool ZT_KeyValueList::parseEntry(const std::string& text) {
    size_t split = std::string::npos;
    // Starting at 1 keeps text[i - 1] in range. "a\>b>c" splits at index 4, giving key "a>b" and
    // value "c".
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == '>' && text[i - 1] != '\\') {
            split = i;
            break;
        }
    if (split == std::string::npos) {
        ZT_STD::printv("parser error: can't find '>' in string %s", text.c_str());
        return false;
    }
    const std::string key = unescape(text.substr(0, split));
    const std::string value = unescape(text.substr(split + 1));
    if (key.empty() || value.empty()) {
        ZT_STD::printv("error: key or value is empty!");
        return false;
    }
    return add(key, value);
}

std::string ZT_KeyValueList::replaceAll(std::string text, const std::string& pattern,
                                        const std::string& replacement) {
    if (pattern.empty()) return text;
    // Resuming behind the replacement is what ends the loop when the replacement contains the
    // pattern, as with ">" and "\>".
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
    return text;
}
