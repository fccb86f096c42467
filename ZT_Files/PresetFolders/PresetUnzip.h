// Unpacking a dropped ZIP archive of presets into a file folder.
//
// The archive is judged before anything is written: the package rule of
// ZT_ArchiveLimits.h (every entry confined to the folder, no links, member
// count, total size and free space), then every preset in it is read and
// scanned, and one preset of another product or module, or one entry that
// cannot be read, refuses the whole archive with an "Import Error" alert.
// Only the folders that hold presets and the files of a known kind are
// written, under names that do not collide with what the folder holds
// ("Bass" becomes "Bass 2", "Pad.vpt" "Pad 2.vpt").
//
// Everything is written into a hidden staging folder inside the target
// folder (same file system), each file created anew (O_EXCL), and the
// top-level folders and files are renamed into the folder at the end, none
// replacing anything. A write that fails removes the staging folder: the
// target folder is left as it was and an alert tells why.
//
// Thread contract: main (GUI) thread (it shows alerts).
#pragma once

#include <string>
#include <vector>

#include "ZT_Files/Archive/ZT_ArchiveLimits.h"

namespace PresetFileFolder_detail {

struct UnzipCheckInfo {
    std::string product;  // the running product's name
    std::string module;   // the list's normalised module short name
};

// Appends to `out` the top-level folders and files written into
// `targetDir`. Archives without entries of their own for their folders are
// unpacked with the folders their files' paths name.
void unzip(const std::string& archivePath, const std::string& targetDir,
           std::vector<std::string>& out, const UnzipCheckInfo& check,
           const ZT_FileArchive::PackageLimits& limits = {},
           const ZT_FileArchive::FreeSpaceQuery& freeSpace = {});

}  // namespace PresetFileFolder_detail
