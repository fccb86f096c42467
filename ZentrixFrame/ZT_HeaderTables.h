// The shared constant tables: the vocabulary that the editor, the
// MIDI-assignment files, soundset packages, the preset browser and the
// favourites files share, and a block of numeric constant vectors.
//
// Name tables are arrays of 32-byte name fields (at most 31 characters and a
// NUL); where a table ends with an empty name, that row is its terminator
// and belongs to it. All tables are constant-initialised (they exist before
// any code runs) and never change.
//
// Thread contract: read-only; any thread, no locks.
#pragma once

#include <string_view>

using ZT_NameField = char[32];

// Row n names blend mode n (1 to 12); row 0 ("selected") is not a mode.
extern const ZT_NameField ZT_BlendModeNames[14];
// Mode of a MIDI assignment, by index.
extern const ZT_NameField ZT_MidiAssignModeNames[15];
// Controller type of a MIDI assignment, by index.
extern const ZT_NameField ZT_MidiControllerTypeNames[4];
// "1" to "16".
extern const ZT_NameField ZT_MidiChannelNames[16];
// "1" to "127", then the 14-bit controller pairs "00+32" to "31+63".
extern const ZT_NameField ZT_MidiControllerNumberNames[159];
// GUI scale choices "70%" to "200%" in steps of 10.
extern const ZT_NameField ZT_GuiScaleNames[14];
// Brightness choices next to the GUI scale.
extern const ZT_NameField ZT_BrightnessNames[6];

// Four-lane single-precision constants, 16-byte aligned for vector loads.
// Their readers say what each row is for.
struct alignas(16) ZT_MathConstantTable {
    float vectors[10][4];
    float scalars[2];
};
extern const ZT_MathConstantTable ZT_MathConstants;

// Soundset package keys and names; the product keys also tag favourites files.
namespace ZT_SoundsetKey {
inline constexpr std::string_view type = "type";
inline constexpr std::string_view vornLocale = "vorn-locale";
inline constexpr std::string_view vornSoundset = "vorn-soundset";
inline constexpr std::string_view title = "title";
inline constexpr std::string_view author = "author";
inline constexpr std::string_view revision = "revision";
inline constexpr std::string_view manufacturer = "manufacturer";
inline constexpr std::string_view mainProduct = "main_product";
inline constexpr std::string_view subProduct = "sub_product";
inline constexpr std::string_view minProductVersion = "min_product_version";
inline constexpr std::string_view copyright = "copyright";
inline constexpr std::string_view description = "description";
inline constexpr std::string_view installNksContent = "install_nks_content";
inline constexpr std::string_view language = "language";
inline constexpr std::string_view options = "options";
inline constexpr std::string_view presets = "presets";
inline constexpr std::string_view nksSupport = "nks_support";
inline constexpr std::string_view nksPresets = "nks_presets";
inline constexpr std::string_view nksPreviews = "nks_previews";
inline constexpr std::string_view configFile = "config.json";
inline constexpr std::string_view soundsetExtension = ".vorn-soundset";
inline constexpr std::string_view factoryContent = "factory_content";
inline constexpr std::string_view localeExtension = ".vorn-locale";
}  // namespace ZT_SoundsetKey

// Words of the preset browser.
namespace ZT_PresetBrowserWord {
inline constexpr std::string_view noAuthor = "[no Author]";
inline constexpr std::string_view noBank = "[no Bank]";
inline constexpr std::string_view noTags = "[no Tags]";
inline constexpr std::string_view categories = "Categories";
inline constexpr std::string_view categoriesHidden = "CategoriesHidden";
inline constexpr std::string_view features = "Features";
inline constexpr std::string_view application = "Application";
inline constexpr std::string_view character = "Character";
inline constexpr std::string_view favourites = "Favourites";
}  // namespace ZT_PresetBrowserWord

// Keys of the favourites files.
namespace ZT_FavouritesKey {
inline constexpr std::string_view extension = ".vorn-fav";  // the files' extension
inline constexpr std::string_view fileType = "file_type";
inline constexpr std::string_view favourites = "favourites";
inline constexpr std::string_view dbPath = "db_path";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view entryExtension = "extension";
inline constexpr std::string_view tagCategoryFav = "tag-category-fav";
}  // namespace ZT_FavouritesKey

// The row of `table` (of `rows` rows) whose whole name equals `name`, or -1.
int ZT_findName(const ZT_NameField* table, int rows, std::string_view name);
