// Reading the head of a favourites file (".vorn-fav"): the JSON document
// that carries a module's favourite marks from one installation to another.
// The scan reads the maker and product names it was written for and the
// marks it holds; it does not touch any database.
//
// Thread contract: any thread but the audio thread (file I/O, allocation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZT_Presets {

struct FavouritesScan {
    std::string manufacturer, mainProduct, subProduct;
    // One per member of "tag-category-fav", in member order: 0 "Junk",
    // n "Favourite n" (1 to 99), -1 any other name.
    std::vector<int32_t> marks;
    // "Error scanning favourites file <path> - <reason>" when the scan
    // failed; fields read before keep their values.
    std::optional<std::string> error;
};

FavouritesScan scanFavouritesFile(const std::string& path);

}  // namespace ZT_Presets
