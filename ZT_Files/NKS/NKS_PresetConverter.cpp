/*
 * Builds an NKS preset's sound info from the meta block inside the patch text, and stores that
 * text as the plug-in state. convert reads the raw quoted values with readMetaValue, and unescapes
 * only the description and usage. It then collects types and modes from the mapping, filters them
 * against the NKS vocabulary and checks the caller's info. Writes to the NKS_Data start only after
 * that check, so a refused preset leaves it as it was.
 */
#include "ZT_Files/NKS/NKS_PresetConverter.h"

#include <algorithm>
#include <cstring>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_NameTables.h"
#include "ZT_Files/Presets/NKS_DefaultMapping.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace NKS_PresetConverter {

namespace {

using StringPair = NKS_Mapping::StringPair;

std::vector<std::string> splitTrimmed(const std::string& text, char separator, bool dropEmpty) {
    return ZT_STD::trimAll(ZT_STD::splitChar(text, separator), dropEmpty);
}

// A carriage return stays only as the first half of CR LF or right after a
// line feed; every other one becomes a line feed.
std::string normaliseLineEnds(const std::string& text) {
    // Neighbours are tested in `text`, not in `out`: for CR CR the first becomes a line feed, and
    // testing `out` would then keep the second as one that follows a line feed.
    std::string out = text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') continue;
        const bool beforeLineFeed = i + 1 < text.size() && text[i + 1] == '\n';
        const bool afterLineFeed = i > 0 && text[i - 1] == '\n';
        if (!beforeLineFeed && !afterLineFeed) out[i] = '\n';
    }
    return out;
}

}  // namespace

std::string readMetaValue(const std::string& key, const char* text) {
    if (!text) return {};
    const char* block = std::strstr(text, "@meta");
    if (!block) block = std::strstr(text, "@Meta");
    if (!block) return {};
    const char* at = std::strstr(block, key.c_str());
    if (!at) return {};
    const char* p = at + key.size();
    while (*p && static_cast<unsigned char>(*p) < 33) ++p;
    // Between key and value only blanks and control characters may stand; anything else but a
    // quote means there is no value.
    if (*p != '\'') return {};
    const char* start = ++p;
    for (; *p; ++p) {
        // A quote after a backslash belongs to the value: 'It\'s' yields It\'s, backslash
        // included. For the empty value '' p[-1] is the opening quote, so the read stays in
        // bounds. Without a closing quote the result is empty.
        if (*p == '\'' && p[-1] != '\\') return std::string(start, p);
    }
    return {};
}

void unescapeMetaText(std::string& text) {
    std::string step;
    for (size_t i = 0; i < text.size(); ++i) {
        // The meta writer escapes a line feed as backslash + "n": the
        // comment gets its line breaks back.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            step += '\n';
            ++i;
        } else {
            step += text[i];
        }
    }
    std::string out;
    for (size_t i = 0; i < step.size(); ++i) {
        // Runs on the result of the first pass: a\nb\'c has become a, line feed, b\'c, and now
        // loses the backslash before the quote. Backslash + "t" stays as two characters, and so
        // does a single backslash at the very end.
        if (step[i] == '\\' && i + 1 < step.size()) {
            const char next = step[i + 1];
            if (next != 'n' && next != 'r' && next != 't') {
                out += next;
                ++i;
                continue;
            }
        }
        out += step[i];
    }
    text = out;
}

