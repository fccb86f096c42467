/*
 * Keeps one preference object per product and applies the editor's changes to its MIDI
 * assignments. obtain() finds or creates the object: the constructor lists the offered preferences
 * with their initial values, then loadFiles lets the preference file swap entries of that list
 * through AudioPreferenceExtractor. Editor messages enter at receiveCom, which changes the map
 * under the map's own mutex, releases it, and then writes the assign file and notifies the editor
 * and the object host. The order in obtain() matters, because a preference that is not in the list
 * before loading cannot be set from a file.
 */
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"

#include <cstring>
#include <string>

#include "Platform/ZT_ProcessLifetime.h"
#include "ZentrixFrame/Preferences/AudioPrefEnum.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

// An empty pointer marks a free entry; the table owns the objects, so pointers returned by
// obtain() must not be deleted.
struct ZT_PreferencesAudioTable {
    // Destroyed at process end, after every engine (an engine a host
    // destroys late still saves into it).
    std::unique_ptr<ZT_PreferencesAudio> entries[ZT_PreferencesAudio::kTableSize];
};

namespace {

ZT_PreferencesAudioTable& audioPrefsTable() {
    static ZT_Platform::ProcessObject<ZT_PreferencesAudioTable> t;
    return *t;
}

// A value that AudioPrefs does not know is left out silently, and that preference is then not
// offered at all. The list holds plain pointers that this class never deletes.
void addInitial(std::vector<AudioPrefEnum*>& list, const char* type, const char* value) {
    if (AudioPrefEnum* v = AudioPrefs::findValue(type, value)) list.push_back(v);
}

}  // namespace

// ---------------------------------------------------------------- table

ZT_PreferencesAudio* ZT_PreferencesAudio::obtain(const ZT_ProcessDescription& description) {
    ZT_AssertNotInRender();
    ZT_PreferencesAudioTable& t = audioPrefsTable();
    // The whole table is searched before a free entry is taken, so a product cannot end up with a
    // second object. The bounded compare copes with a `sub` that has no terminator.
    for (auto& entry : t.entries) {
        if (entry && std::strncmp(entry->m_sub, description.sub, sizeof entry->m_sub) == 0) {
            return entry.get();
        }
    }
    for (auto& entry : t.entries) {
        if (entry) continue;
        // Plain new, because the constructor is private and std::make_unique could not reach it.
        // The entry is filled before the log line, so the count printed there includes the new
        // object.
        entry.reset(new ZT_PreferencesAudio(description));
        ZT_STD::printv("new instance of  ZT_PreferencesAudio created for %s # %d", entry->m_sub,
                       getInstanceCount());
        // Must follow the constructor, whose initial values stay in force for whatever the file
        // does not mention.
        entry->loadFiles(description);
        return entry.get();
    }
    ZT_STD::printv("ERROR more than %d %s ZT_PreferencesAudio instances!", kTableSize,
                   std::string(description.sub, strnlen(description.sub, 32)).c_str());
    return nullptr;
}

int32_t ZT_PreferencesAudio::getInstanceCount() {
    int32_t n = 0;
    for (const auto& entry : audioPrefsTable().entries) n += entry ? 1 : 0;
    return n;
}

ZT_PreferencesAudio::ZT_PreferencesAudio(const ZT_ProcessDescription& d) {
    ZT_STD::copyName(m_main, std::string(d.main, strnlen(d.main, 32)).c_str());
    ZT_STD::copyName(m_manufacturer,
                     std::string(d.manufacturer, strnlen(d.manufacturer, 32)).c_str());
    ZT_STD::copyName(m_sub, std::string(d.sub, strnlen(d.sub, 32)).c_str());
    // Each type added here becomes settable from the file; the extractor replaces entries but
    // never adds one. The conditions below therefore also decide which stored preferences a
    // product ignores.
    addInitial(m_preferences, "SmoothMidiCtrls", "LIGHT");
    addInitial(m_preferences, "BaseLatencyBuffer16", "YES");
    if (d.hasModSources) {
        addInitial(m_preferences, "Control A Default", "CC 2 Breath");
        addInitial(m_preferences, "Control B Default", "CC 11 Expression");
    }
    if (!d.isSynth) addInitial(m_preferences, "RT Latency Compensation", "NO");
}

