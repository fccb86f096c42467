/*
 * Mirrors one yes/no preference as a bool and supplies the table of the browser's preference keys.
 * The constructor reads the text and registers the object as a listener; from then on
 * preferenceChanged follows outside changes, while store writes a change made through the mirror.
 * Both end in the same callback.
 */
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"

#include <cstring>

namespace {

bool isYes(const char* text) {
    return text && std::strcmp(text, "YES") == 0;
}

}  // namespace

// m_key copies only the pointers of the key, so its texts must outlive this object, as must the
// view manager, which the destructor still calls.
PreferencesSyncedValue::PreferencesSyncedValue(ZT_PresetEditor* viewManager,
                                               const PresetPreferenceKey& key,
                                               ChangeCallback onChange)
    : m_viewManager(viewManager), m_key(key), m_onChange(std::move(onChange)) {
    const char* text =
        m_viewManager ? m_viewManager->getPreference(key.section, key.name, key.scope) : nullptr;
    // The default is used only for a null text: an unset "ShowTagInspector" starts true, but an
    // empty text reads as false.
    m_value = isYes(text ? text : key.defaultValue);
    if (m_viewManager) {
        m_registered =
            m_viewManager->registerPreferenceListener(key.section, key.name, key.scope, this);
    }
}

PreferencesSyncedValue::~PreferencesSyncedValue() {
    if (m_viewManager && m_registered) {
        m_viewManager->unregisterPreferenceListener(m_key.section, m_key.name, m_key.scope, this);
    }
}

void PreferencesSyncedValue::preferenceChanged(const char* name, const char* value) {
    if (!listensTo(name)) return;
    // A null value reads as false here; the key's default is not consulted again.
    const bool next = isYes(value);
    if (next == m_value) return;
    m_value = next;
    if (m_onChange) m_onChange(next);
}

bool PreferencesSyncedValue::listensTo(const char* name) {
    return name && std::strcmp(name, m_key.name) == 0;
}

void PreferencesSyncedValue::store(bool value) {
    // The value first: the store's notice of this very change then finds
    // nothing changed, and the callback runs once, here.
    m_value = value;
    if (m_viewManager) {
        m_viewManager->setPreference(m_key.section, m_key.name, value ? "YES" : "NO", m_key.scope,
                                     true);
    }
    // Unlike preferenceChanged, this calls back even when the value was the same before.
    if (m_onChange) m_onChange(value);
}

namespace PresetBrowserPreference {

const PresetPreferenceKey& key(int index) {
    static const PresetPreferenceKey kKeys[kCount] = {
        {"PresetBrowser", "ShowJunk", "NO", 0},
        {"PresetBrowser", "ShowEmptyFolders", "NO", 0},
        {"PresetBrowser", "ShowTagInspector", "YES", 0},
        {"PresetBrowser", "ShowPresetInspector", "YES", 0},
        {"PresetBrowser", "Always Save Into User Folder", "YES", 0},
        {"PresetBrowser", "Generational Save", "YES", 0},
        {"PresetBrowser", "Duplicate Names Folder", "NO", 0},
        {"PresetBrowser", "Scan On Startup", "YES", 0},
        {"PresetBrowser", "Profile Preset Scan", "NO", 0},
        {"PresetBrowser", "Slow Preset Scan", "NO", 0},
        {"PresetBrowser", "Show Folder Icons", "YES", 0},
        {"PresetBrowser", "Consolidate Library", "NO", 0},
    };
    // An index outside 0 to 11, such as -1 or kCount, yields the "ShowJunk" key.
    return kKeys[index >= 0 && index < kCount ? index : 0];
}

}  // namespace PresetBrowserPreference
