#include "ZT_Files/Presets/ZT_PresetContainers.h"

#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <plist/plist.h>

#include "Platform/CoreFoundation/CFData.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFError.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFString.h"
#include "ZT_Files/Presets/ZT_BinaryPlist.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"

namespace ZT_PresetContainers {

namespace {

Payload refusedPayload(std::string why) {
    Payload p;
    p.error = why;
    return p;
}

bool magicAt(const uint8_t* bytes, size_t size, size_t at, const char* magic) {
    return at <= size && size - at >= 4 && std::memcmp(bytes + at, magic, 4) == 0;
}

uint64_t little(const uint8_t* at, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | at[i];
    return v;
}

constexpr size_t kVstPresetHeader = 48;  // "VST3", version, 32-byte class id, list offset
constexpr size_t kListEntry = 20;        // id, int64 offset, int64 size
constexpr int64_t kMaxListEntries = 128;
constexpr size_t kWrapperHeader = 176;  // "VstW" header and the bank-chunk header
constexpr size_t kStateCount = 4;       // the byte count before this product's state

uint32_t bigEndian32(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

// The binary form, read by libplist once the shape check let it through.
bool binaryState(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out, std::string& error) {
    std::string why;
    if (!ZT_BinaryPlist::shapeWithinLimits(bytes, size, why)) {
        error = "decoding AU preset failed: " + why;
        return false;
    }
    plist_t parsed = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes), uint32_t(size), &parsed);
    const std::unique_ptr<void, PlistFree> root(parsed);
    if (!root) {
        error = "decoding AU preset failed: not a readable binary property list";
        return false;
    }
    plist_t state = plist_get_node_type(root.get()) == PLIST_DICT
                        ? plist_dict_get_item(root.get(), "ZT_STATE")
                        : nullptr;
    if (!state || plist_get_node_type(state) != PLIST_DATA) {
        error = "could not extract state data from AU preset";
        return false;
    }
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(state, &data, &length);
    const std::unique_ptr<char, void (*)(void*)> owned(data, std::free);
    if (data && length) out.assign(data, data + length);
    return true;
}

}  // namespace

Payload fxpChunk(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kFxpHeaderSize)
        return refusedPayload("file shorter than its program header");
    if (!magicAt(bytes, size, 0, "CcnK") || !magicAt(bytes, size, 8, "FPCh")) {
        return refusedPayload("not an opaque-chunk VST 2 program");
    }
    Payload p;
    p.data = bytes + kFxpHeaderSize;
    p.size = size - kFxpHeaderSize;
    return p;
}

Payload vstPresetState(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kVstPresetHeader || !magicAt(bytes, size, 0, "VST3")) {
        return refusedPayload("not a VST 3 preset file");
    }
    const uint64_t list = little(bytes + 40, 8);
    if (list == 0 || list >= size || size - list < 8 ||
        !magicAt(bytes, size, size_t(list), "List")) {
        return refusedPayload("chunk list missing or outside the file");
    }
    int64_t entries = int64_t(int32_t(little(bytes + list + 4, 4)));
    if (entries > kMaxListEntries) entries = kMaxListEntries;
    for (int64_t n = 0; n < entries; ++n) {
        const uint64_t at = list + 8 + uint64_t(n) * kListEntry;
        if (at + kListEntry > size) break;  // the first incomplete entry ends the list
        if (std::memcmp(bytes + at, "Comp", 4) != 0) continue;
        const uint64_t offset = little(bytes + at + 4, 8);
        const uint64_t length = little(bytes + at + 12, 8);
        if (offset > size || length > size - offset)
            return refusedPayload("state chunk outside the file");
        const size_t skip = magicAt(bytes, size_t(offset + length), size_t(offset), "VstW")
                                ? kWrapperHeader
                                : kStateCount;
        if (length < skip) return refusedPayload("state chunk shorter than its header");
        Payload p;
        p.data = bytes + offset + skip;
        p.size = size_t(length - skip);
        return p;
    }
    Payload none = refusedPayload("no component state in the chunk list");
    none.absent = true;
    return none;
}

bool auPresetState(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out,
                   std::string& error) {
    out.clear();
    if (!bytes || size == 0 || size > size_t(kMaxPropertyListBytes)) {
        error = "no property list";
        return false;
    }
    if (ZT_BinaryPlist::isBinary(bytes, size)) return binaryState(bytes, size, out, error);
    ZT_CF::Ref<CFDataRef> data(CFDataCreate(nullptr, bytes, CFIndex(size)));
    CFErrorRef rawError = nullptr;
    ZT_CF::Ref<CFPropertyListRef> list(CFPropertyListCreateWithData(
        nullptr, data.get(), kCFPropertyListImmutable, nullptr, &rawError));
    ZT_CF::Ref<CFErrorRef> failure(rawError);
    if (!list) {
        error = "decoding AU preset failed";
        if (failure) {
            ZT_CF::Ref<CFStringRef> text(CFErrorCopyDescription(failure.get()));
            char buffer[256] = {};
            if (text &&
                CFStringGetCString(text.get(), buffer, sizeof buffer, kCFStringEncodingUTF8)) {
                error += std::string(": ") + buffer;
            }
        }
        return false;
    }
    const auto dictionary = ZT_CF::cast<CFDictionaryRef>(list.get());
    const auto state =
        dictionary ? ZT_CF::cast<CFDataRef>(CFDictionaryGetValue(dictionary, CFSTR("ZT_STATE")))
                   : nullptr;
    if (!state) {
        error = "could not extract state data from AU preset";
        return false;
    }
    const UInt8* p = CFDataGetBytePtr(state);
    out.assign(p, p + CFDataGetLength(state));
    return true;
}

Payload tfxState(const uint8_t* bytes, size_t size, int32_t pluginID) {
    if (!bytes || size < kTfxHeaderSize)
        return refusedPayload("file shorter than its settings header");
    const auto littleWord = [&](size_t at) { return uint32_t(little(bytes + at, 4)); };
    if (bigEndian32(bytes) != size) {
        return refusedPayload(
            fmt::format("filesize mismatch. file: {} header: {}.", size, bigEndian32(bytes)));
    }
    if (bigEndian32(bytes + 4) != 1) {
        return refusedPayload(
            fmt::format("version mismatch. expected: {} header: {}.", 1, bigEndian32(bytes + 4)));
    }
    const struct {
        size_t at;
        uint32_t expected;
        const char* what;
    } codes[] = {{8, uint32_t(ZT_fourCC("VAvO")), "manufacturer"},
                 {12, uint32_t(ZT_fourCC("VrPm")), "product"},
                 {16, uint32_t(pluginID), "pluginID"},
                 {20, uint32_t(ZT_fourCC("Vorn")), "chunk ID"}};
    for (const auto& c : codes) {
        if (bigEndian32(bytes + c.at) != c.expected) {
            return refusedPayload(fmt::format("{} mismatch. expected: {} header: {}.", c.what,
                                              c.expected, littleWord(c.at)));
        }
    }
    Payload p;
    p.data = bytes + kTfxHeaderSize;
    p.size = size - kTfxHeaderSize;
    return p;
}

}  // namespace ZT_PresetContainers
