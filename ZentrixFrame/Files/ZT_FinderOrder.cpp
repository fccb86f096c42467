#include "ZentrixFrame/Files/ZT_FinderOrder.h"

#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utf8proc.h>

namespace fs = boost::filesystem;

namespace {

// All digit runs share one lead element at the place of '0', so numbers sort
// among the other characters where digits would; what follows the lead is
// the count of significant digits and then the digits, which orders numbers
// by value.
constexpr char32_t kNumberLead = U'0';

struct SortKey {
    std::u32string primary;
    std::u32string secondary;  // unused when it is the primary (plain ASCII)
    bool secondaryIsPrimary = false;
    std::string_view bytes;
    const std::u32string& second() const { return secondaryIsPrimary ? primary : secondary; }
};

std::u32string decode(std::string_view text, utf8proc_option_t options) {
    std::u32string out;
    if (!ZT_STD::mapCodePoints(text, options, out))
        for (unsigned char c : text) out.push_back(c);
    return out;
}

std::u32string withNumbers(const std::u32string& in) {
    std::u32string out;
    out.reserve(in.size() + 4);
    for (size_t i = 0; i < in.size();) {
        if (in[i] < U'0' || in[i] > U'9') {
            out.push_back(in[i++]);
            continue;
        }
        size_t end = i;
        while (end < in.size() && in[end] >= U'0' && in[end] <= U'9') ++end;
        size_t first = i;
        while (first < end && in[first] == U'0') ++first;
        out.push_back(kNumberLead);
        out.push_back(static_cast<char32_t>(end - first));
        out.append(in, first, end - first);
        i = end;
    }
    return out;
}

// Plain ASCII (most preset names) has no compatibility forms and no marks,
// and folds to lower case: both levels are its lower-case letters, made
// without utf8proc, in one pass and one string. Sorting the 31,000 rows of
// a broad search took 41 ms with two utf8proc passes per name, 14 ms with
// three strings per name (bench_PresetSearch); the test
// FinderOrder.AsciiKeysAreTheFullKeys holds this to the full path.
// The primary key elements of a plain ASCII name, in order, to `put` (as
// withNumbers writes them) until it answers false; false for a name that is
// not plain ASCII.
template <class Put>
bool forEachAsciiKeyElement(std::string_view text, Put&& put) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    for (size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < '0' || u > '9') {
            if (!put(u >= 'A' && u <= 'Z' ? char32_t(u - 'A' + 'a') : char32_t(u))) return true;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        size_t first = i;
        while (first < end && text[first] == '0') ++first;
        if (!put(kNumberLead) || !put(static_cast<char32_t>(end - first))) return true;
        for (size_t k = first; k < end; ++k)
            if (!put(char32_t(text[k]))) return true;
        i = end;
    }
    return true;
}

bool asciiKey(std::string_view text, SortKey& key) {
    key.primary.reserve(text.size() + 4);
    if (!forEachAsciiKeyElement(text, [&](char32_t element) {
            key.primary.push_back(element);
            return true;
        }))
        return false;
    key.secondaryIsPrimary = true;
    key.bytes = text;
    return true;
}

SortKey fullKey(std::string_view text) {
    constexpr int base = UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD;
    SortKey key;
    key.primary = withNumbers(decode(text, utf8proc_option_t(base | UTF8PROC_STRIPMARK)));
    key.secondary = withNumbers(decode(text, utf8proc_option_t(base)));
    key.bytes = text;
    return key;
}

SortKey makeKey(std::string_view text) {
    SortKey key;
    return asciiKey(text, key) ? key : fullKey(text);
}

bool keyLess(const SortKey& a, const SortKey& b) {
    if (a.primary != b.primary) return a.primary < b.primary;
    if (a.second() != b.second()) return a.second() < b.second();
    return a.bytes < b.bytes;
}

// The first eight elements of a plain ASCII name's primary key, one byte
// each, the first in the highest byte (0 past the end): a smaller prefix
// means a smaller key. None for other names, and for a digit run of 256
// digits or more in the first eight elements.
std::optional<uint64_t> asciiKeyPrefix(std::string_view text) {
    uint64_t prefix = 0;
    int shift = 56;
    bool fits = true;
    const bool ascii = forEachAsciiKeyElement(text, [&](char32_t element) {
        if (element > 0xFF) fits = false;  // a count of 256 digits or more
        if (!fits) return false;
        prefix |= uint64_t(element) << shift;
        shift -= 8;
        return shift >= 0;
    });
    if (!ascii || !fits) return std::nullopt;
    return prefix;
}

}  // namespace

bool compareFinderOrder(std::string_view a, std::string_view b) {
    return keyLess(makeKey(a), makeKey(b));
}

int compareLocalized(std::string_view a, std::string_view b) {
    if (compareFinderOrder(a, b)) return -1;
    if (compareFinderOrder(b, a)) return 1;
    return 0;
}

bool compareFinderOrderReference(std::string_view a, std::string_view b) {
    return keyLess(fullKey(a), fullKey(b));
}

std::vector<size_t> finderOrderOf(const std::vector<std::string_view>& names) {
    return finderOrderOf(names, names.size());
}

std::vector<size_t> finderOrderOf(const std::vector<std::string_view>& names, size_t count) {
    // A first page of a long list: a name whose key prefix is above that of
    // `count` others cannot be on it, and gets no key. Of a search's 31,000
    // names about 200 were keyed so, where making every key took a tenth of
    // the search (bench_PresetSearch).
    std::vector<bool> keep(names.size(), true);
    if (count < names.size()) {
        std::vector<std::optional<uint64_t>> prefixes(names.size());
        std::vector<uint64_t> known;
        known.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            prefixes[i] = asciiKeyPrefix(names[i]);
            if (prefixes[i]) known.push_back(*prefixes[i]);
        }
        if (count > 0 && known.size() > count) {
            std::nth_element(known.begin(), known.begin() + ptrdiff_t(count - 1), known.end());
            const uint64_t last = known[count - 1];
            for (size_t i = 0; i < names.size(); ++i)
                keep[i] = !prefixes[i] || *prefixes[i] <= last;
        }
    }
    std::vector<std::pair<SortKey, size_t>> keyed;
    keyed.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        if (keep[i]) keyed.emplace_back(makeKey(names[i]), i);
    const auto less = [](const auto& a, const auto& b) { return keyLess(a.first, b.first); };
    count = std::min(count, keyed.size());
    if (count == keyed.size()) {
        std::sort(keyed.begin(), keyed.end(), less);
    } else {
        std::partial_sort(keyed.begin(), keyed.begin() + ptrdiff_t(count), keyed.end(), less);
    }
    std::vector<size_t> order;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i) order.push_back(keyed[i].second);
    return order;
}

std::vector<fs::path> listDirectorySorted(const fs::path& folder) {
    std::vector<fs::path> entries;
    if (!fs::is_directory(folder)) return entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name.front() != '.') entries.push_back(e.path());
    }
    // Keys are made once per entry, not once per comparison: one comparison
    // of two full paths costs about 9 µs (bench_finder_order), so a folder of
    // 1,024 entries sorts in about 4 ms instead of about 90 ms.
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const fs::path& p : entries) texts.push_back(p.string());
    const std::vector<size_t> order = finderOrderOf({texts.begin(), texts.end()});
    std::vector<fs::path> sorted;
    sorted.reserve(entries.size());
    for (const size_t i : order) sorted.push_back(std::move(entries[i]));
    return sorted;
}
