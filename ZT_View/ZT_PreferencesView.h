// ZT_PreferencesView: the preference store of one product, shared by every
// open editor of that product in the process through its instance record
// (ZT_ViewInstanceRecord.h).
//
// What exists so far is the least the editor's life cycle needs: entries
// of group, name, value, key and kind, read from and written to the
// product's preference file. Declarations with defaults and option lists,
// listeners and the preferences view come with the preference store.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZentrixFrame/Preferences/ZT_Preferences.h"

#include <cstdint>
#include <string>
#include <vector>

class ZT_PreferencesView {
public:
    struct Entry {
        std::string group, name, value;
        int32_t key = 0;
        int32_t kind = 0;
    };

    // Stores (or replaces) group:name.
    void set(const char* group, const char* name, const char* value, int32_t key, int32_t kind);
    // The value, or null.
    const char* get(const char* group, const char* name) const;
    const std::vector<Entry>& entries() const { return m_entries; }
    // The entries as the file writer's record list, in order; the records
    // live in `storage`.
    ZT_PreferenceRecord* makeRecords(std::vector<ZT_PreferenceRecord>& storage) const;

private:
    std::vector<Entry> m_entries;
};
