// ZT_PreferencesView: the preference store of one product, shared by every
// open editor of that product in the process through its instance record
// (ZT_ViewInstanceRecord.h).
//
// An entry is identified by group, name and key (exact, case-sensitive).
// Entries of kind 0 (read from the file), 1 (view or control preference)
// and 3 (audio preference) form the persistent list, the only one written
// to the product's preference file; every other kind (2: DEFAULT lines of
// scripts, the font controls' style) goes to the transient list. New
// entries go to the front of their list. Each entry keeps its listeners
// (told in registration order when a value is set with notify), and the
// option texts and GUI type the preferences menu reads.
//
// Saving. A value set with the save flag is not written at once: the store
// notes that it must be saved, and the view manager's next frame tick
// writes it (save), so a burst of changes costs one write. A write holds
// the preference file lock (ZT_Preferences::ScopedFileLock), reads the file
// again and takes over every value another process wrote for an entry
// this process has not changed since its last write (and every entry it
// does not have), then replaces the file in one rename: two processes that
// change different preferences of one product keep each other's changes.
//
// The stores live in a process-wide table of 32 (one per product short
// name); the last view manager of the process destroys them.
//
// Thread contract: main (GUI) thread; the table and the stores are not
// locked, like the editors that use them.
#pragma once

#include "ZentrixFrame/ZT_Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MidiAssignMap;
class ZT_View_IPreferenceListener;
struct ZT_PreferenceDescriptor;
struct ZT_ProcessDescription;

struct ZT_PreferenceEntry {
    char group[32] = {};
    char name[32] = {};
    char value[32] = {};
    int32_t key = 0;
    int32_t kind = 0;
    // -1 until option texts are attached, then 2.
    int32_t guiType = -1;
    std::vector<ZT_View_IPreferenceListener*> listeners;
    std::vector<std::array<char, 32>> options;
    // Set here since the file was last written: this value wins over the
    // file's when the store is saved.
    bool changedHere = false;

    int32_t optionCount() const { return static_cast<int32_t>(options.size()); }
    bool isTransient() const { return isTransientKind(kind); }
    static bool isTransientKind(int32_t kind) { return !(kind == 0 || kind == 1 || kind == 3); }
};

class ZT_PreferencesView : public ZT_Object {
public:
    static constexpr int32_t kTableSize = 32;

    // The store of that product from the table, or a new one in the first
    // free slot ("new instance of ZT_PreferencesView created for %s # %d,
    // %d"; the process-wide author text is cleared then, through
    // `clearAuthor`). Null when all 32 slots are taken (logged).
    static ZT_PreferencesView* obtain(const char* productName, void (*clearAuthor)());
    // Destroys every store of the table (the last view manager).
    static void destroyAll();
    // Forgets `listener` in every store of the table: a listener that goes
    // away, whatever state its editor is in (closing, or none).
    static void forgetListenerEverywhere(ZT_View_IPreferenceListener* listener);
    static int32_t getLiveCount();

    ~ZT_PreferencesView() override;
    ZT_PreferencesView(const ZT_PreferencesView&) = delete;
    ZT_PreferencesView& operator=(const ZT_PreferencesView&) = delete;

    // 191 logs "got the message! Host= %s"; 0 and 33 as every object.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getClassName() const override { return "Preferences"; }
    const char* getName() const { return m_name; }

    // The one writer of entries. An existing entry takes the value (its
    // key, kind and list stay) and, with notify, tells its listeners; a
    // missing one is made (GUI type -1) at the front of its list and tells
    // nobody. With `save` (and while no preference file is being read) the
    // store is due to be saved. Texts are cut to 31 characters. Returns the
    // entry, or null for a null group or name.
    ZT_PreferenceEntry* setPreference(const char* group, const char* name, const char* value,
                                      int32_t key, int32_t kind, int32_t save, bool notify);
    // First in the persistent list, then in the transient list.
    ZT_PreferenceEntry* find(const char* group, const char* name, int32_t key);
    // Adds the listener unless it is there; with a null entry or listener
    // logs "ZT_PreferencesView::registerListenerToPreference: why are you
    // passing NULLs?".
    void registerListenerToPreference(ZT_PreferenceEntry* entry,
                                      ZT_View_IPreferenceListener* listener);
    void unregisterListenerToPreference(ZT_PreferenceEntry* entry,
                                        ZT_View_IPreferenceListener* listener);
    // Copies the descriptor's options into the entry; GUI type 2.
    void setGUIInfo(ZT_PreferenceEntry* entry, const ZT_PreferenceDescriptor* descriptor);
    // Forgets `listener` in every entry (a listener that goes away).
    void forgetListener(ZT_View_IPreferenceListener* listener);

    // The first persistent entry, or null after logging
    // "ZT_PreferencesView::getSetupPreferences: NO PREFS LOADED".
    ZT_PreferenceEntry* getSetupPreferences();
    const std::vector<std::unique_ptr<ZT_PreferenceEntry>>& getPersistentEntries() const {
        return m_persistent;
    }
    const std::vector<std::unique_ptr<ZT_PreferenceEntry>>& getTransientEntries() const {
        return m_transient;
    }

    // The MIDI-assign map the MIDI views keep here (null until one is set).
    MidiAssignMap* getMidiAssignMap() const { return m_midiAssignMap.get(); }
    void setMidiAssignMap(std::unique_ptr<MidiAssignMap> map);

    bool isSavePending() const { return m_savePending; }
    // Raised by every value set or merged in from the file: a reader that
    // keeps a value (the frame rate, the update strategy) reads it again
    // only when this moved, never per frame.
    uint64_t getChangeCount() const { return m_changes; }
    // Look-ups so far (find): what the idle tests see an editor not doing.
    uint64_t getLookupCount() const { return m_lookups; }
    // Writes of the file so far (tests see that a burst costs one).
    int32_t getWriteCount() const { return m_writeCount; }
    // Writes the persistent entries to "com.%s.%s.Preferences.txt" of the
    // description, merged with the file as the header describes. False
    // (logged by the writer) when the file could not be written; the
    // entries then stay due.
    bool save(const ZT_ProcessDescription& description, const char* author);

private:
    explicit ZT_PreferencesView(const char* productName);
    // Takes a value another process wrote (see the header).
    void mergeFromFile(const char* group, const char* name, const char* value, int32_t key,
                       int32_t kind);

    // Makes an entry at the front of `list` and indexes it.
    ZT_PreferenceEntry* addEntry(std::vector<std::unique_ptr<ZT_PreferenceEntry>>& list,
                                 const char* group, const char* name, const char* value,
                                 int32_t key, int32_t kind);

    char m_name[32] = {};
    std::unique_ptr<MidiAssignMap> m_midiAssignMap;
    std::vector<std::unique_ptr<ZT_PreferenceEntry>> m_persistent;
    std::vector<std::unique_ptr<ZT_PreferenceEntry>> m_transient;
    // Every entry of both lists by its identity (an identity is in one list
    // at most: both writers look it up first). Each control made reads a few
    // preferences, so a walk of both lists for each was paid per control.
    std::unordered_map<std::string, ZT_PreferenceEntry*> m_byIdentity;
    // The entries each listener is registered with: a control that goes
    // away is taken out of those only, not out of every entry in turn.
    std::unordered_map<ZT_View_IPreferenceListener*, std::vector<ZT_PreferenceEntry*>> m_listenedTo;
    bool m_savePending = false;
    int32_t m_writeCount = 0;
    uint64_t m_changes = 0;
    uint64_t m_lookups = 0;

    friend class ZT_PreferenceMergeReader;
};
