/*
 * Turns a package's JSON configuration into typed user data on its reader. loadConfig fetches the
 * bytes through the reader, parses them and picks the set of keys by the package type. The key
 * functions then share one pattern: test for the key, check its JSON type, store or log. They hold
 * no state of their own, so whatever was stored before an error stays on the reader. Exceptions
 * are caught at two levels: around the version number, so that later keys are still read, and in
 * loadConfig, where they end the reading.
 */
#include "ZT_Files/Archive/ZT_SoundsetConfig.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_FileArchive {

using detail::logf;
namespace Key = ZT_SoundsetKey;

namespace {
// json.at and setUserData are called with std::string keys, and a string_view does not convert to
// one implicitly.
std::string str(std::string_view key) {
    return std::string(key);
}

std::string packagePath(const Reader& reader) {
    return reader.getPath().string();
}

void logMissing(const Reader& reader, std::string_view key) {
    logf("Warning: {} missed key '{}' in config file.", packagePath(reader), key);
}

// Tested before every json.at, which throws for a missing key or a value that is no object. A
// config whose root is an array or a number therefore counts as missing each key.
bool hasKey(const nlohmann::json& json, std::string_view key) {
    return json.is_object() && json.contains(key);
}

void readSubProducts(const nlohmann::json& json, Reader& reader) {
    if (!hasKey(json, Key::subProduct)) return logMissing(reader, Key::subProduct);
    const nlohmann::json& value = json.at(str(Key::subProduct));
    if (value.is_string()) {
        reader.setUserData(str(Key::subProduct),
                           std::vector<std::string>{value.get<std::string>()});
    } else if (value.is_array()) {
        // An element that is no text throws and ends the whole load.
        reader.setUserData(str(Key::subProduct), value.get<std::vector<std::string>>());
    } else {
        logf("Warning: wrong type of key '{}' in config file of archive {}.", Key::subProduct,
             packagePath(reader));
    }
}

void readMinProductVersion(const nlohmann::json& json, Reader& reader) {
    if (!hasKey(json, Key::minProductVersion)) return logMissing(reader, Key::minProductVersion);
    const nlohmann::json& value = json.at(str(Key::minProductVersion));
    if (!value.is_string()) {
        logf("Error: key '{}' of config file '{}' is not of type string.", Key::minProductVersion,
             packagePath(reader));
        return;
    }
    const std::string text = value.get<std::string>();
    try {
        if (const std::optional<unsigned int> packed = packProductVersion(text))
            reader.setUserData(str(Key::minProductVersion), *packed);
    } catch (const std::exception& e) {
        logf("Error: config file of {} key '{}' value '{}' creates exception: '{}'.",
             packagePath(reader), Key::minProductVersion, text, e.what());
    }
}
}  // namespace

nlohmann::json parseConfigText(const std::uint8_t* first, const std::uint8_t* last) {
    return nlohmann::json::parse(first, last);
}

std::optional<unsigned int> packProductVersion(const std::string& text) {
    const std::vector<std::string> parts = ZT_STD::splitRegex(text, "[.]");
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    const auto major = static_cast<std::uint32_t>(std::stoi(parts[0], nullptr, 10));
    const auto minor =
        parts.size() > 1 ? static_cast<std::uint32_t>(std::stoi(parts[1], nullptr, 10)) : 0u;
    const auto patch =
        parts.size() > 2 ? static_cast<std::uint32_t>(std::stoi(parts[2], nullptr, 10)) : 0u;
    // The masks keep each lower part inside its own eight bits, so packed versions compare as
    // plain integers: "2.5" gives 0x20500. A minor of 300 does not spill into the major but wraps
    // to 44.
    return (major << 16) | ((minor << 8) & 0xFFFFu) | (patch & 0xFFu);
}

void readStringKey(const nlohmann::json& json, const std::string& key, Reader& reader) {
    if (!hasKey(json, key)) return logMissing(reader, key);
    const nlohmann::json& value = json.at(key);
    if (value.is_string())
        reader.setUserData(key, value.get<std::string>());
    else
        logf("Error: config file of {} key '{}' is not of type string.", packagePath(reader), key);
}

void readRevisionKey(const nlohmann::json& json, Reader& reader) {
    if (!hasKey(json, Key::revision)) return logMissing(reader, Key::revision);
    const nlohmann::json& value = json.at(str(Key::revision));
    // The test goes by how the number is written: 2 is accepted, while 2.0 parses as a float and
    // is refused.
    if (value.is_number_integer())  // signed or unsigned, never a float
        reader.setUserData(str(Key::revision), value.get<int>());
    else
        logf("Error: config file of {} key '{}' is not of type integer.", packagePath(reader),
             Key::revision);
}

// The order matters when a sub-product list throws: manufacturer and main product are already
// stored by then, and no key after the list is read.
void readSoundsetConfig(const nlohmann::json& json, Reader& reader) {
    readStringKey(json, str(Key::manufacturer), reader);
    readStringKey(json, str(Key::mainProduct), reader);
    readSubProducts(json, reader);
    readMinProductVersion(json, reader);
    for (std::string_view key : {Key::title, Key::author, Key::copyright, Key::description})
        readStringKey(json, str(key), reader);
    readRevisionKey(json, reader);
    readStringKey(json, str(Key::factoryContent), reader);
    readStringKey(json, str(Key::installNksContent), reader);
}

void loadConfig(Reader& reader) {
    std::optional<Buffer> file = reader.loadEntry(str(Key::configFile));
    // A package without a config entry is accepted silently.
    if (!file) return;
    static const std::uint8_t kNothing = 0;
    // A null buffer becomes an empty range over a valid address, so the parser rejects it as empty
    // text, and that is logged like any malformed config.
    const std::uint8_t* first = *file ? (*file)->data() : &kNothing;
    const std::uint8_t* last = *file ? first + (*file)->size() : &kNothing;

    nlohmann::json json;
    try {
        json = parseConfigText(first, last);
    } catch (const std::exception& e) {
        logf("Error: config file malformed - {}", e.what());
        return;
    }
    try {
        const bool typed = hasKey(json, Key::type) && json.at(str(Key::type)).is_string();
        if (!typed) {
            logf("Error: config file of '{}' hasn't required key '{}'.", packagePath(reader),
                 Key::type);
            // Without a usable type the package is still read as a soundset, after the error is
            // logged.
            readSoundsetConfig(json, reader);
            return;
        }
        const std::string type = json.at(str(Key::type)).get<std::string>();
        if (type == Key::vornSoundset) {
            readSoundsetConfig(json, reader);
        } else if (type == Key::vornLocale) {
            // A locale takes only these two keys. Any other type string matches neither branch and
            // stores nothing, without a log line.
            readStringKey(json, str(Key::language), reader);
            readRevisionKey(json, reader);
        }
    } catch (const std::exception& e) {
        // Reached after the JSON has parsed, for instance by a sub-product element that is no
        // string, though the text logged is the same as for a parse error.
        logf("Error: config file malformed - {}", e.what());
    }
}

}  // namespace ZT_FileArchive
