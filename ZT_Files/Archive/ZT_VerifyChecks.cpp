// The rule checks of the verify job: the configuration file, product
// folders, content keys and the pairing of presets, NKS presets and NKS
// previews. The job's walk over a soundset is in ZT_VerifyArchive.cpp.
#include "ZT_Files/Archive/ZT_VerifyArchive.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "ZT_Files/Archive/ZT_SoundsetConfig.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

namespace Key = ZT_SoundsetKey;

namespace {

template <class... Args>
void problem(VerifyRecord& record, fmt::format_string<Args...> format, Args&&... args) {
    record.problems.push_back(fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void found(VerifyRecord& record, fmt::format_string<Args...> format, Args&&... args) {
    record.manifest.push_back(fmt::format(format, std::forward<Args>(args)...));
}

// The value under `key`, or null (a document that is not an object holds
// no key).
const nlohmann::json* valueOf(const nlohmann::json& config, const std::string& key) {
    if (!config.is_object()) return nullptr;
    const auto it = config.find(key);
    return it == config.end() ? nullptr : &*it;
}

// The names of the products this build knows (the plug-in definitions),
// for the text that names an unknown one.
std::string knownProducts() {
    std::vector<std::string> names;
    const ZT_PluginDefinition* table = ZT_PluginDefinitions::table();
    for (int i = 0; i < ZT_PluginDefinitions::kTableSize && table[i].pluginCode != 0; ++i)
        names.emplace_back(table[i].name);
    return fmt::format("'{}'", fmt::join(names, "', '"));
}

void checkSubProducts(const nlohmann::json& config, VerifyRecord& record) {
    const std::string key(Key::subProduct);
    const nlohmann::json* value = valueOf(config, key);
    if (!value) return problem(record, "config: missing key '{}'.", key);
    std::vector<std::string> names;
    if (value->is_string()) {
        names.push_back(value->get<std::string>());
        found(record, "config: key '{}' has value '{}'.", key, names.front());
    } else if (value->is_array()) {
        // An element that is no text throws: the file counts as malformed.
        names = value->get<std::vector<std::string>>();
        found(record, "config: key '{}' has values: ['{}'].", key, fmt::join(names, "', '"));
    } else {
        return problem(record, "config: wrong type of key '{}'.", key);
    }
    // A product no plug-in of this build is: its presets would be refused
    // one by one as "not supported"; the cause is said here.
    for (const std::string& name : names) {
        if (!ZT_PluginDefinitions::findByName(name.c_str()))
            problem(record,
                    "config: key '{}' names '{}', which is no product (the products are {}).", key,
                    name, knownProducts());
    }
}

// "type": a soundset's is "vorn-soundset". With any other text (a locale's,
// or a guess like "soundset") the package's soundset keys are not read at
// all, and the walk would report them missing although the file has them.
// False in that case.
bool checkSoundsetType(const nlohmann::json& config, VerifyRecord& record) {
    const std::string key(Key::type);
    const nlohmann::json* value = valueOf(config, key);
    if (!value || !value->is_string()) {
        checkConfigKey(config, key, record, true);
        return true;
    }
    const std::string type = value->get<std::string>();
    if (type != Key::vornSoundset) {
        problem(record, "config: key '{}' has value '{}', but a soundset's type is '{}'.", key,
                type, Key::vornSoundset);
        return false;
    }
    found(record, "config: key '{}' has value '{}'.", key, type);
    return true;
}

// "main_product": the product the soundset installs into, which the
// install compares with its own name.
void checkMainProduct(const nlohmann::json& config, const std::string& product,
                      VerifyRecord& record) {
    const std::string key(Key::mainProduct);
    const nlohmann::json* value = valueOf(config, key);
    if (product.empty() || !value || !value->is_string() || value->get<std::string>() == product)
        return checkConfigKey(config, key, record, true);
    problem(record, "config: key '{}' has value '{}', but {} installs only soundsets of '{}'.", key,
            value->get<std::string>(), product, product);
}

// True when every group of the version text fits the bits the install's
// compatibility test packs it into (major 16 bits, minor and patch 8 each):
// a larger group would be compared as another version, or throw and leave
// the soundset without any version test.
bool isReadableVersion(const std::string& text) {
    static const unsigned long kLimits[3] = {0xFFFF, 0xFF, 0xFF};
    size_t group = 0;
    for (size_t start = 0; start <= text.size(); ++group) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) end = text.size();
        if (group > 2) return false;
        // Only digits reach here; leading zeros are allowed ("01.02").
        const std::string digits = text.substr(start, end - start);
        const size_t first = digits.find_first_not_of('0');
        const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
        if (significant.size() > 6 || std::stoul(significant) > kLimits[group]) return false;
        start = end + 1;
    }
    try {
        return packProductVersion(text).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

void checkRevision(const nlohmann::json& config, VerifyRecord& record) {
    const std::string key(Key::revision);
    const nlohmann::json* value = valueOf(config, key);
    if (!value) return problem(record, "config: missing key '{}'.", key);
    // A signed or unsigned JSON integer; 5.0 is a floating number.
    if (!value->is_number_integer())
        return problem(record, "config: key '{}' is not of type integer.", key);
    found(record, "config: key '{}' has value '{}'.", key, value->dump());
}

}  // namespace

void checkConfigKey(const nlohmann::json& config, const std::string& key, VerifyRecord& record,
                    bool required) {
    const nlohmann::json* value = valueOf(config, key);
    if (!value) {
        if (required) return problem(record, "config: missing key '{}'.", key);
        return found(record, "config: key '{}' not set.", key);
    }
    if (!value->is_string()) return problem(record, "config: key '{}' is not of type string.", key);
    found(record, "config: key '{}' has value '{}'.", key, value->get<std::string>());
}

void checkProductVersion(const nlohmann::json& config, VerifyRecord& record) {
    const std::string key(Key::minProductVersion);
    const nlohmann::json* value = valueOf(config, key);
    if (!value) return problem(record, "config: missing key '{}'.", key);
    if (!value->is_string()) return problem(record, "config: key '{}' is not of type string.", key);
    const std::string text = value->get<std::string>();
    const auto formatProblem = [&] {
        problem(record,
                "config: key '{}' value '{}' has not the correct format of 'x', 'x.x' or "
                "'x.x.x'",
                key, text);
    };
    bool afterDot = true;
    int digits = 0;
    int dots = 0;
    for (const char c : text) {
        if (c == '.') {
            if (afterDot) return formatProblem();
            ++dots;
            digits = 0;
            afterDot = true;
        } else if (c < '0' || c > '9') {
            return problem(record, "config: key '{}' has invalid string value '{}'.", key, text);
        } else {
            ++digits;
            afterDot = false;
        }
    }
    if (text.empty() || dots > 2 || digits == 0) return formatProblem();
    // "1.2.3.4" never gets here; "99999999999" or "1.256" do, and the
    // install could not test them: reported, not passed over.
    if (!isReadableVersion(text))
        return problem(record, "config: key '{}' has invalid string value '{}'.", key, text);
    found(record, "config: key '{}' has value '{}'.", key, text);
}

bool checkConfigText(const std::uint8_t* first, const std::uint8_t* last, VerifyRecord& record,
                     const std::string& product) {
    static const std::uint8_t kNothing = 0;
    if (!first) first = last = &kNothing;
    bool soundsetKeysRead = true;
    try {
        const nlohmann::json config = parseConfigText(first, last);
        soundsetKeysRead = checkSoundsetType(config, record);
        checkConfigKey(config, std::string(Key::manufacturer), record, true);
        checkMainProduct(config, product, record);
        checkSubProducts(config, record);
        checkProductVersion(config, record);
        checkConfigKey(config, std::string(Key::title), record, true);
        for (std::string_view key : {Key::author, Key::copyright, Key::description})
            checkConfigKey(config, std::string(key), record, false);
        checkRevision(config, record);
    } catch (const std::exception& e) {
        problem(record, "config: file malformed: '{}'", e.what());
    }
    return soundsetKeysRead;
}

bool checkProductFolders(const std::vector<std::string>& subProducts, const fs::path& entryPath,
                         VerifyRecord& record, const std::string& topFolder, std::string& product,
                         bool factoryContent) {
    const auto isSubProduct = [&](const std::string& name) {
        return std::find(subProducts.begin(), subProducts.end(), name) != subProducts.end();
    };
    if (!factoryContent) {
        const std::string parent = entryPath.parent_path().filename().string();
        if (parent == topFolder || isSubProduct(parent)) {
            problem(record, "'{}' requires a subfolder.", entryPath.string());
            return true;
        }
    }
    auto element = entryPath.begin();
    if (element != entryPath.end()) ++element;
    product = element != entryPath.end() ? element->string() : std::string();
    if (isSubProduct(product)) return false;
    problem(record, "in path '{}' product '{}' not supported.", entryPath.string(), product);
    return true;
}

fs::path relativeContentPath(const fs::path& entryPath) {
    fs::path key;
    int level = 0;
    for (const fs::path& element : entryPath)
        if (level++ >= 2) key /= element;
    key.replace_extension();
    key.replace_extension();
    return key;
}

void checkNKSContent(VerifyRecord& record, const ContentTable& presets,
                     const ContentTable& nksPresets, const ContentTable& nksPreviews,
                     const std::vector<std::string>& subProducts) {
    if (!nksPreviews.empty() && nksPreviews.size() != nksPresets.size()) {
        std::vector<std::string> missing;
        for (const auto& [product, keys] : nksPresets)
            if (!nksPreviews.count(product)) missing.push_back(product);
        if (missing.size() == 1)
            problem(record, "product {} has no NKS previews", missing.front());
        else if (missing.size() > 1)
            problem(record, "products {} have no NKS previews", fmt::join(missing, ", "));
    }
    const auto keysOf = [](const ContentTable& table, const std::string& product) {
        const auto it = table.find(product);
        return it == table.end() || it->second.empty() ? nullptr : &it->second;
    };
    const auto fileName = [](const std::string& key) { return fs::path(key).filename().string(); };
    for (const std::string& product : subProducts) {
        const std::set<std::string>* presetKeys = keysOf(presets, product);
        const std::set<std::string>* nksKeys = keysOf(nksPresets, product);
        const std::set<std::string>* previewKeys = keysOf(nksPreviews, product);
        if (presetKeys) {
            std::map<std::string, int> uses;
            for (const std::string& key : *presetKeys) ++uses[fileName(key)];
            for (const auto& [name, count] : uses)
                if (count > 1)
                    problem(record, "preset name '{}' is not unique, appears {} times.", name,
                            count);
            if (nksKeys) {
                std::set<std::string> unmatched = *nksKeys;
                for (const std::string& key : *presetKeys) {
                    const auto partner = std::find_if(
                        unmatched.begin(), unmatched.end(),
                        [&](const std::string& k) { return fileName(k) == fileName(key); });
                    if (partner == unmatched.end())
                        problem(record, "preset '{}' has no NKS preset counterpart", key);
                    else
                        unmatched.erase(partner);
                }
                for (const std::string& key : unmatched)
                    problem(record, "NKS preset '{}' has no preset counterpart", key);
            } else if (previewKeys) {
                problem(record,
                        "Archive contains Vorn presets and NKS previews for product {}, but no "
                        "NKS presets",
                        product);
            }
        }
        if (nksKeys && previewKeys) {
            for (const std::string& key : *nksKeys)
                if (!previewKeys->count(key))
                    problem(record, "NKS preset '{}' has no NKS preview", key);
            for (const std::string& key : *previewKeys)
                if (!nksKeys->count(key))
                    problem(record, "NKS preview '{}' has no NKS preset counterpart", key);
        }
    }
}

}  // namespace ZT_FileArchive
