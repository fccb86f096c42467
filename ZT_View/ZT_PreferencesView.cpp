#include "ZT_View/ZT_PreferencesView.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_View_IPreferenceListener.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The process-wide table of stores, slots filled in order.
// Kept for an editor's late teardown at exit (Platform/ZT_ProcessLifetime.h).
using StoreTable = std::array<std::unique_ptr<ZT_PreferencesView>, ZT_PreferencesView::kTableSize>;
std::unique_ptr<ZT_PreferencesView>* storeTable() {
    static ZT_Platform::ProcessObject<StoreTable> table;
    return table->data();
}
int32_t s_liveCount = 0;

// An entry's identity as the index keys it: group and name as stored (their
// first 31 characters, as copyName keeps them), then the key. A look-up of
// a longer text finds the entry its first 31 characters name.
std::string identityOf(const char* group, const char* name, int32_t key) {
    constexpr size_t kKept = sizeof ZT_PreferenceEntry::group - 1;
    static_assert(sizeof ZT_PreferenceEntry::name - 1 == kKept);
    std::string identity;
    identity.reserve(2 * kKept + 2 + sizeof key);
    identity.append(group, strnlen(group, kKept));
    identity.push_back('\0');
    identity.append(name, strnlen(name, kKept));
    identity.push_back('\0');
    identity.append(reinterpret_cast<const char*>(&key), sizeof key);
    return identity;
}

}  // namespace

// The file reader's receiver while a store merges the file before a write.
class ZT_PreferenceMergeReader final : public ZT_IPreferencesStorage {
public:
    explicit ZT_PreferenceMergeReader(ZT_PreferencesView& store) : m_store(store) {}
    void setPreference(const char* group, const char* name, const char* value, int32_t id,
                       int32_t kind) override {
        m_store.mergeFromFile(group, name, value, id, kind);
    }
    const char* findPreference(const char* group, const char* name) override {
        ZT_PreferenceEntry* e = m_store.find(group, name, 0);
        return e != nullptr ? e->value : nullptr;
    }
    void setAuthor(const char*) override {}  // ours is written

private:
    ZT_PreferencesView& m_store;
};

ZT_PreferencesView* ZT_PreferencesView::obtain(const char* productName, void (*clearAuthor)()) {
    if (productName == nullptr) productName = "";
    std::unique_ptr<ZT_PreferencesView>* table = storeTable();
    for (int32_t i = 0; i < kTableSize; ++i)
        if (table[i] != nullptr && std::strncmp(table[i]->m_name, productName, 31) == 0) {
            ZT_STD::printv("found existing ZT_PreferencesView");
            return table[i].get();
        }
    for (int32_t i = 0; i < kTableSize; ++i) {
        if (table[i] != nullptr) continue;
        table[i].reset(new ZT_PreferencesView(productName));
        ++s_liveCount;
        char address[24];
        std::snprintf(address, sizeof address, "%lX",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(table[i].get())));
        ZT_STD::printv("new instance of ZT_PreferencesView created for %s # %d, %s",
                       table[i]->m_name, s_liveCount, address);
        if (clearAuthor != nullptr) clearAuthor();
        return table[i].get();
    }
    ZT_STD::printv("ERROR more than %d %s ZT_PreferencesView instances!", kTableSize, productName);
    return nullptr;
}

void ZT_PreferencesView::destroyAll() {
    std::unique_ptr<ZT_PreferencesView>* table = storeTable();
    for (int32_t i = 0; i < kTableSize; ++i) table[i].reset();
}

void ZT_PreferencesView::forgetListenerEverywhere(ZT_View_IPreferenceListener* listener) {
    std::unique_ptr<ZT_PreferencesView>* table = storeTable();
    for (int32_t i = 0; i < kTableSize; ++i)
        if (table[i] != nullptr) table[i]->forgetListener(listener);
}

int32_t ZT_PreferencesView::getLiveCount() {
    return s_liveCount;
}

ZT_PreferencesView::ZT_PreferencesView(const char* productName) {
    ZT_STD::copyName(m_name, productName);
}

ZT_PreferencesView::~ZT_PreferencesView() {
    --s_liveCount;
    ZT_STD::printv("ZT_PreferencesView::~ZT_PreferencesView(), instanceCount after destruction: %d",
                   s_liveCount);
    m_midiAssignMap.reset();
    m_byIdentity.clear();
    m_listenedTo.clear();
    m_persistent.clear();
    m_transient.clear();
    ZT_STD::printv(
        "ZT_PreferencesView::~ZT_PreferencesView(), all preference entries in this instance "
        "deleted");
}

void ZT_PreferencesView::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    if (id == 191) {
        ZT_STD::printv("got the message! Host= %s",
                       m_host != nullptr ? m_host->getName() : "(none)");
        return;
    }
    ZT_Object::receiveMessage(sender, id, argument, data);
}

ZT_PreferenceEntry* ZT_PreferencesView::find(const char* group, const char* name, int32_t key) {
    ++m_lookups;
    if (group == nullptr || name == nullptr) return nullptr;
    const auto found = m_byIdentity.find(identityOf(group, name, key));
    return found != m_byIdentity.end() ? found->second : nullptr;
}

ZT_PreferenceEntry* ZT_PreferencesView::addEntry(
    std::vector<std::unique_ptr<ZT_PreferenceEntry>>& list, const char* group, const char* name,
    const char* value, int32_t key, int32_t kind) {
    auto made = std::make_unique<ZT_PreferenceEntry>();
    ZT_STD::copyName(made->group, group);
    ZT_STD::copyName(made->name, name);
    ZT_STD::copyName(made->value, value);
    made->key = key;
    made->kind = kind;
    ZT_PreferenceEntry* entry = made.get();
    m_byIdentity[identityOf(entry->group, entry->name, key)] = entry;
    list.insert(list.begin(), std::move(made));
    return entry;
}

