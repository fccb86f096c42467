#include "ZT_Files/Presets/ZT_FavouritesScan.h"

#include <cstdlib>
#include <exception>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>

namespace ZT_Presets {

namespace {

int32_t markOfName(const std::string& name) {
    if (name == "Junk") return 0;
    if (name.size() > 10 && name.rfind("Favourite", 0) == 0) {
        const int number = std::atoi(name.c_str() + 10);
        if (number >= 1 && number <= 99) return number;
    }
    return -1;
}

}  // namespace

FavouritesScan scanFavouritesFile(const std::string& path) {
    FavouritesScan scan;
    try {
        std::ifstream in(path, std::ios::binary);
        const nlohmann::json document = nlohmann::json::parse(in);
        scan.manufacturer = document.at("manufacturer").get<std::string>();
        scan.mainProduct = document.at("main_product").get<std::string>();
        scan.subProduct = document.at("sub_product").get<std::string>();
        const auto marks = document.find("tag-category-fav");
        if (marks != document.end() && marks->is_object()) {
            for (const auto& member : marks->items())
                scan.marks.push_back(markOfName(member.key()));
        }
    } catch (const std::exception& e) {
        scan.error = fmt::format("Error scanning favourites file {} - {}", path, e.what());
    }
    return scan;
}

}  // namespace ZT_Presets
