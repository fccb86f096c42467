// Favourites files (".vorn-fav", JSON): the head scan that file-type
// detection runs, then the check and the application of the marks on a
// preset database as the browser applies a dropped file: inputs of even
// length apply all marks as listed, odd ones those of mark 1 as junk
// (the other path of marksToApply). Marks set on the database's presets
// stay from one input to the next, as they would in a product.
//
// dictionary: favourites.dict
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Presets/ZT_FavouritesScan.h"
#include "fuzz/ZT_FuzzPresets.h"
#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <string>

ZT_FUZZ_TARGET(favourites) {
    ZT_Presets::Database& database = ZT_Fuzz::presetDatabase();
    const std::string path = ZT_Fuzz::writeInput("fuzz.vorn-fav", data, size);
    const ZT_Presets::FavouritesScan scan = ZT_Presets::scanFavouritesFile(path);
    for (const int32_t mark : scan.marks)
        if (mark < -1 || mark > 99) __builtin_trap();
    if (size % 2 == 0)
        database.applyFavouritesFile(path, "Vorn", "Pulsemire", "Pulsemire");
    else
        database.applyFavouritesFile(path, "Vorn", "Pulsemire", "Pulsemire", 1, 0);
    return 0;
}
