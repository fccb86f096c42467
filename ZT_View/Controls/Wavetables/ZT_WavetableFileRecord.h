// The wavetable file record: the value of a wavetable selector's "Wavetable
// File" parameter (plain complex type 4), 624 bytes that the editor and the
// engine exchange and that the patch text carries as a binary chunk.
//
//   offset size field
//        0  512 path     NUL-terminated: the file relative to the wavetable
//                        folder (kind 0), or the formula text (kind 3)
//      512    4 tag      the bytes "rDFS"
//      516    8 reserved 0
//      524    4 source   where the engine found the table (Source)
//      528    4 kind     0 file, 3 formula, 4 nothing loaded (Kind)
//      532   92 reserved 0
//
// Integers are little-endian 32-bit. A path that is absolute, holds a ".."
// level, fills the whole field without its NUL, or does not fit below the
// wavetable folder in a path of 511 bytes is refused (relativePathProblem):
// a record from a preset can never name a file outside the folder.
//
// Thread contract: a plain value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct ZT_WavetableFileRecord {
    static constexpr size_t kPathCapacity = 512;  // 511 bytes and the NUL
    enum Source : int32_t {
        kNotFound = 0,
        kWavetableFolder = 2,  // what the selector writes
        kPresetFolder = 3,
        kEmbedded = 6,
    };
    enum Kind : int32_t { kFile = 0, kFormula = 3, kNothingLoaded = 4 };

    char path[kPathCapacity] = {};
    char tag[4] = {'r', 'D', 'F', 'S'};
    int32_t reserved516 = 0;
    int32_t reserved520 = 0;
    int32_t source = kNotFound;
    int32_t kind = kFile;
    char reserved532[92] = {};

    // A record of `kind` from `source` naming `path`; false (and the path
    // left empty) when the path does not fit the field.
    static ZT_WavetableFileRecord make(std::string_view path, int32_t source, int32_t kind,
                                       bool* fitted = nullptr) {
        ZT_WavetableFileRecord r;
        r.source = source;
        r.kind = kind;
        const bool fits = path.size() < kPathCapacity && path.find('\0') == std::string_view::npos;
        if (fits && !path.empty()) std::memcpy(r.path, path.data(), path.size());
        if (fitted != nullptr) *fitted = fits;
        return r;
    }

    // The path field up to its NUL (the whole field when it has none).
    std::string_view pathText() const { return {path, strnlen(path, kPathCapacity)}; }
    bool pathTerminated() const { return strnlen(path, kPathCapacity) < kPathCapacity; }
};

static_assert(sizeof(ZT_WavetableFileRecord) == 624, "the record is 624 bytes");
static_assert(offsetof(ZT_WavetableFileRecord, path) == 0, "the path first");
static_assert(offsetof(ZT_WavetableFileRecord, tag) == 512, "the tag at 512");
static_assert(offsetof(ZT_WavetableFileRecord, reserved516) == 516, "reserved at 516");
static_assert(offsetof(ZT_WavetableFileRecord, source) == 524, "the source at 524");
static_assert(offsetof(ZT_WavetableFileRecord, kind) == 528, "the kind at 528");
static_assert(offsetof(ZT_WavetableFileRecord, reserved532) == 532, "reserved from 532");

namespace ZT_WavetablePaths {

// Why `relative` cannot name a file below `root` ("" when it can): it must
// not be absolute nor hold a ".." level, and root, one separator and the
// path together must fit 511 bytes.
inline std::string relativePathProblem(std::string_view root, std::string_view relative) {
    if (!relative.empty() && relative.front() == '/') return "an absolute path";
    for (size_t start = 0; start <= relative.size();) {
        const size_t slash = std::min(relative.find('/', start), relative.size());
        if (relative.substr(start, slash - start) == "..") return "a \"..\" level";
        start = slash + 1;
    }
    if (relative.find('\0') != std::string_view::npos) return "a NUL byte";
    if (root.size() + 1 + relative.size() >= ZT_WavetableFileRecord::kPathCapacity)
        return "longer than 511 bytes below the wavetable folder";
    return {};
}

}  // namespace ZT_WavetablePaths
