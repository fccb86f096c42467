// The checks of the verify job (the job itself is verifyArchive in
// ZT_SoundsetJobs.h): a soundset source is held against the rules of the
// soundset format before it is packed. Each check appends texts to the
// path's VerifyRecord: problems (rule violations) or manifest lines (what
// was found and accepted); no rule stops the walk.
//
// Pairing: while the entries of one path are walked, the content keys of
// its presets, NKS presets and NKS previews are collected per product, in
// one set of tables per product group (instruments, effects); afterwards
// checkNKSContent pairs them. The tables are ordered (std::map of std::set),
// so the problems of the pairing step come in name order and a report is
// the same on every run and every file system.
//
// Thread contract: pure functions of their arguments; the job thread.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <nlohmann/json.hpp>

#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"

namespace ZT_FileArchive {

// Product name -> the content keys found for it.
using ContentTable = std::map<std::string, std::set<std::string>>;

// The three tables of one product group.
struct ContentTables {
    ContentTable presets;
    ContentTable nksPresets;
    ContentTable nksPreviews;
};

// One text key of "config.json": a text gives the manifest line "config:
// key '<key>' has value '<value>'.", any other value the problem "... is not
// of type string."; a missing key is a problem when `required`, else the
// manifest line "config: key '<key>' not set.". A document that is not an
// object holds no key.
void checkConfigKey(const nlohmann::json& config, const std::string& key, VerifyRecord& record,
                    bool required);

// "min_product_version": the value must be one to three groups of decimal
// digits separated by single dots, and a version the install's
// compatibility test can read (each group within the bits it is packed
// into). Appends one text.
void checkProductVersion(const nlohmann::json& config, VerifyRecord& record);

// Checks the whole configuration file's bytes (section order of the keys:
// type, manufacturer, main_product, sub_product, min_product_version,
// title, author, copyright, description, revision). A file that does not
// parse, or a sub-product list holding something other than texts, is one
// problem "config: file malformed: '<reason>'" and ends the check. Beyond
// their types the values that decide whether the package installs are
// checked: "type" must be "vorn-soundset", "main_product" `product` (when
// given), and each sub-product a product of this build. False when "type"
// names something else: the package's soundset keys are then not read.
bool checkConfigText(const std::uint8_t* first, const std::uint8_t* last, VerifyRecord& record,
                     const std::string& product = {});

// Where content below `topFolder` ("Presets", "NKS Presets", "NKS
// Previews") lies: inside a bank folder within a product folder (a file
// directly in the top folder or in a product folder only passes for factory
// content), and the product folder (the entry's second element, stored in
// `product`) one of the soundset's sub-products. True when a problem was
// added and the entry is to be skipped.
bool checkProductFolders(const std::vector<std::string>& subProducts,
                         const boost::filesystem::path& entryPath, VerifyRecord& record,
                         const std::string& topFolder, std::string& product, bool factoryContent);

// The content key that pairs a preset with its NKS preset and preview: the
// entry path below its top and product folders, its last extension removed
// twice. "Presets/P/Bass/Foo.vpt" and "NKS Previews/P/Bass/Foo.nksf.ogg"
// both give "Bass/Foo"; "Presets/P/Bass/Foo 1.5.vpt" gives "Bass/Foo 1".
boost::filesystem::path relativeContentPath(const boost::filesystem::path& entryPath);

// Pairs one product group's tables: products with NKS presets but no
// previews, preset names used twice within a product, presets without NKS
// preset and the reverse (by file name), NKS presets without preview and
// the reverse (by whole key).
void checkNKSContent(VerifyRecord& record, const ContentTable& presets,
                     const ContentTable& nksPresets, const ContentTable& nksPreviews,
                     const std::vector<std::string>& subProducts);

}  // namespace ZT_FileArchive
