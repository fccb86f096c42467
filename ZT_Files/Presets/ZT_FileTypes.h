// File-type detection: before a file is imported, dropped or indexed, the
// preset system learns what it is and whether it belongs to the running
// product and to the module of the list it is meant for, reading just
// enough of it: the header lines of patch text (also inside a host preset
// container), the subtype of an Audio Unit preset, the product of a
// favourites file, or nothing but the extension.
//
// Files are outside input: containers are opened through their bounded
// decoders (ZT_PresetContainers), the header keys are found with memchr and
// memcmp in memory-mapped bytes, and nothing is parsed beyond the first
// occurrence of each key.
//
// Thread contract: pure functions over a file's bytes and fixed tables;
// the main thread (file-system events, drops) and the soundset verify
// thread may call them at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ZT_Files/ZT_Clipboard.h"

namespace ZT_Parser {

// What kind of file a path is: the kind, and the product and module short
// name it names (empty where it does not tell).
struct TypeScanResult {
    int32_t kind = ZT_Clipboard::kUnknown;
    std::string product, module;
};

// Whether a file may go into a list.
enum ScanCode : int32_t {
    kAccepted = 0,
    kOtherProduct = 1,  // detail: the file's product
    kOtherModule = 2,   // detail: its module, "product:module" or "Tuning"
    kNotForList = 4,
    kUnreadable = 5,
};
struct ScanFileResult {
    int32_t code = kAccepted;
    std::string detail;
};

// The text behind the first occurrence of `key`, up to the first line end;
// empty when the key is missing or no line end follows it.
std::string_view findLineValue(std::string_view text, std::string_view key);

// Module ("#cm=", normalised) and product ("#ZT=", else a line "M=") of
// patch text.
void scanHeader(std::string_view text, std::string& module, std::string& product);

// Whether patch text is of a product whose patches load into
// `expectedProduct` (checkProductCompatibility of the product scanHeader
// reads): code 0, or code 1 with the product it names (empty when it names
// none). scanFileType decides every patch so, in a file or a container.
ScanFileResult scanPatchProduct(std::string_view text, const std::string& expectedProduct);

// The kind of the file at `path` for the running product `expectedProduct`.
TypeScanResult determinteTypeFromFile(const std::string& path, const std::string& expectedProduct);

// Whether the file (its path and bytes) may go into the list of
// `expectedModule` of `expectedProduct`.
ScanFileResult scanFileType(const std::string& path, std::string_view bytes,
                            const std::string& expectedProduct, const std::string& expectedModule,
                            bool nksAllowed, bool hostFormatsAllowed);

// scanFileType on the mapped file (NKS not allowed, host formats allowed);
// code 5 for a file that cannot be mapped or is empty.
ScanFileResult scanPresetFile(const std::string& path, const std::string& expectedProduct,
                              const std::string& expectedModule);

// Whether patches of `fileProduct` load into `runningProduct`: for this
// product, equal names only.
bool checkProductCompatibility(std::string_view runningProduct, std::string_view fileProduct);

// Kind 4 (module "main") when the Audio Unit preset's "subtype" is the
// product's plug-in id, else kind 0. XML and binary property lists.
TypeScanResult readAUPresetSubtype(const uint8_t* bytes, size_t size, const std::string& product);

}  // namespace ZT_Parser
