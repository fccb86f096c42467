#include "ZT_Files/Presets/ZT_FileTypes.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>

#include "ZT_Files/Presets/ZT_BinaryPlist.h"
#include "ZT_Files/Presets/ZT_FavouritesScan.h"
#include "ZT_Files/Presets/ZT_ModuleNames.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/Files/ZT_FileView.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZT_Files/Presets/ZT_PresetContainers.h"

namespace fs = boost::filesystem;

namespace ZT_Parser {

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

std::string lowerExtension(const fs::path& path) {
    return lowerAscii(path.extension().string());
}

std::string_view asText(const uint8_t* bytes, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

// memmem: the key's first byte by memchr, then the rest by memcmp.
size_t findKey(std::string_view text, std::string_view key) {
    if (key.empty() || text.size() < key.size()) return std::string_view::npos;
    const char* begin = text.data();
    const char* last = begin + (text.size() - key.size());
    for (const char* p = begin; p <= last;) {
        const void* hit = std::memchr(p, key[0], size_t(last - p) + 1);
        if (!hit) break;
        p = static_cast<const char*>(hit);
        if (std::memcmp(p, key.data(), key.size()) == 0) return size_t(p - begin);
        ++p;
    }
    return std::string_view::npos;
}

// The header keys are looked for in the patch text of a container, found
// by the container's own bounded decoder; where it finds none (another
// product's file, a broken one) there is nothing to scan.
std::string_view patchTextOf(const std::string& extension, std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    ZT_PresetContainers::Payload payload;
    if (extension == ".fxp") {
        payload = ZT_PresetContainers::fxpChunk(data, bytes.size());
    } else if (extension == ".vstpreset") {
        payload = ZT_PresetContainers::vstPresetState(data, bytes.size());
    } else {
        // ".tfx" and the NKS files: their patch text is stored plainly
        // inside, so the header keys are found in the file's bytes.
        return bytes;
    }
    return payload ? asText(payload.data, payload.size) : std::string_view();
}

// ---- the scanners of determinteTypeFromFile

using Scanner = TypeScanResult (*)(const std::string& path, const std::string& product,
                                   int32_t fixedKind);

TypeScanResult scanTextPreset(const std::string& path, const std::string&, int32_t) {
    TypeScanResult result;
    const auto file = ZT_FileView::readFileHead(path, kPresetReadLimit);
    if (!file) return result;
    scanHeader(asText(file->data(), file->size()), result.module, result.product);
    result.kind = ZT_Clipboard::presetKindFromModuleType(result.module);
    return result;
}

TypeScanResult scanHostPreset(const std::string& path, const std::string& product, int32_t) {
    TypeScanResult result;
    const auto file = ZT_FileView::readFileHead(path, kPresetReadLimit);
    if (!file) return result;
    std::string module, found;
    scanHeader(patchTextOf(lowerExtension(path), asText(file->data(), file->size())), module,
               found);
    if (found == product && module == "main") {
        result.kind = ZT_Clipboard::kHostPreset;
        result.product = found;
        result.module = module;
    }
    return result;
}

TypeScanResult scanAuPreset(const std::string& path, const std::string& product, int32_t) {
    const auto file = ZT_FileView::readFileHead(path, kPresetReadLimit);
    if (!file) return TypeScanResult();
    return readAUPresetSubtype(file->data(), size_t(file->size()), product);
}

TypeScanResult fixedKind(const std::string&, const std::string&, int32_t kind) {
    TypeScanResult result;
    result.kind = kind;
    return result;
}

TypeScanResult scanFavourites(const std::string& path, const std::string& product, int32_t) {
    TypeScanResult result;
    const ZT_Presets::FavouritesScan scan = ZT_Presets::scanFavouritesFile(path);
    if (!scan.error && scan.subProduct == product) result.kind = ZT_Clipboard::kFavourites;
    return result;
}

struct ScannerRow {
    std::initializer_list<const char*> extensions;
    Scanner scanner;
    int32_t kind;  // for the scanners of a fixed kind
};

// Built once (constant); read from any thread.
const ScannerRow kTypeScanners[] = {
    {{".vpt"}, scanTextPreset, 0},
    {{".fxp", ".vstpreset", ".tfx"}, scanHostPreset, 0},
    {{".aupreset"}, scanAuPreset, 0},
    {{".vorn-soundset"}, fixedKind, ZT_Clipboard::kSoundset},
    {{".zip"}, fixedKind, ZT_Clipboard::kZipArchive},
    {{".tun"}, fixedKind, ZT_Clipboard::kTuning},
    {{".wav"}, fixedKind, ZT_Clipboard::kWaveFile},
    {{".vorn-fav"}, scanFavourites, 0},
    {{".mid", ".midi"}, fixedKind, ZT_Clipboard::kMidiFile},
};

// The subtype of an XML property list: the digits behind the first
// "<integer>" after "<key>subtype</key>", up to the next "<".
std::optional<int64_t> xmlSubtype(std::string_view text) {
    const size_t key = findKey(text, "<key>subtype</key>");
    if (key == std::string_view::npos) return std::nullopt;
    const size_t tag = findKey(text.substr(key), "<integer>");
    if (tag == std::string_view::npos) return std::nullopt;
    int64_t value = 0;
    for (size_t i = key + tag + 9; i < text.size() && text[i] != '<'; ++i) {
        const char c = text[i];
        if (c == '-') return std::nullopt;
        if (c < '0' || c > '9') continue;
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;  // overflow: no match
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string_view findLineValue(std::string_view text, std::string_view key) {
    const size_t at = findKey(text, key);
    if (at == std::string_view::npos) return std::string_view();
    const std::string_view rest = text.substr(at + key.size());
    const size_t end = rest.find_first_of("\n\r");
    if (end == std::string_view::npos) return std::string_view();
    return rest.substr(0, end);
}

void scanHeader(std::string_view text, std::string& module, std::string& product) {
    const std::string_view cm = findLineValue(text, "#cm=");
    module = cm.empty() ? std::string() : normaliseModuleShortName(cm);
    std::string_view zt = findLineValue(text, "#ZT=");
    if (zt.empty()) zt = findLineValue(text, "\nM=");
    // The alias map holds only names of other products of the maker; for
    // this product every name stays as it is.
    product.assign(zt);
}

bool checkProductCompatibility(std::string_view runningProduct, std::string_view fileProduct) {
    // The maker's compatibility table pairs other products only; none of its
    // rows has this product as the running one.
    return runningProduct == fileProduct;
}

TypeScanResult readAUPresetSubtype(const uint8_t* bytes, size_t size, const std::string& product) {
    TypeScanResult result;
    const ZT_PluginDefinition* definition = ZT_PluginDefinitions::findByName(product.c_str());
    if (!definition || !bytes || size <= 17) return result;
    // A binary property list carries the same dictionary; it is classified
    // like the XML one (the Audio Unit layer writes either).
    const std::optional<int64_t> subtype =
        ZT_BinaryPlist::isBinary(bytes, size)
            ? ZT_BinaryPlist::topLevelInteger(bytes, size, "subtype")
            : xmlSubtype(asText(bytes, size));
    if (subtype && *subtype == int64_t(uint32_t(definition->pluginCode))) {
        result.kind = ZT_Clipboard::kHostPreset;
        result.product = product;
        result.module = "main";
    }
    return result;
}

TypeScanResult determinteTypeFromFile(const std::string& path, const std::string& expectedProduct) {
    const std::string extension = lowerExtension(path);
    try {
        boost::system::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || status.type() == fs::file_not_found || status.type() == fs::status_error) {
            ZT_STD::printv("Error(determinteTypeFromFile): can't find file path:%s", path.c_str());
            return TypeScanResult();
        }
        if (status.type() == fs::directory_file) {
            TypeScanResult result;
            result.kind = ZT_Clipboard::kDirectory;
            return result;
        }
    } catch (const std::exception&) {
        ZT_STD::printv("Error(determinteTypeFromFile): exception while accessing path:%s",
                       path.c_str());
        return TypeScanResult();
    }
    for (const ScannerRow& row : kTypeScanners) {
        for (const char* candidate : row.extensions) {
            if (extension != candidate) continue;
            TypeScanResult result = row.scanner(path, expectedProduct, row.kind);
            if (result.kind != ZT_Clipboard::kUnknown) return result;
        }
    }
    return TypeScanResult();
}

ScanFileResult scanPatchProduct(std::string_view text, const std::string& expectedProduct) {
    std::string module, product;
    scanHeader(text, module, product);
    if (checkProductCompatibility(expectedProduct, product)) return {kAccepted, ""};
    return {kOtherProduct, product};
}

ScanFileResult scanFileType(const std::string& path, std::string_view bytes,
                            const std::string& expectedProduct, const std::string& expectedModule,
                            bool nksAllowed, bool hostFormatsAllowed) {
    std::string extension = lowerExtension(path);
    // A backup of a ".vpt" counts as one.
    if (extension == ".bak") extension = lowerExtension(fs::path(path).stem());
    const std::string module = normaliseModuleShortName(expectedModule);
    const int32_t expectedKind = ZT_Clipboard::presetKindFromModuleType(module);

    if (extension == ".vpt") {
        std::string fileModule, fileProduct;
        scanHeader(bytes, fileModule, fileProduct);
        const int32_t fileKind = ZT_Clipboard::presetKindFromModuleType(fileModule);
        if (fileKind != expectedKind) return {kOtherModule, fileModule};
        if (fileKind == ZT_Clipboard::kPatch) return scanPatchProduct(bytes, expectedProduct);
        // The maker's table of further accepted (product, module)
        // combinations names other products only.
        if (fileProduct == expectedProduct && fileModule == module) return {kAccepted, ""};
        return {kOtherModule, fileProduct + ":" + fileModule};
    }
    if (expectedKind == ZT_Clipboard::kPatch) {
        const bool host = hostFormatsAllowed &&
                          (extension == ".fxp" || extension == ".vstpreset" || extension == ".tfx");
        const bool nks = nksAllowed && (extension == ".nksf" || extension == ".nksfx");
        if (host || nks) return scanPatchProduct(patchTextOf(extension, bytes), expectedProduct);
        if (hostFormatsAllowed && extension == ".aupreset") {
            const TypeScanResult au = readAUPresetSubtype(
                reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), expectedProduct);
            if (au.kind == ZT_Clipboard::kHostPreset) return {kAccepted, ""};
            return {kOtherProduct, ""};
        }
    }
    if (extension == ".tun") {
        if (module == "Tuning") return {kAccepted, ""};
        return {kOtherModule, "Tuning"};
    }
    return {kNotForList, ""};
}

ScanFileResult scanPresetFile(const std::string& path, const std::string& expectedProduct,
                              const std::string& expectedModule) {
    const auto file = ZT_FileView::readFileHead(path, kPresetReadLimit);
    if (!file || file->size() == 0) return {kUnreadable, ""};
    return scanFileType(path, asText(file->data(), size_t(file->size())), expectedProduct,
                        expectedModule, false, true);
}

}  // namespace ZT_Parser
