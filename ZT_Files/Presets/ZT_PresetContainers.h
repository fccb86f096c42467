// The host preset containers that carry this product's patch text inside:
// VST 2 program files (".fxp"), VST 3 preset files (".vstpreset"), Audio
// Unit presets (".aupreset", an XML or binary property list) and Pro Tools
// plug-in settings files (".tfx"). Each extractor finds the patch-text bytes
// in a file's bytes.
//
// Preset files are outside input: every extractor checks the magic numbers
// and sizes it relies on before it reads a byte (a file shorter than its
// header, a chunk list or chunk outside the file, a chunk shorter than its
// own header are refused), and answers why it refused.
//
// Thread contract: any thread but the audio thread (the property-list
// reader allocates); no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZT_PresetContainers {

// The bytes a container holds, or (size 0, data null) with `error` set.
struct Payload {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string error;
    // The file is sound but holds no state (a VST 3 preset without "Comp").
    bool absent = false;
    explicit operator bool() const { return data != nullptr; }
};

// Size of the program header of a VST 2 program file: "CcnK", byte size,
// "FPCh", format version, plug-in id, plug-in version, program count,
// 28-byte name, chunk size (big-endian).
constexpr size_t kFxpHeaderSize = 60;

// Everything after the 60-byte header of an opaque-chunk program ("CcnK",
// "FPCh").
Payload fxpChunk(const uint8_t* bytes, size_t size);

// The component state ("Comp" chunk, the first of the chunk list's first
// 128 entries) without its header: 176 bytes for a VST 2 wrapper's state
// ("VstW"), else the 4-byte byte count of this product's VST 3 state.
Payload vstPresetState(const uint8_t* bytes, size_t size);

// The data of the key "ZT_STATE" of a property-list dictionary, XML or
// binary (a binary list reaches libplist only within the limits of
// ZT_BinaryPlist::shapeWithinLimits), copied into `out`; false with `error`
// set otherwise.
bool auPresetState(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out,
                   std::string& error);

// Size of a Pro Tools settings file's header (big-endian): file size,
// version 1, manufacturer "VAvO", product "VrPm", plug-in id, chunk id
// "Vorn", 32 unread bytes.
constexpr size_t kTfxHeaderSize = 56;

// Everything after the header once its six fields match (`pluginID`: the
// running product's four-character code); else the first mismatch in the
// words of the settings reader, "filesize mismatch. file: {} header: {}."
// and the like (expected codes as big-endian numbers, the header's four
// bytes read little-endian).
Payload tfxState(const uint8_t* bytes, size_t size, int32_t pluginID);

}  // namespace ZT_PresetContainers
