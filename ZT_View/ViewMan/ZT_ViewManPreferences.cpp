// ZT_ViewMan: the product's preferences. The store (ZT_PreferencesView) is
// shared by every editor of the product; this file reads it from the
// preference file, declares the built-in preferences, creates the missing
// ones with their defaults, registers listeners, and saves the store at
// the frame tick after a saved value changed. It also finds the skins of
// the Themes folder.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/ZT_OptionLists.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/Interface/ZT_ViewInstanceRecord.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <string>
#include <type_traits>

namespace fs = boost::filesystem;

namespace {

// The rows are 32 characters wide because a descriptor's options field points to char[32] rows.
// The array carries no length of its own, so the number of rows is written again beside its name
// in each declaration, as in kNoYes, 2.
const char kNoYes[2][32] = {"NO", "YES"};
const char kSmoothing[3][32] = {"OFF", "LIGHT", "SMOOTH"};
const char kGamma[5][32] = {"brighter", "bright", "neutral", "dark", "darker"};
const char kUiSizes[14][32] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                               "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
const char kScroll[2][32] = {"standard", "inverted"};

// The MIDI controller names as a plain array for the two descriptors.
const char (*midiControllerOptions())[32] {
    // Being static, the rows start out zeroed: rows past the end of the list read as empty
    // strings, though both descriptors announce 120 options. The rows stay valid after the call,
    // as the descriptors keep pointing at them.
    static char names[120][32];
    static bool built = false;
    // Filled on the first call and kept. A list with more than 120 names is cut there, and 32
    // bytes are copied from each name whatever its length.
    if (!built) {
        const auto& list = ZT_OptionLists::getMidiControllerNames();
        for (size_t i = 0; i < list.size() && i < 120; ++i)
            std::memcpy(names[i], list[i].data(), 32);
        built = true;
    }
    return names;
}

// The eleven built-in declarations after "DefaultSkin", in table order.
ZT_PreferenceDescriptor* builtInDescriptors() {
    // Static, because getPreferenceDescriptors hands out pointers into the table. Its size of 11
    // is repeated as the bound of the loop there, so a new row means changing both.
    static ZT_PreferenceDescriptor table[11] = {
        {"AudioPrefs", "BaseLatencyBuffer16", "YES", 0, 3, 1, kNoYes, 2},
        {"AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, 3, 1, kSmoothing, 3},
        {"AudioPrefs", "Control A Default", "CC 2 Breath", 0, 3, 1, nullptr, 120},
        {"AudioPrefs", "Control B Default", "CC 11 Expression", 0, 3, 1, nullptr, 120},
        {"AllViews", "Graphics Gamma", "neutral", 0, 1, 1, kGamma, 5},
        {"All", "MouseWheel Raster", "YES", 0, 1, 1, kNoYes, 2},
        {"AllViews", "DefaultUISize", "100%", 0, 1, 0, kUiSizes, 14},
        {"AllViews", "KeyControl", "NO", 0, 1, 1, kNoYes, 2},
        {"AllViews", "Text Antialiasing", "YES", 0, 1, 1, kNoYes, 2},
        {"AudioPrefs", "NKS Auto Map", "NO", 0, 3, 1, kNoYes, 2},
        {"AudioPrefs", "NKS Colour Fit", "NO", 0, 3, 1, kNoYes, 2},
    };
    // Rows 2 and 3, "Control A Default" and "Control B Default", are declared with a null option
    // pointer and get it here. The indices are fixed, so a row inserted above them has to move
    // them too.
    table[2].options = table[3].options = midiControllerOptions();
    return table;
}

// The "DefaultSkin" declaration and its option table (at most 20 skins).
struct DefaultSkinDeclaration {
    // Rows hold at most 30 characters and a terminator, the cut made in getPreferenceDescriptors.
    char options[20][32] = {};
    ZT_PreferenceDescriptor descriptor = {};
    // The initial -1 equals no number of skins, so the first call with more than one skin builds
    // the descriptor.
    int32_t builtFor = -1;  // the number of skins it was made for
};
// One instance serves every ZT_ViewMan in the process. The pointer pushed by
// getPreferenceDescriptors refers to it, so a later call, from another editor too, rewrites the
// option names behind pointers handed out earlier.
DefaultSkinDeclaration s_defaultSkin;

}  // namespace

// Returns the same static declaration at each call, so the caller must not free it. Neither
// getPreferenceDescriptors nor applyPreferences includes it; whoever wants this preference has to
// create its entry and attach the descriptor.
ZT_PreferenceDescriptor* ZT_ScrollHorizontalDescriptor() {
    static ZT_PreferenceDescriptor descriptor = {
        "All", "Scroll Horizontal", "standard", 0, 4, 1, kScroll, 2};
    return &descriptor;
}

// The caller gets a pointer to the first of 12 static rows and does not own them. A null count is
// accepted. The array size and the number reported through count are separate literals and must
// change together.
ZT_PreferenceDescriptor* ZT_PresetBrowserDescriptors(int32_t* count) {
    static ZT_PreferenceDescriptor table[12] = {
        {"PresetBrowser", "ShowJunk", "NO", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "ShowEmptyFolders", "NO", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "ShowTagInspector", "YES", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "ShowPresetInspector", "YES", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Always Save Into User Folder", "YES", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Generational Save", "YES", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Duplicate Names Folder", "NO", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Scan On Startup", "YES", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Profile Preset Scan", "NO", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Slow Preset Scan", "NO", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Show Folder Icons", "YES", 0, 1, 1, kNoYes, 2},
        {"PresetBrowser", "Consolidate Library", "NO", 0, 1, 1, kNoYes, 2},
    };
    if (count != nullptr) *count = 12;
    return table;
}

// --- The file ---

void ZT_ViewMan::loadPreferences() {
    // Held until the method returns, so both read attempts and the loading flag, which is raised
    // and lowered inside it, fall under one lock.
    std::lock_guard<std::mutex> lock(ZT_Preferences::fileMutex());
    ZT_Preferences::loading = true;
    const std::string file = ZT_Preferences::fileName(&m_description, false);
    // The file name made with the flag true is tried when reading the first one fails. The second
    // result is not looked at: with neither file read, applyPreferences still creates the declared
    // entries from their defaults.
    if (!ZT_Preferences::readFile(file.c_str(), &m_description, *this)) {
        const std::string older = ZT_Preferences::fileName(&m_description, true);
        ZT_Preferences::readFile(older.c_str(), &m_description, *this);
    }
    ZT_Preferences::loading = false;
}

// Must run on the owner thread, which the assertion checks. Calling it at every tick costs little,
// since save is reached just when the store reports a pending save.
void ZT_ViewMan::savePreferencesIfDue() {
    ZT_AssertOwnerThread(m_ownerThread);
    ZT_ViewInstanceRecord* record = getInstanceRecord();
    if (record->view != nullptr && record->view->isSavePending())
        record->view->save(m_description, s_authorName);
}

void ZT_ViewMan::setAuthor(const char* author) {
    getInstanceRecord();
    // The precision of 126 leaves room for the terminator within the 127 bytes given to snprintf,
    // so a longer name is cut. A null author stores an empty name.
    std::snprintf(s_authorName, 127, "%.126s", author != nullptr ? author : "");
}

// --- Entries ---

ZT_PreferencesView* ZT_ViewMan::getPreferencesStore() {
    // May return null, and the callers here test for it: without a store, reads yield null or 0
    // and writes do nothing.
    return getInstanceRecord()->view;
}

// isKeyControlEnabled compares this count with the one it saw last to decide whether its cached
// value is out of date.
uint64_t ZT_ViewMan::getPreferenceChangeCount() {
    const ZT_PreferencesView* store = getPreferencesStore();
    return store != nullptr ? store->getChangeCount() : 0;
}

// Differs from storePreference in the last argument handed to the store, true here and false
// there. The save argument is passed through: 1 from the number getters and getOrCreatePreference,
// 0 for the defaults made by applyPreferences.
void ZT_ViewMan::setPreference(const char* group, const char* name, const char* value, int32_t key,
                               int32_t kind, int32_t save) {
    if (ZT_PreferencesView* store = getPreferencesStore())
        store->setPreference(group, name, value, key, kind, save, true);
}

void ZT_ViewMan::storePreference(const char* group, const char* name, const char* value,
                                 int32_t key, int32_t kind, int32_t save) {
    if (ZT_PreferencesView* store = getPreferencesStore())
        store->setPreference(group, name, value, key, kind, save, false);
}

// Null means that the entry or the store is missing, which differs from an entry with an empty
// text. The pointer leads into the entry and is no copy, so copy the text if it has to outlast a
// change of the preference.
const char* ZT_ViewMan::getPreference(const char* group, const char* name, int32_t key) {
    ZT_PreferencesView* store = getPreferencesStore();
    ZT_PreferenceEntry* entry = store != nullptr ? store->find(group, name, key) : nullptr;
    return entry != nullptr ? entry->value : nullptr;
}

// The entry has to exist before its descriptor can be attached: an unknown one is logged and left
// alone, not created.
void ZT_ViewMan::setPreferenceGUIInfo(const char* group, const char* name, int32_t key,
                                      const ZT_PreferenceDescriptor* descriptor) {
    ZT_PreferencesView* store = getPreferencesStore();
    if (store == nullptr) return;
    ZT_PreferenceEntry* entry = store->find(group, name, key);
    if (entry == nullptr) {
        ZT_STD::printv("ZT_ViewMan::setPreferenceGUIInfo -> no such prederence found: %s %s %d",
                       group != nullptr ? group : "", name != nullptr ? name : "", key);
        return;
    }
    store->setGUIInfo(entry, descriptor);
}

// The store is shared and can outlive the listener, so a listener must be taken out again, with
// the same group, name and key, before it is destroyed.
void ZT_ViewMan::registerPreferenceListener(const char* group, const char* name, int32_t key,
                                            ZT_View_IPreferenceListener* listener) {
    if (ZT_PreferencesView* store = getPreferencesStore())
        store->registerListenerToPreference(store->find(group, name, key), listener);
}

void ZT_ViewMan::unregisterPreferenceListener(const char* group, const char* name, int32_t key,
                                              ZT_View_IPreferenceListener* listener) {
    if (ZT_PreferencesView* store = getPreferencesStore())
        store->unregisterListenerToPreference(store->find(group, name, key), listener);
}

namespace {

// The stored text read with `format`; when missing, the default written
// with it is stored (saved) and returned.
template <typename T>
T numberPreference(ZT_ViewMan& vm, const char* group, const char* name, int32_t key, int32_t kind,
                   T defaultValue, const char* format) {
    if (const char* value = vm.getPreference(group, name, key)) {
        // Starts as the default, which is therefore what the caller gets if SScanf writes nothing.
        // The unreadable text stays in the store.
        T result = defaultValue;
        SScanf(value, format, &result);
        return result;
    }
    // The same format serves reading and writing: 12 with "%d" is stored as "12", 0.5 with "%f" as
    // "0.500000". Since "%f" keeps six decimals, a default of 0.12345678 is returned unrounded now
    // but read back as 0.123457 later.
    char text[32];
    if constexpr (std::is_floating_point_v<T>)
        std::snprintf(text, sizeof text, format, static_cast<double>(defaultValue));
    else
        std::snprintf(text, sizeof text, format, defaultValue);
    vm.setPreference(group, name, text, key, kind, 1);
    return defaultValue;
}

}  // namespace

int32_t ZT_ViewMan::getIntPreference(const char* group, const char* name, int32_t key,
                                     int32_t defaultValue, int32_t kind) {
    return numberPreference(*this, group, name, key, kind, defaultValue, "%d");
}

// The kind comes before the default here, while getIntPreference takes the default first. There
// both are int32_t, so the compiler accepts them swapped.
float ZT_ViewMan::getFloatPreference(const char* group, const char* name, int32_t key, int32_t kind,
                                     float defaultValue) {
    return numberPreference(*this, group, name, key, kind, defaultValue, "%f");
}

const char* ZT_ViewMan::getOrCreatePreference(const char* group, const char* name, int32_t key,
                                              const char* defaultValue, int32_t kind) {
    if (const char* value = getPreference(group, name, key)) return value;
    setPreference(group, name, defaultValue, key, kind, 1);
    // Read back from the store instead of returning defaultValue, so the caller gets a pointer to
    // the stored text whichever way the entry came about. Without a store the result is null.
    return getPreference(group, name, key);
}

// --- Declarations ---

void ZT_ViewMan::getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) {
    // "DefaultSkin" with the names of the first 20 skins, made again only
    // when their number changed.
    const int32_t skins = std::min(getNumAlternativeScripts(), 20);
    // Copied at each call, before the count is compared, so a renamed skin shows up even when the
    // number of skins is unchanged. Names are cut to 30 characters.
    for (int32_t i = 0; i < skins; ++i)
        std::snprintf(s_defaultSkin.options[i], 31, "%.30s", getAlternativeScript(i)->name.c_str());
    // With one skin or none there is nothing to choose, and no declaration is added. The test uses
    // the full count, while the options stop at 20: 25 skins give 20 options.
    if (getNumAlternativeScripts() > 1) {
        ZT_PreferenceDescriptor& d = s_defaultSkin.descriptor;
        if (s_defaultSkin.builtFor != skins) {
            // Clearing first leaves the fields not set below, such as the key, at zero. The first
            // skin's name becomes the declared default, though applyPreferences takes its starting
            // value from defaultSkinName.
            d = {};
            ZT_STD::copyName(d.group, "AllViews");
            ZT_STD::copyName(d.name, "DefaultSkin");
            ZT_STD::copyName(d.defaultValue, s_defaultSkin.options[0]);
            d.kind = 1;
            d.options = s_defaultSkin.options;
            s_defaultSkin.builtFor = skins;
        }
        d.optionCount = skins;
        descriptors.push_back(&d);
    }
    ZT_PreferenceDescriptor* table = builtInDescriptors();
    for (int32_t i = 0; i < 11; ++i) descriptors.push_back(&table[i]);
}

// Turns the skin chosen by loadDefaultSkin into the name shown in the options. A nonzero number
// means that path is looked up among the alternative scripts, with an empty result if it is not
// there. For 0, the first line of the script in the Scripts folder may refer to a skin; failing
// that, the product's sub name plus ".txt" is returned.
std::string ZT_ViewMan::defaultSkinName() {
    std::string path;
    const int32_t number = loadDefaultSkin(path);
    if (number != 0) {
        for (const AlternativeScript& e : m_alternativeScripts)
            if (e.path == path) return e.name;
        return {};
    }
    if (path == "default.txt") return path;
    std::string line;
    const std::string scripts = getPath(kPathScripts);
    boost::system::error_code ec;
    const fs::path file = fs::path(scripts) / path;
    // The error_code overloads report a missing or unreadable file as a failed test instead of
    // throwing. line then stays empty, no marker is found, and the fallback name is returned.
    if (!scripts.empty() && fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0) {
        if (FILE* f = std::fopen(file.string().c_str(), "rb")) {
            // At most 255 characters of the first line are read, so the quoted value has to lie
            // within them.
            char buffer[256] = {};
            if (std::fgets(buffer, sizeof buffer, f) != nullptr) line = buffer;
            std::fclose(f);
        }
    }
    // The quoted value of THEME name='...' or INCLUDE filename='...'.
    const bool theme = line.rfind("THEME", 0) == 0;
    const std::string marker = theme ? "name='" : "filename='";
    const size_t at = line.find(marker);
    if (at != std::string::npos) {
        const size_t start = at + marker.size();
        // In THEME name='Dark' the marker begins at 6, so start is 12, end is 16 and the value is
        // the four characters Dark. Without a closing quote the rest of the line is taken.
        const size_t end = line.find('\'', start);
        const std::string value = line.substr(start, end == std::string::npos ? end : end - start);
        // A THEME value may be a skin's name or its path; an INCLUDE value has to equal the path.
        for (const AlternativeScript& e : m_alternativeScripts)
            if ((theme && (e.name == value || e.path == value)) || (!theme && e.path == value))
                return e.name;
    }
    return std::string(m_description.sub, strnlen(m_description.sub, sizeof m_description.sub)) +
           ".txt";
}

// Works in two passes: the first creates missing entries, the second attaches descriptors and
// listeners. They can't be merged without care, because "DefaultSkin" is created between them and
// the second pass needs the entries to exist.
void ZT_ViewMan::applyPreferences() {
    std::vector<ZT_PreferenceDescriptor*> descriptors;
    getPreferenceDescriptors(descriptors);
    int32_t presetCount = 0;
    ZT_PreferenceDescriptor* presets = ZT_PresetBrowserDescriptors(&presetCount);
    for (int32_t i = 0; i < presetCount; ++i) descriptors.push_back(&presets[i]);

    for (ZT_PreferenceDescriptor* d : descriptors) {
        // Left out because its starting value is not the declared default but the skin in use,
        // worked out below.
        if (std::strcmp(d->name, "DefaultSkin") == 0) continue;
        // An existing entry keeps its value, whether it was read from the file or set by another
        // editor sharing the store.
        if (getPreference(d->group, d->name, d->key) != nullptr) continue;
        if (d->kind == kPreferenceKindAudio)
            storePreference(d->group, d->name, d->defaultValue, d->key, d->kind, 0);
        else
            setPreference(d->group, d->name, d->defaultValue, d->key, d->kind, 0);
    }
    // The same test for more than one skin as in getPreferenceDescriptors, so the entry is created
    // when its declaration is in the list.
    if (getNumAlternativeScripts() > 1 && getPreference("AllViews", "DefaultSkin", 0) == nullptr) {
        const std::string name = defaultSkinName();
        setPreference("AllViews", "DefaultSkin", name.c_str(), 0, kPreferenceKindView, 0);
    }
    for (ZT_PreferenceDescriptor* d : descriptors) {
        ZT_PreferencesView* store = getPreferencesStore();
        ZT_PreferenceEntry* entry =
            store != nullptr ? store->find(d->group, d->name, d->key) : nullptr;
        // One missing entry does not stop the others; without a store, this branch is taken for
        // each descriptor.
        if (entry == nullptr) {
            ZT_STD::printv(
                "ZT_PreferencesView::setPreferenceUIInf: can't set description because preference "
                "is null: %s",
                d->name);
            continue;
        }
        store->setGUIInfo(entry, d);
        // Audio preferences are listened to whether or not wantsPreference accepts them. For these
        // a request naming the preference also goes to AudioMan, provided there is a view
        // interface.
        if (wantsPreference(d->name) || d->kind == kPreferenceKindAudio) {
            store->registerListenerToPreference(entry, this);
            if (d->kind == kPreferenceKindAudio && m_viewInterface != nullptr)
                m_viewInterface->sendInterComMessage("AudioMan", "COM_REQUEST_AUDIO_PREF", d->name);
        }
    }
}

// The loop covers what getPreferenceDescriptors lists and wantsPreference accepts. The preset
// browser declarations, which applyPreferences adds on its own, are not in that list, so the
// forgetListener call at the end is needed for them.
void ZT_ViewMan::unregisterViewsPreferenceListeners() {
    ZT_STD::printv("ZT_ViewMan::unregisterViewsPreferenceListeners");
    std::vector<ZT_PreferenceDescriptor*> descriptors;
    getPreferenceDescriptors(descriptors);
    for (ZT_PreferenceDescriptor* d : descriptors) {
        if (!wantsPreference(d->name)) continue;
        ZT_STD::printv("unregister %s from prefs", getClassName());
        unregisterPreferenceListener(d->group, d->name, d->key, this);
    }
    // The audio preferences it listens to as well, and anything else: no
    // entry of a store that outlives this editor may point at it.
    if (ZT_PreferencesView* store = getPreferencesStore()) store->forgetListener(this);
}

// --- Themes ---

void ZT_ViewMan::scanThemeFolders() {
    // The description's fields are bounded with strnlen because a name that fills its array may
    // have no terminator.
    const std::string main(m_description.main,
                           strnlen(m_description.main, sizeof m_description.main));
    const std::string sub(m_description.sub, strnlen(m_description.sub, sizeof m_description.sub));
    // An installation's folder: looked for, never made when an editor opens.
    const ZT_OptionalPath themes =
        SFindDirectory(ZT_FolderType::Themes, ZT_FolderDomain::Local, "Vorn", main, sub,
                       ZT_FolderCreateMode::MustExist);
    // No Themes folder means no extra skins, which is not treated as an error.
    if (!themes) return;
    // Directory order is the file system's; sorted, every machine numbers
    // the themes alike (a theme's number names its images).
    boost::system::error_code ec;
    std::vector<fs::path> folders;
    // Errors arrive in ec instead of as exceptions. If stepping to the next entry fails, the scan
    // ends and the folders found so far are used.
    for (fs::directory_iterator it(*themes, ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_directory(it->path(), ec)) folders.push_back(it->path());
    std::sort(folders.begin(), folders.end());
    int32_t number = 0;
    for (const fs::path& theme : folders) {
        const fs::path scripts = theme / "Scripts";
        // A theme without a Scripts folder gets an empty one, and is then skipped by the next test
        // because it holds no script for this product.
        if (!fs::exists(scripts, ec)) fs::create_directories(scripts, ec);
        const fs::path script = scripts / (sub + ".txt");
        if (!fs::is_regular_file(script, ec)) continue;
        // Counted after the script test, so numbers run from 1 without gaps: of the folders A, B
        // and C with no script in A, B gets 1 and C gets 2. A theme that sorts earlier shifts the
        // numbers after it.
        ++number;
        addAlternativeScript(script.string(), theme.filename().string().c_str(), number,
                             fs::exists(theme / "EditorSetup.txt", ec));
        // Must get the same number as the script registered just above, since that number ties the
        // images to their theme.
        loadMultiFrameGraphics((theme / "Images").string(), number);
    }
}