bool convert(NKS_Data* data, PresetInfo& info, const NKS_Mapping* mapping, const char* text,
             size_t size, const ZT_Tags::Description& description) {
    if (!data) {
        ZT_STD::printv("NKS_PresetConverter error, NKS_DATA pointer is NULL)");
        return false;
    }
    std::vector<StringPair> types;
    std::vector<std::string> modes;
    if (mapping) {
        types = mapping->getPreDefinedTypes();
        modes = mapping->getPreDefinedModes();
    }
    // The text as a C string no longer than `size` bytes.
    const std::string copy(text ? text : "", text ? strnlen(text, size) : 0);
    // `text` need not be terminated, but the searches in readMetaValue need a terminator, which
    // `copy` supplies. `meta` points into `copy`, so `copy` must stay unchanged while values are
    // read.
    const char* meta = copy.c_str();

    // The bank counts towards the limit of three checked below: three entries from the caller plus
    // a bank make four, and convert returns false. The entry stays in the caller's `info`, so use
    // a fresh one for each call.
    if (std::string bank = readMetaValue("Bank:", meta); !bank.empty())
        info.bankChain.push_back(bank);
    const std::string author = readMetaValue("Author:", meta);
    std::string d = readMetaValue("Description:", meta);
    ZT_STD::printv("description %s", d.c_str());
    unescapeMetaText(d);
    std::string comment = d;
    std::string u = readMetaValue("Usage:", meta);
    ZT_STD::printv("usage %s", u.c_str());
    unescapeMetaText(u);
    // Description "A" and usage "B" give "A", two line feeds, "B"; without a description the
    // comment starts directly with the usage.
    if (!comment.empty()) comment += "\n\n";
    comment += u;
    comment = normaliseLineEnds(comment);

    std::vector<StringPair> categories;
    const std::string c = readMetaValue("Categories:", meta);
    if (c.empty()) {
        ZT_STD::printv("ALERT! NKS Preset Without Categories");
    } else {
        for (const std::string& piece : splitTrimmed(c, ',', false)) {
            const std::vector<std::string> parts = splitTrimmed(piece, ':', false);
            // "Bass:Sub" becomes {"Bass", "Sub"} and "Pad" becomes {"Pad", ""}; parts after the
            // second are ignored.
            if (!parts.empty()) categories.push_back({parts[0], parts.size() > 1 ? parts[1] : ""});
        }
    }
    const std::vector<std::string> features =
        splitTrimmed(readMetaValue("Features:", meta), ',', true);
    const std::vector<std::string> characters =
        splitTrimmed(readMetaValue("Character:", meta), ',', true);

    if (mapping) {
        const int kind = description.nksKind, version = description.nksVersion;
        for (const StringPair& category : categories) {
            const std::vector<StringPair> more =
                mapping->getTypes(category, features, characters, description);
            types.insert(types.end(), more.begin(), more.end());
        }
        // std::unique drops only adjacent duplicates, so the sort has to come first. It also means
        // that the order of the categories in the text does not survive.
        std::sort(types.begin(), types.end());
        types.erase(std::unique(types.begin(), types.end()), types.end());
        // Filtering after the merge holds the mapping's predefined types to the same vocabulary as
        // the derived ones.
        types.erase(std::remove_if(types.begin(), types.end(),
                                   [&](const StringPair& t) {
                                       return !lookupNKSName(t.first, t.second, kind, version);
                                   }),
                    types.end());
        auto append = [&](const std::vector<std::string>& more) {
            modes.insert(modes.end(), more.begin(), more.end());
        };
        // Features, categories and characters each contribute modes; the order of the three loops
        // has no effect, because the list is sorted afterwards.
        for (const std::string& f : features)
            append(mapping->getFeatureModes(f, features, characters, description));
        for (const StringPair& category : categories)
            append(mapping->getCategoryModes(category, features, characters, description));
        for (const std::string& ch : characters)
            append(mapping->getCharacterModes(ch, features, characters, description));
        std::sort(modes.begin(), modes.end());
        modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
        modes.erase(std::remove_if(
                        modes.begin(), modes.end(),
                        [&](const std::string& m) { return !lookupNKSModeName(m, kind, version); }),
                    modes.end());
    }
    // Placed after the filter, so it covers a null mapping as well as a list whose every type was
    // rejected.
    if (types.empty()) types.push_back({"Synth Misc", ""});

    // Must stay ahead of the first write to `data`. The test for an empty chain precedes front(),
    // which needs at least one entry.
    if (info.name.empty() || info.vendor.empty() ||
        (info.deviceType != "INST" && info.deviceType != "FX") || info.bankChain.empty() ||
        info.bankChain.size() > 3 || info.bankChain.front().empty()) {
        return false;
    }
    data->setSoundInfoValue(&NKS_Key::SoundInfo::name, info.name);
    data->setSoundInfoValue(&NKS_Key::SoundInfo::vendor, info.vendor);
    data->setSoundInfoValue(&NKS_Key::SoundInfo::deviceType, info.deviceType);
    for (const std::string& entry : info.bankChain) {
        // An empty entry ends the chain: {"P", "", "B"} writes only "P".
        if (entry.empty()) break;
        data->addBankChainEntry(entry);
    }
    if (!author.empty()) data->setSoundInfoValue(&NKS_Key::SoundInfo::author, author);
    if (!comment.empty()) data->setSoundInfoValue(&NKS_Key::SoundInfo::comment, comment);
    for (const StringPair& t : types) {
        // The one-argument overload stores a one-string entry, so that no blank sub-type is
        // written to the file.
        if (t.second.empty()) {
            data->addType(t.first);
        } else {
            data->addType(t.first, t.second);
        }
    }
    for (const std::string& m : modes) data->addMode(m);
    // The size is that of `copy`: the terminator is not included, and a zero byte within `size`
    // ends the state there.
    data->setPluginState(copy.data(), copy.size());
    return true;
}

}  // namespace NKS_PresetConverter
