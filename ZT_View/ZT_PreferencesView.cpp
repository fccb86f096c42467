#include "ZT_View/ZT_PreferencesView.h"

#include "ZentrixFrame/ZT_Strings.h"

#include <cstring>

void ZT_PreferencesView::set(const char* group, const char* name, const char* value, int32_t key,
                             int32_t kind) {
    if (group == nullptr || name == nullptr) return;
    for (Entry& e : m_entries)
        if (e.group == group && e.name == name) {
            e.value = value != nullptr ? value : "";
            e.key = key;
            e.kind = kind;
            return;
        }
    m_entries.push_back({group, name, value != nullptr ? value : "", key, kind});
}

const char* ZT_PreferencesView::get(const char* group, const char* name) const {
    if (group == nullptr || name == nullptr) return nullptr;
    for (const Entry& e : m_entries)
        if (e.group == group && e.name == name) return e.value.c_str();
    return nullptr;
}

ZT_PreferenceRecord* ZT_PreferencesView::makeRecords(
    std::vector<ZT_PreferenceRecord>& storage) const {
    storage.assign(m_entries.size(), ZT_PreferenceRecord{});
    for (size_t i = 0; i < m_entries.size(); ++i) {
        ZT_PreferenceRecord& r = storage[i];
        ZT_STD::copyName(r.group, m_entries[i].group.c_str());
        ZT_STD::copyName(r.name, m_entries[i].name.c_str());
        ZT_STD::copyName(r.value, m_entries[i].value.c_str());
        r.id = m_entries[i].key;
        r.next = i + 1 < storage.size() ? &storage[i + 1] : nullptr;
    }
    return storage.empty() ? nullptr : storage.data();
}
