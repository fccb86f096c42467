// Preference files of the engine: the preference text
// ("com.<maker>.<product>.Preferences.txt", V_PROPERTY lines in the
// GUI-script syntax) read into the product engine's audio preferences, and
// the same bytes as the MIDI-assign file read into its assignment map
// (resolved against the engine's modules and parameters). Both files are
// user-editable text in the maker's data folder; one input serves both.
//
// The map promises at most its slot count of assignments and page records
// whatever the file holds; more is a finding.
//
// dictionary: preferences.dict
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "fuzz/ZT_FuzzEngine.h"
#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <cstdio>
#include <string>

namespace fuzz_preferences {

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) __builtin_trap();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace fuzz_preferences

ZT_FUZZ_TARGET(preferences) {
    ZT_AudioMan& engine = ZT_Fuzz::productEngine();
    const ZT_ProcessDescription* description = engine.getProcessDescription();
    ZT_PreferencesAudio* preferences = engine.getAudioPreferences();
    if (!description || !preferences) __builtin_trap();

    static const ZT_OptionalPath folder =
        SFindDirectoryForProduct(ZT_FolderType::MakerData, ZT_FolderDomain::User, description,
                                 ZT_FolderCreateMode::CreateIfMissing);
    if (!folder) __builtin_trap();
    fuzz_preferences::writeBytes((*folder / ZT_Preferences::fileName(description, false)).string(),
                                 data, size);
    preferences->loadFiles(*description);

    static const auto assignFile =
        MidiAssignMap::filePath(description->manufacturer, description->main, description->sub);
    if (!assignFile) __builtin_trap();
    fuzz_preferences::writeBytes(assignFile->string(), data, size);
    MidiAssignMap& map = *preferences->getAssignMap(true);
    MidiAssignMap::readFile(*assignFile, map, engine);
    if (map.getNumberOfMIDIassigns() < 0 || map.getNumberOfMIDIassigns() > MidiAssignMap::kSlots ||
        map.getNumberOfPages() < 0 || map.getNumberOfPages() > MidiAssignMap::kPageSlots)
        __builtin_trap();
    return 0;
}
