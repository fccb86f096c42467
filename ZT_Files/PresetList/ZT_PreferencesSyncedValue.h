// The preset browser's yes/no preferences as the preset list model reads
// them: each list keeps a mirror of each of the twelve "PresetBrowser"
// preferences, which reads the value once, listens to the editor's
// preference store for changes and can call back when the value changes.
//
// Only the option text "YES" is true: "yes", "1" or anything else reads as
// false.
//
// Thread contract: main (GUI) thread (the store tells its listeners there).
#pragma once

#include <cstdint>
#include <functional>

#include "ZT_Files/PresetList/ZT_PresetEditor.h"

// The key of one preference: section, name, default text and scope.
struct PresetPreferenceKey {
    const char* section;
    const char* name;
    const char* defaultValue;
    int32_t scope;
};

class PreferencesSyncedValue final : public ZT_PresetPreferenceListener {
public:
    using ChangeCallback = std::function<void(bool)>;

    // Reads the preference (its default when unset) and registers with the
    // store; without the preference in the store the mirror keeps its
    // first value for good.
    PreferencesSyncedValue(ZT_PresetEditor* viewManager, const PresetPreferenceKey& key,
                           ChangeCallback onChange = {});
    ~PreferencesSyncedValue();
    PreferencesSyncedValue(const PreferencesSyncedValue&) = delete;
    PreferencesSyncedValue& operator=(const PreferencesSyncedValue&) = delete;

    // A new value text of the preference: stored, and the callback called,
    // when it changes the value.
    void preferenceChanged(const char* name, const char* value) override;
    bool listensTo(const char* name) override;

    bool value() const { return m_value; }
    explicit operator bool() const { return m_value; }
    // Stores "YES" or "NO" in the editor's preferences (creating the
    // entry), keeps the value and calls the callback with it.
    void store(bool value);

    const PresetPreferenceKey& key() const { return m_key; }

private:
    ZT_PresetEditor* m_viewManager;
    PresetPreferenceKey m_key;
    bool m_value = false;
    bool m_registered = false;
    ChangeCallback m_onChange;
};

// The twelve "PresetBrowser" preferences, in the order of a list's block.
namespace PresetBrowserPreference {
enum Index : int {
    kShowJunk = 0,
    kShowEmptyFolders,
    kShowTagInspector,
    kShowPresetInspector,
    kAlwaysSaveIntoUserFolder,
    kGenerationalSave,
    kDuplicateNamesFolder,
    kScanOnStartup,
    kProfilePresetScan,
    kSlowPresetScan,
    kShowFolderIcons,
    kConsolidateLibrary,
    kCount
};
// Section "PresetBrowser", scope 0, options "NO" and "YES".
const PresetPreferenceKey& key(int index);
}  // namespace PresetBrowserPreference