ZT_PreferencesAudio::~ZT_PreferencesAudio() {
    ZT_STD::printv(
        "ZT_PreferencesAudio::~ZT_PreferencesAudio(), instanceCount after destruction: %d",
        getInstanceCount() - 1);
}

void ZT_PreferencesAudio::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                         void* data) {
    if (id == ZT_Message_MidiAssignChanged) {
        ZT_STD::printv("got the message! Host= %s", getHost() ? getHost()->getName() : "none");
    }
}

// ---------------------------------------------------------------- values

MidiAssignMap* ZT_PreferencesAudio::getAssignMap(bool create) {
    if (!m_assignMap && create) m_assignMap = std::make_unique<MidiAssignMap>();
    return m_assignMap.get();
}

// Returns the value object that is current now. Loading a file puts a different object in the
// list, so look it up again instead of keeping the pointer.
AudioPrefEnum* ZT_PreferencesAudio::find(const char* name) const {
    if (!name) return nullptr;
    for (AudioPrefEnum* v : m_preferences) {
        if (std::strcmp(v->getTypeName(), name) == 0) return v;
    }
    return nullptr;
}

void ZT_PreferencesAudio::loadFiles(const ZT_ProcessDescription& description) {
    // Held across both reads, so no writer in this process can slip in between the first attempt
    // and the fallback. readFile does not lock by itself, which is what makes this possible. The
    // loading flag also changes only under this mutex.
    std::lock_guard<std::mutex> lock(ZT_Preferences::fileMutex());
    ZT_Preferences::loading = true;
    AudioPreferenceExtractor extractor(m_preferences);
    // The older file is tried only when the first yields no text. A first file whose statements
    // are all broken still counts as read, and the two files are never merged.
    if (!ZT_Preferences::readFile(ZT_Preferences::fileName(&description, false).c_str(),
                                  &description, extractor)) {
        ZT_Preferences::readFile(ZT_Preferences::fileName(&description, true).c_str(), &description,
                                 extractor);
    }
    ZT_Preferences::loading = false;
}

void AudioPreferenceExtractor::setPreference(const char* group, const char* name, const char* value,
                                             int32_t id, int32_t kind) {
    if (kind != 3) return;
    // The reference to the pointer is essential: the assignment below has to change the list slot
    // itself, not a copy.
    for (AudioPrefEnum*& current : m_list) {
        if (std::strcmp(current->getTypeName(), name) != 0) continue;
        // The value is looked up by name through the current object, so a stored "SmoothMidiCtrls"
        // entry is searched among what that object can find. An unknown value is logged and leaves
        // the current one in place.
        if (SmartEnum* found = current->findByName(value)) {
            current = static_cast<AudioPrefEnum*>(found);
            return;
        }
        ZT_STD::printv(
            "Warning! AudioPreferenceExtractor::setPreference didn't find matching preference "
            "value for \"%s\"",
            value);
    }
    ZT_STD::printv(
        "Warning! AudioPreferenceExtractor::setPreference didn't find matching preference for "
        "\"%s\"",
        name);
}

// ---------------------------------------------------------------- MIDI assignments

void ZT_PreferencesAudio::sendUpdateMessage(ZT_AudioMan& audioMan) {
    // The longest 32-bit number, "-2147483648", needs 12 bytes with its terminator, so it fits.
    char body[16];
    ZT_STD::snprintv(body, sizeof body, "%d", MidiAssignMap::getWriteCounter());
    // Read afresh for each message, as the location may hold null. That skips only the editor's
    // message; the broadcast below is still sent.
    ZT_InterComObject* interCom = *audioMan.getInterComLocation();
    if (!interCom) {
        ZT_STD::printv(
            "ZT_PreferencesAudio::sendUpdateMessage: can't send message because intercom "
            "pointer is NULL!");
    } else {
        interCom->postMessage("Preferences,MidiLearnPane,MidiAssignMenu", "MIDI_ASSIGN_MAP_CHANGED",
                              body);
    }
    if (ZT_ObjectHost* host = audioMan.getHost()) {
        host->broadcast(this, 1, ZT_Message_MidiAssignChanged, 0, nullptr);
    }
}

