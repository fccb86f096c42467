// The one rule by which any archive job (install, unpack) decides whether a
// package may be written at all, judged before the first byte is written:
// every entry's target built lexically under the target folder ("..",
// absolute names, backslash forms of either, and links refused), the
// package's member count and total uncompressed size under their caps, and
// room for the total plus a margin on the target's file system.
//
// A refusal is one text naming the reason and the entry; the caller writes
// nothing and reports that text. Declared sizes are only a first judgement:
// while streaming, the ZIP reader refuses any member whose bytes differ
// from its declared size or CRC-32 (ZT_ZipArchiveReader.cpp), so the bytes
// really written never pass the total judged here.
//
// Thread contract: free functions without state, callable on any thread.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZT_FileArchive {

struct PackageLimits {
    // The largest soundsets shipped hold about 1.5 GiB of wavetables and
    // previews; 8 GiB leaves room for five times that and still stops a
    // ZIP bomb (a few KiB that claim terabytes) before it fills the disk.
    std::uint64_t maxTotalBytes = std::uint64_t(8) << 30;
    // A soundset with every preset, NKS file and preview counts about
    // 15,000 members; 50,000 allows three times that while a package of
    // 100,000 empty members (which costs inodes and minutes, not bytes)
    // is refused.
    std::uint64_t maxMembers = 50000;
    // Kept free beyond the package's total, so that an install never
    // leaves the file system so full that the preset database can no
    // longer write its journal.
    std::uint64_t freeSpaceMargin = std::uint64_t(64) << 20;
};

// Bytes free for an unprivileged writer on the file system holding `folder`
// (or its nearest existing parent); no value when it cannot be asked.
using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const boost::filesystem::path&)>;
std::optional<std::uint64_t> freeSpaceOf(const boost::filesystem::path& folder);

// The place of `entryPath` under `folder`, or no value when the entry could
// lead elsewhere: an empty name, NUL, an absolute name, a "." or ".."
// element (backslashes count as separators, so "a\..\x" is refused too).
// The joined, lexically normal result is checked to lie below `folder`.
std::optional<boost::filesystem::path> confinedTarget(const boost::filesystem::path& folder,
                                                      const std::string& entryPath);
// The same judgement as confinedTarget: the names of `entryPath`'s place
// below a folder, outermost first, or no value when it could lead
// elsewhere. For a writer that makes its folders and files one name at a
// time in folders it holds open.
std::optional<std::vector<std::string>> confinedNames(const std::string& entryPath);
// Bytes free for an unprivileged writer on the file system of the folder
// `folder` (a descriptor); no value when it cannot be asked.
std::optional<std::uint64_t> freeSpaceAt(int folder);

// Why the member `entryPath` (a path below a folder being packed) would not
// come back under its own name from a package, or empty: its last element
// holds a backslash. A ZIP member's name keeps it as it is, and every reader
// of packages, ours too, takes a backslash for the folder separator that
// Windows' packers write: "Glass\Pad.vpt" would unpack as the folder Glass
// holding Pad.vpt. A folder's entry is judged as its own, so one name is
// named once, not again with each member below it.
std::string packedNameProblem(const std::string& entryPath);

// Empty when the loaded package may be written below `targetFolder`;
// otherwise the reason, naming the entry or the figures. Every entry is
// judged, also those an install leaves out by name: a package that holds
// one hostile name is not trusted with the rest.
std::string checkPackage(const Reader& reader, const boost::filesystem::path& targetFolder,
                         const PackageLimits& limits = {}, const FreeSpaceQuery& freeSpace = {});

}  // namespace ZT_FileArchive
