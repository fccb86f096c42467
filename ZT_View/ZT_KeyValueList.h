// ZT_KeyValueList: named values kept as one line of text (the wire input
// controls keep their links this way). A map from key to value, ordered by
// key, with a maximum number of entries its owner fixes.
//
// Text form: the entries in key order joined by ":", each key ">" value;
// inside keys and values ">" is written "\>" and ":" "\:".
//
// Every error is a log line and leaves the list as it was.
//
// Thread contract: one thread at a time (the owner's).
#pragma once

#include <cstddef>
#include <map>
#include <string>

class ZT_KeyValueList {
public:
    explicit ZT_KeyValueList(size_t maxEntries) : m_maxEntries(maxEntries) {}

    // A new key of a full list is refused ("can't add new entry. max size of
    // %d entries reached."); an existing key takes the new value.
    bool add(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    // The value, or an empty text.
    std::string lookup(const std::string& key) const;
    bool containsValue(const std::string& value) const;
    size_t size() const { return m_entries.size(); }
    size_t maxEntries() const { return m_maxEntries; }
    // The entries in key order.
    const std::map<std::string, std::string>& entries() const { return m_entries; }

    std::string toString() const;
    // One entry "key>value" (escaped as above): split at the first ">" after
    // position 0 that no backslash precedes ("parser error: can't find '>'
    // in string %s"); an empty key or value is refused ("error: key or value
    // is empty!").
    bool parseEntry(const std::string& text);

    // Every occurrence of `pattern`, left to right; scanning goes on after
    // each inserted replacement (it is never scanned again). An empty
    // pattern changes nothing.
    static std::string replaceAll(std::string text, const std::string& pattern,
                                  const std::string& replacement);

private:
    std::map<std::string, std::string> m_entries;
    size_t m_maxEntries;
};
