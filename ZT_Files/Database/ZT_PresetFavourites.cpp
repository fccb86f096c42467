// Favourites files: the favourite marks of a module's presets carried from
// one installation to another (".vorn-fav"). A preset is named by its
// database folder, name and extension, so the file does not depend on where
// the preset folders lie on disk:
//
//   {
//       "file_type": "favourites",
//       "main_product": "...",
//       "manufacturer": "...",
//       "sub_product": "...",
//       "tag-category-fav": {
//           "Favourite 1": [ {"db_path": "/User/Pads", "extension": ".vpt", "name": "Warm"} ]
//       }
//   }
//
// A file is outside input. Before a mark changes, the whole file is checked:
// written for this maker and product, and every entry to be applied a preset
// entry of three texts; a file that fails changes nothing.
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Presets {

namespace {

using Json = nlohmann::json;

// A path that cannot be opened is not tested for here: the parser then meets an empty input and
// throws, as it does on malformed text. Callers must therefore call this inside their try block.
Json readDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Json::parse(in);
}

// The marks an apply walks: one, or every mark of the favourites group.
std::vector<int32_t> marksToApply(const ZT_Tags::TagGroup* favourites,
                                  std::optional<int32_t> source) {
    if (source) return {*source};
    std::vector<int32_t> marks;
    for (size_t i = 0; favourites && i < favourites->tags.size(); ++i) marks.push_back(int32_t(i));
    return marks;
}

// The member of `marks` listing mark P, or null.
const Json* markMember(const Json& document, int32_t mark) {
    if (!document.is_object()) return nullptr;
    const auto category = document.find("tag-category-fav");
    if (category == document.end() || !category->is_object()) return nullptr;
    const auto member = category->find(favouriteMarkName(mark));
    return member == category->end() ? nullptr : &*member;
}

}  // namespace

