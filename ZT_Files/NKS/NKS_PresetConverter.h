// NKS_PresetConverter: the sound info of an NKS file from the preset's own
// "/*@Meta" block: name, vendor, device type, bank chain (the product, then
// the preset's bank), author, comment (description, two line feeds, usage)
// and the NKS types and modes derived from its categories, features and
// character through the tag description's NKS mapping, reduced to the
// names the NKS standard of the product's kind and version allows.
//
// Thread contract: one call on the caller's thread, locals only; the
// mapping and the description are only read. Never the audio thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class NKS_Data;
class NKS_Mapping;
namespace ZT_Tags {
class Description;
}

namespace NKS_PresetConverter {

struct PresetInfo {
    std::string name;
    std::string vendor;
    std::string deviceType;              // "INST" or "FX"
    std::vector<std::string> bankChain;  // the converter appends the bank
};

// Fills `data` from the patch text (`text`, `size` bytes) and `info`; false
// (data untouched) without data, name, vendor, a device type of exactly
// "INST" or "FX", or a bank chain of 1 to 3 entries with a first one. A
// null mapping derives no types or modes beyond the fallback "Synth Misc".
bool convert(NKS_Data* data, PresetInfo& info, const NKS_Mapping* mapping, const char* text,
             size_t size, const ZT_Tags::Description& description);

// The quoted value of `key` ("Bank:") in the meta block ("@meta", else
// "@Meta"), backslashes kept; empty when absent or not quoted.
std::string readMetaValue(const std::string& key, const char* text);

// Backslash + "r" and backslash + "n" to a line feed (the meta block's
// escape of a line break), then a backslash before anything but "n", "r"
// and "t" dropped.
void unescapeMetaText(std::string& text);

}  // namespace NKS_PresetConverter