// Each caller gives up the map's mutex before coming here, so the file is not written inside their
// lock. errorCode only tells the callers apart in the log: 1 for a change, 2 for an addition, 3
// for a removal. The update message goes out even when there is no path, because the map in memory
// has changed.
void ZT_PreferencesAudio::writeAssignFile(ZT_AudioMan& audioMan, int32_t errorCode) {
    const auto path = MidiAssignMap::filePath(m_manufacturer, m_main, m_sub);
    if (path) {
        MidiAssignMap::writeFile(*path, *getAssignMap(true), audioMan);
    } else {
        ZT_STD::printv("ERROR: Can't write MIDI Assign file. (%d)", errorCode);
    }
    sendUpdateMessage(audioMan);
}

void ZT_PreferencesAudio::receiveCom(const char* subject, const char* body, ZT_AudioMan* audioMan) {
    if (!subject) return;
    // From here on body is a valid string, which the text searches and scans below need.
    if (!body) body = "";
    const bool add = std::strcmp(subject, "ADD_MIDI_ASSIGN") == 0;
    const bool change = std::strcmp(subject, "SINGLE_MIDI_ASSIGN_CHANGED") == 0;
    const bool remove = std::strcmp(subject, "SINGLE_MIDI_ASSIGN_DELETED") == 0;
    // Foreign subjects leave before anything else happens, so they neither create a map nor log a
    // missing audioMan.
    if (!add && !change && !remove) return;
    if (!audioMan) {
        ZT_STD::printv(
            "ERROR: ZT_PreferencesAudio::receiveCom -> no parameter provider set, can't update "
            "midi assign");
        return;
    }
    MidiAssignMap& map = *getAssignMap(true);
    ZT_MidiAssignment a;
    if (add) {
        // Nothing added (a line that does not read, a full map: both
        // logged) changes no file and announces nothing.
        bool added = false;
        // Parsing fills a local assignment without the lock; the mutex covers just the change of
        // the map.
        if (MidiAssignMap::parseLine(body, &a, *audioMan)) {
            std::lock_guard<std::mutex> lock(map.mutex());
            added = map.append(a);
        }
        if (added) writeAssignFile(*audioMan, 2);
    } else if (change) {
        const char* arrow = std::strstr(body, "->");
        if (!arrow) {
            ZT_STD::printv("ERROR: ZT_PreferencesAudio::receiveCom no delimiter '->' found");
            return;
        }
        int32_t index = -1;
        // For "12->..." the number is "12", and the assignment text starts two characters after
        // the arrow.
        const std::string number(body, size_t(arrow - body));
        // The index starts at -1 and must name an existing entry: with 4 assignments, 0 to 3 pass.
        // replace() is reached only with an index that passed this check.
        if (SScanf(number.c_str(), "%d", &index) != 1 || index < 0 ||
            index >= map.getNumberOfMIDIassigns()) {
            ZT_STD::printv("ERROR: ZT_PreferencesAudio::receiveCom -> wtf are you sending me?");
            return;
        }
        if (MidiAssignMap::parseLine(arrow + 2, &a, *audioMan)) {
            std::lock_guard<std::mutex> lock(map.mutex());
            map.replace(index, a);
        }
        writeAssignFile(*audioMan, 1);
    } else {
        int32_t index = -1;
        // Text without a number is dropped silently, whereas a malformed change message is logged.
        if (SScanf(body, "%d", &index) != 1) return;
        // An index that names no entry changes nothing and announces nothing.
        if (index < 0 || index >= map.getNumberOfMIDIassigns()) return;
        {
            // The inner block ends the lock before writeAssignFile runs.
            std::lock_guard<std::mutex> lock(map.mutex());
            map.remove(index);
        }
        writeAssignFile(*audioMan, 3);
    }
}
