// Where the content of a soundset goes on disk, and the receipts of
// installed soundsets.
//
// A soundset holds its content under fixed top-level folders. The folder
// map says where each goes, and for the per-product folders which
// sub-product (a product variant named in the package's "sub_product") an
// entry belongs to:
//
//   entry folder     domain  folder type     mode
//   "Presets"        User    Presets         2  per sub-product
//   "NKS Presets"    Local   NKS             2  per sub-product
//   "NKS Previews"   Local   NKS             3  per sub-product, files in ".previews"
//   "Documentation"  Local   Documentation   1
//   "Modules"        Local   Modules         1
//   "Wavetables"     Local   Wavetables      1
//   "Tunefiles"      Local   Tunefiles       0
//
// Examples for the sub-product S: Presets/S/Bass/Deep.vpt goes to
// Bass/Deep.vpt in the presets folder of S; NKS Previews/S/Bass/Deep.ogg to
// Bass/.previews/Deep.ogg in the NKS folder of S; Tunefiles/Just.tun to
// Just.tun in the maker's Tunefiles folder.
//
// An entry path that could lead outside its folder ("..", an absolute path)
// maps nowhere.
//
// A receipt is a small JSON file "<title>.json" in the product's Receipts
// folder that records when a package was last installed and what it was; a
// destination file whose modification time lies inside that window counts
// as untouched since. It is written with four blanks of indentation, keys
// in byte order, non-ASCII characters as UTF-8, no line end after the last
// brace, and replaced whole (a new file renamed over the old one), so a
// receipt is never half written.
//
// Thread contract: any thread (the install job's); no state between calls.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"

#include <cstdint>
#include <utility>

namespace ZT_FileArchive {

struct FolderMapRow {
    std::string subFolder;
    ZT_FolderDomain domain;
    ZT_FolderType folderType;
    int mode;  // 0 to 3, see the table above
    std::string destination;
    std::string subProduct;
};

using FolderMap = std::vector<FolderMapRow>;

// The seven rows of the table above, without destinations.
const FolderMap& defaultFolderMap();

// For each default row and, inside it, each sub-product in order: the row
// with the folder SFindDirectory gives for it (nothing is created). Rows
// whose folder cannot be found are left out after "FolderMap: Can't find
// mapping for sub-dir {}.".
FolderMap buildFolderMap(const std::string& makerName, const std::string& productName,
                         const std::vector<std::string>& subProducts);

// The first row whose entry folder is `first` and, for modes 2 and 3, whose
// sub-product is `second` (exactly, case included). Null when none fits.
const FolderMapRow* findFolderMapRow(const FolderMap& map, const boost::filesystem::path& first,
                                     const boost::filesystem::path& second);

// The path below the row's destination for an entry; none when the entry
// has none. Modes 0 and 1: the elements after the first. Modes 2 and 3: the
// elements after the first one that names a sub-product (ASCII case
// ignored); none, with "ERROR[map]: no subproduct for path {}", when no
// element does. Mode 3 puts files into a ".previews" folder beside them and
// makes folders' ".previews" folders. An entry path that is not confined
// (isConfinedEntryPath) has none, after "ERROR[map]: unsafe path {}".
std::optional<boost::filesystem::path> relativeDestinationPath(
    const FolderMapRow& row, const boost::filesystem::path& entryPath,
    const std::vector<std::string>& subProducts, bool isFolder);

// Receipts folder / "<title>.json" (the title as one file-name element,
// asFileNameElement); none when the Receipts folder cannot be had.
std::optional<boost::filesystem::path> receiptPath(const std::string& makerName,
                                                   const std::string& productName,
                                                   const std::string& title);

// (started, finished) of the previous install, seconds since 1970; (0, 0)
// without a usable receipt. Throws on a receipt that is not JSON or whose
// dates are not numbers.
std::pair<std::int64_t, std::int64_t> readReceiptTimes(const std::string& makerName,
                                                       const std::string& productName,
                                                       const std::string& title);

// The receipt text for an installed package. Throws boost::bad_any_cast for
// a configuration value of another type and nlohmann::json::type_error for
// a text that is not UTF-8.
std::string receiptText(const std::string& makerName, const std::string& productName,
                        const std::string& alternativeName, const Reader& reader,
                        std::int64_t started, std::int64_t finished);

// Writes the receipt (receiptText) whole (ZT_WholeFile.h); a file that
// cannot be written is passed over without a message, but for a receipt
// that is no regular file, refused with one log line. Throws as
// receiptText does.
void writeReceipt(const std::string& makerName, const std::string& productName,
                  const std::string& alternativeName, const Reader& reader, std::int64_t started,
                  std::int64_t finished);

}  // namespace ZT_FileArchive