ZT_PreferenceEntry* ZT_PreferencesView::setPreference(const char* group, const char* name,
                                                      const char* value, int32_t key, int32_t kind,
                                                      int32_t save, bool notify) {
    if (group == nullptr || name == nullptr) return nullptr;
    if (value == nullptr) value = "";
    const bool saving = save != 0 && !ZT_Preferences::loading.load();
    ++m_changes;
    ZT_PreferenceEntry* entry = find(group, name, key);
    if (entry != nullptr) {
        ZT_STD::copyName(entry->value, value);
        if (saving && !entry->isTransient()) {
            entry->changedHere = true;
            m_savePending = true;
        }
        if (notify) {
            // A listener may unregister itself while it is told.
            const std::vector<ZT_View_IPreferenceListener*> listeners = entry->listeners;
            for (ZT_View_IPreferenceListener* l : listeners)
                l->notifyPreferenceChanged(entry->name, entry->value);
        }
        return entry;
    }
    entry = addEntry(ZT_PreferenceEntry::isTransientKind(kind) ? m_transient : m_persistent, group,
                     name, value, key, kind);
    if (saving && !entry->isTransient()) {
        entry->changedHere = true;
        m_savePending = true;
    }
    return entry;
}

void ZT_PreferencesView::registerListenerToPreference(ZT_PreferenceEntry* entry,
                                                      ZT_View_IPreferenceListener* listener) {
    if (entry == nullptr || listener == nullptr) {
        ZT_STD::printv(
            "ZT_PreferencesView::registerListenerToPreference: why are you passing NULLs?");
        return;
    }
    if (std::find(entry->listeners.begin(), entry->listeners.end(), listener) ==
        entry->listeners.end()) {
        entry->listeners.push_back(listener);
        m_listenedTo[listener].push_back(entry);
    }
}

void ZT_PreferencesView::unregisterListenerToPreference(ZT_PreferenceEntry* entry,
                                                        ZT_View_IPreferenceListener* listener) {
    if (entry == nullptr || listener == nullptr) {
        ZT_STD::printv(
            "ZT_PreferencesView::unregisterListenerToPreference: why are you passing NULLs?");
        return;
    }
    auto& l = entry->listeners;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
    const auto found = m_listenedTo.find(listener);
    if (found == m_listenedTo.end()) return;
    auto& entries = found->second;
    entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    if (entries.empty()) m_listenedTo.erase(found);
}

void ZT_PreferencesView::forgetListener(ZT_View_IPreferenceListener* listener) {
    const auto found = m_listenedTo.find(listener);
    if (found == m_listenedTo.end()) return;
    for (ZT_PreferenceEntry* e : found->second) {
        auto& l = e->listeners;
        l.erase(std::remove(l.begin(), l.end(), listener), l.end());
    }
    m_listenedTo.erase(found);
}

void ZT_PreferencesView::setGUIInfo(ZT_PreferenceEntry* entry,
                                    const ZT_PreferenceDescriptor* descriptor) {
    if (entry == nullptr || descriptor == nullptr) return;
    entry->options.clear();
    for (int32_t i = 0; i < descriptor->optionCount && descriptor->options != nullptr; ++i) {
        std::array<char, 32> option{};
        ZT_STD::copyName(option.data(), descriptor->options[i]);
        entry->options.push_back(option);
    }
    entry->guiType = 2;
}

ZT_PreferenceEntry* ZT_PreferencesView::getSetupPreferences() {
    if (m_persistent.empty()) {
        ZT_STD::printv("ZT_PreferencesView::getSetupPreferences: NO PREFS LOADED");
        return nullptr;
    }
    return m_persistent.front().get();
}

void ZT_PreferencesView::setMidiAssignMap(std::unique_ptr<MidiAssignMap> map) {
    m_midiAssignMap = std::move(map);
}

void ZT_PreferencesView::mergeFromFile(const char* group, const char* name, const char* value,
                                       int32_t key, int32_t kind) {
    if (group == nullptr || name == nullptr) return;
    ++m_changes;
    if (ZT_PreferenceEntry* e = find(group, name, key)) {
        // Ours wins only where we changed it since our last write.
        if (!e->changedHere && !e->isTransient())
            ZT_STD::copyName(e->value, value != nullptr ? value : "");
        return;
    }
    // The file's entries go to the persistent list, whatever their kind.
    addEntry(m_persistent, group, name, value != nullptr ? value : "", key, kind);
}

bool ZT_PreferencesView::save(const ZT_ProcessDescription& description, const char* author) {
    const std::string file = ZT_Preferences::fileName(&description, false);
    ZT_Preferences::ScopedFileLock lock(&description);
    ZT_PreferenceMergeReader reader(*this);
    ZT_Preferences::readFile(file.c_str(), &description, reader);

    // The persistent list in order, as the writer's linked records.
    std::vector<ZT_PreferenceRecord> records(m_persistent.size());
    for (size_t i = 0; i < m_persistent.size(); ++i) {
        const ZT_PreferenceEntry& e = *m_persistent[i];
        ZT_PreferenceRecord& r = records[i];
        std::memcpy(r.group, e.group, sizeof r.group);
        std::memcpy(r.name, e.name, sizeof r.name);
        std::memcpy(r.value, e.value, sizeof r.value);
        r.id = e.key;
        r.next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    }
    const bool written = ZT_Preferences::storeUIPreferencesLocked(
        file.c_str(), records.empty() ? nullptr : records.data(), &description, author);
    if (!written) return false;
    ++m_writeCount;
    for (auto& e : m_persistent) e->changedHere = false;
    m_savePending = false;
    return true;
}
