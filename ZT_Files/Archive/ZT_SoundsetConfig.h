// The package's "config.json": what the package is (a soundset or a
// locale), which product and sub-products it is made for, the lowest
// product version it needs, and its descriptive texts. loadConfig stores
// each known key as a typed value on the reader:
//
//   key                    stored as                  JSON accepted
//   "manufacturer"         std::string                string
//   "main_product"         std::string                string
//   "sub_product"          std::vector<std::string>   string (a list of one) or array of strings
//   "min_product_version"  unsigned int (packed)      string "major[.minor[.patch]]"
//   "title", "author", "copyright", "description"     string
//   "revision"             int                        JSON integer
//   "factory_content", "install_nks_content"          string
//   "language"             std::string                string (locale packages)
//
// The loader is lenient: a missing or mistyped key costs one log line and
// is left out; only JSON that does not parse stops it. It never fails the
// package's load.
//
// Thread contract: runs on the thread that loads the reader; touches only
// that reader.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveReader.h"

#include <nlohmann/json.hpp>

namespace ZT_FileArchive {

// Reads "config.json" through the reader into its user data (called by
// every reader's load as its last step).
void loadConfig(Reader& reader);

// Strict JSON: one value surrounded only by white space, no comments.
// Throws nlohmann::json::parse_error on any fault, an empty text included.
nlohmann::json parseConfigText(const std::uint8_t* first, const std::uint8_t* last);

// Stores one string key; a missing key logs "Warning: {} missed key '{}' in
// config file.", a key of another type "Error: config file of {} key '{}' is
// not of type string.".
void readStringKey(const nlohmann::json& json, const std::string& key, Reader& reader);
// Stores "revision" (a JSON integer) as int.
void readRevisionKey(const nlohmann::json& json, Reader& reader);
// Stores every soundset key, in the order of the table above.
void readSoundsetConfig(const nlohmann::json& json, Reader& reader);

// "1.2.3" as (1 << 16) | (2 << 8) | 3; one to three parts. None for no part
// or more than three. Throws std::invalid_argument or std::out_of_range for
// a part that is no number.
std::optional<unsigned int> packProductVersion(const std::string& text);

}  // namespace ZT_FileArchive
