// ZT_PreferencesAudio "Preferences": the audio preferences of one product in
// the process (MIDI controller smoothing, the 16-sample base latency
// buffer, the default controllers of Control A and B, latency
// compensation) and the product's MIDI assign map, shared by every instance
// of the product's plug-ins.
//
// The object keeps, per offered preference, its current value object
// (AudioPrefEnum); values come from the preference file, from the editor's
// text messages and reach each engine through ZT_AudioMan::setPreference.
// It also handles the editor's MIDI-assign messages ("ADD_MIDI_ASSIGN",
// "SINGLE_MIDI_ASSIGN_CHANGED", "SINGLE_MIDI_ASSIGN_DELETED"), writes the
// MIDI-assign file after each and tells everyone ("MIDI_ASSIGN_MAP_CHANGED").
//
// Objects live in a process-wide table of 32, one per product (told apart
// by the `sub` name), from the first engage of the product until the
// process ends, so that a later instance finds the same preferences.
//
// Thread contract: main thread (engage, preference and editor messages).
// The assign map has its own rules (MidiAssignMap.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/ZT_Object.h"

class AudioPrefEnum;
class MidiAssignMap;
class ZT_AudioMan;
struct ZT_ProcessDescription;

class ZT_PreferencesAudio : public ZT_Object {
public:
    static constexpr int32_t kTableSize = 32;

    // The object of the description's product: found by `sub` name, or
    // created in the first free entry with the initial list and filled from
    // the preference files. None (logged) when all 32 entries are taken.
    static ZT_PreferencesAudio* obtain(const ZT_ProcessDescription& description);
    // Objects alive in the table.
    static int32_t getInstanceCount();

    ~ZT_PreferencesAudio() override;
    const char* getClassName() const override { return "Preferences"; }
    // Object message 191 only logs "got the message! Host= %s".
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    const char* getMainName() const { return m_main; }
    const char* getManufacturerName() const { return m_manufacturer; }
    const char* getSubName() const { return m_sub; }

    // The map, created on first use when `create`.
    MidiAssignMap* getAssignMap(bool create);
    // The current value of each offered preference, in the order added.
    std::vector<AudioPrefEnum*>& preferences() { return m_preferences; }
    // The current value of preference `name`, or none when not offered.
    AudioPrefEnum* find(const char* name) const;
    // Reads "com.<maker>.<product>.Preferences.txt", or the older name
    // when that cannot be read, into the preference list.
    void loadFiles(const ZT_ProcessDescription& description);

    // An editor message addressed to "Preferences"; `audioMan` resolves
    // parameter names and carries the notification.
    void receiveCom(const char* subject, const char* body, ZT_AudioMan* audioMan);
    // Posts "MIDI_ASSIGN_MAP_CHANGED" with the file write counter to the
    // editor through the engine's message object and broadcasts object
    // message 191 (type mask 1) through the engine's object host.
    void sendUpdateMessage(ZT_AudioMan& audioMan);

private:
    explicit ZT_PreferencesAudio(const ZT_ProcessDescription& description);
    void writeAssignFile(ZT_AudioMan& audioMan, int32_t errorCode);

    char m_main[32] = {};
    char m_manufacturer[32] = {};
    char m_sub[32] = {};
    std::unique_ptr<MidiAssignMap> m_assignMap;
    std::vector<AudioPrefEnum*> m_preferences;

    friend struct ZT_PreferencesAudioTable;
};

// The storage the preference reader fills: only the group "AudioPrefs"
// (kind 3), whose entries replace current values of the list.
class AudioPreferenceExtractor : public ZT_IPreferencesStorage {
public:
    explicit AudioPreferenceExtractor(std::vector<AudioPrefEnum*>& list) : m_list(list) {}
    void setPreference(const char* group, const char* name, const char* value, int32_t id,
                       int32_t kind) override;
    const char* findPreference(const char* group, const char* name) override { return nullptr; }
    void setAuthor(const char* author) override {}

private:
    std::vector<AudioPrefEnum*>& m_list;
};