// Builds the whole document in memory and touches the disk only at the end, so a bad mark or a
// failed query leaves an existing file as it was. Failures are logged and reported as false; no
// exception derived from std::exception leaves here.
bool Database::writeFavouritesFile(const std::string& path, const std::string& manufacturer,
                                   const std::string& mainProduct, const std::string& subProduct,
                                   std::optional<int32_t> mark) {
    ZT_AssertNotInRender();
    try {
        const ZT_Tags::TagGroup* favourites = m_impl->favouritesGroup();
        std::vector<int32_t> marks;
        // This tests whether a mark was given, not its value, so an explicit 0 is exported.
        if (mark) {
            marks.push_back(*mark);
        } else if (favourites) {
            // Starts at 1: with four tags in the group, marks 1, 2 and 3 are written, and mark 0
            // goes out only when asked for by number.
            for (size_t i = 1; i < favourites->tags.size(); ++i) marks.push_back(int32_t(i));
        }
        Json document = {{"file_type", "favourites"},
                         {"manufacturer", manufacturer},
                         {"main_product", mainProduct},
                         {"sub_product", subProduct}};
        for (const int32_t m : marks) {
            // Guards the index below. The negative test has to come before the cast to size_t,
            // which would turn -1 into a huge index. The throw ends in this function's own catch.
            if (!favourites || m < 0 || m >= int32_t(favourites->tags.size())) {
                throw std::runtime_error(fmt::format("no favourite mark {}", m));
            }
            Json entries = Json::array();
            for (const auto& record : queryPresets(
                     sqlPresetsWithTag(favourites->tags[size_t(m)].tagID, true, std::nullopt))) {
                entries.push_back({{"db_path", record->databaseFolder},
                                   {"name", record->name},
                                   {"extension", record->extension}});
            }
            // The category object comes into being with the first mark stored, so an export
            // without marks has no such member, which the reader accepts. A mark without presets
            // still gets an empty list.
            document["tag-category-fav"][favouriteMarkName(m)] = std::move(entries);
        }
        const std::string text = document.dump(4, ' ', false) + "\n";
        // A refusal (a path that is no regular file) logs its own line.
        if (!ZT_STD::replaceFile(path, text)) {
            logText(fmt::format("ERROR: Could not open/create file at '{}'", path));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        logText(fmt::format("Error writing favourties file to {} - {}", path, e.what()));
        return false;
    }
}

// Returns nothing when the file is acceptable and otherwise the reason as text; it logs nothing
// itself. Only the lists that an apply with the same source mark would walk are checked: with
// source 2, a malformed list under mark 3 does not refuse the file.
std::optional<std::string> Database::checkFavouritesFile(const std::string& path,
                                                         const std::string& manufacturer,
                                                         const std::string& mainProduct,
                                                         const std::string& subProduct,
                                                         std::optional<int32_t> sourceMark) {
    try {
        const Json document = readDocument(path);
        const std::pair<const char*, const std::string*> names[] = {{"manufacturer", &manufacturer},
                                                                    {"main_product", &mainProduct},
                                                                    {"sub_product", &subProduct}};
        const char* labels[] = {"manufacturer", "main product", "sub product"};
        for (size_t i = 0; i < 3; ++i) {
            const Json& value = document.at(names[i].first);
            // Compared as JSON values, so a number or null never equals the expected name. For
            // such a value the get below throws, and the caller receives the reading error instead
            // of the mismatch text. A missing member already throws in at().
            if (value != Json(*names[i].second)) {
                return fmt::format("{} is {}, but expected {}.", labels[i],
                                   value.get<std::string>(), *names[i].second);
            }
        }
        for (const int32_t mark : marksToApply(m_impl->favouritesGroup(), sourceMark)) {
            const Json* entries = markMember(document, mark);
            if (!entries) continue;
            if (!entries->is_array()) {
                throw std::runtime_error(fmt::format("'{}' is no list", favouriteMarkName(mark)));
            }
            for (const Json& entry : *entries) {
                for (const char* key : {"db_path", "name", "extension"}) {
                    // The order matters: contains() is false for anything but an object, and at()
                    // throws on a missing key, so each test clears the way for the next.
                    if (!entry.is_object() || !entry.contains(key) || !entry.at(key).is_string()) {
                        throw std::runtime_error(fmt::format("an entry of '{}' is no preset entry",
                                                             favouriteMarkName(mark)));
                    }
                }
            }
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return fmt::format("Error reading favourites file {} - {}", path, e.what());
    }
}

// Runs the check first and returns its refusal unchanged, before any mark is set. An empty result
// means the lists were walked, not that every preset was found.
std::optional<std::string> Database::applyFavouritesFile(const std::string& path,
                                                         const std::string& manufacturer,
                                                         const std::string& mainProduct,
                                                         const std::string& subProduct,
                                                         std::optional<int32_t> sourceMark,
                                                         std::optional<int32_t> targetMark) {
    ZT_AssertNotInRender();
    if (std::optional<std::string> refused =
            checkFavouritesFile(path, manufacturer, mainProduct, subProduct, sourceMark)) {
        return refused;
    }
    try {
        const Json document = readDocument(path);
        for (const int32_t mark : marksToApply(m_impl->favouritesGroup(), sourceMark)) {
            const Json* entries = markMember(document, mark);
            if (!entries) continue;
            // With source 1 and target 3, presets listed under mark 1 receive mark 3. Without a
            // target each list keeps its own number; a target without a source gathers all lists
            // under that one mark.
            const int32_t set = targetMark.value_or(mark);
            for (const Json& entry : *entries) {
                const std::string folder = entry.at("db_path").get<std::string>();
                const std::string name = entry.at("name").get<std::string>();
                const std::string extension = entry.at("extension").get<std::string>();
                const std::optional<int64_t> id = findPresetIDByName(name, extension, folder);
                // A preset this installation lacks is logged and passed over, so one missing file
                // does not stop the remaining entries. The log names the mark to be set, not the
                // one it was listed under.
                if (!id) {
                    logText(fmt::format("Error: file '{}/{}{}' not found. Can not apply {}.",
                                        folder, name, extension, favouriteMarkName(set)));
                    continue;
                }
                const std::optional<int32_t> current = getFavourite(*id);
                // Calls setFavourite only for a preset with no mark or a different one: current 1
                // and set 2 leads to a call, current 2 and set 2 does not.
                if (!current || *current != set) setFavourite(*id, set);
            }
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return fmt::format("Error reading favourites file {} - {}", path, e.what());
    }
}

}  // namespace ZT_Presets
