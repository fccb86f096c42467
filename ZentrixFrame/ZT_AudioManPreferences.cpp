// The audio manager's preferences: attaching the product's shared audio
// preferences, loading and saving what an instance shares with the other
// instances of its product (MIDI programs, the published-parameter table,
// the MIDI-assign file, the default preset), and the preference operations
// the editor's messages and the parameter manager use.
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <string>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Preferences/AudioPrefEnum.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_CustomParams.h"
#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

bool isUnconfigured(const ZT_ProcessDescription& d) {
    return std::strncmp(d.sub, "ZT_Plugin", sizeof d.sub) == 0;
}

}  // namespace

ZT_PreferencesAudio* ZT_AudioMan::getAudioPreferences() const {
    const ZT_InstanceRec* record = getInstanceRecord();
    return record ? record->preferences : nullptr;
}

void ZT_AudioMan::attachAudioPreferences() {
    ZT_AssertNotInRender();
    ZT_InstanceRec* record = getInstanceRecord();
    if (record && !isUnconfigured(m_processDescription)) {
        record->preferences = ZT_PreferencesAudio::obtain(m_processDescription);
        // Made here, on the main thread: learning on the audio thread only
        // ever uses an existing map.
        if (record->preferences) record->preferences->getAssignMap(true);
    }
    if (!record || !record->preferences) ZT_STD::printv("AudioMan::engage: No preferences yet?!?");
}

void ZT_AudioMan::loadPreferences() {
    ZT_AssertNotInRender();
    if (isUnconfigured(m_processDescription)) return;
    ZT_STD::printv("loadPreferences() - %s", m_processDescription.sub);
    ZT_InstanceRec* record = getInstanceRecord();
    ZT_PreferencesAudio* preferences = getAudioPreferences();

    if (record && record->instanceCount == 1) {
        // The MIDI-programs folder is read when it exists and never made
        // here: it lies in the installation's (local) domain, a system
        // folder, and loading the plug-in (or a tool's render) writes
        // nothing there.
        createMidiPrograms();
        if (!record->publishedParams) {
            record->publishedParams.reset(CustomParamTable::createCrossReference(*this));
        }
        const auto path = MidiAssignMap::filePath(
            m_processDescription.manufacturer, m_processDescription.main, m_processDescription.sub);
        ZT_STD::printv("getMidiAssignPath(): '%s'", path ? path->string().c_str() : "");
        if (path && preferences) {
            MidiAssignMap::readFile(*path, *preferences->getAssignMap(true), *this);
        }
    }

    if (!record) {
        ZT_STD::printv("NO INSTANCE REC");
    } else {
        if (preferences) {
            // setPreference replaces entries of this list; it is walked by
            // position and each entry re-applied as it stands.
            std::vector<AudioPrefEnum*>& list = preferences->preferences();
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string name = list[i]->getTypeName();
                const std::string value = list[i]->getName();
                setPreference(name.c_str(), value.c_str());
            }
        }
        if (auto* table = static_cast<CustomParamTable*>(record->publishedParams.get())) {
            if (m_paraMan) m_paraMan->getInternalIDFromPublished(table);
        } else {
            ZT_STD::printv("NO CParamTable in INSTANCE REC");
        }
    }

    reloadState();

    // Looked for, not made: see the MIDI-programs folder above.
    const ZT_OptionalPath presets =
        SFindDirectoryForProduct(ZT_FolderType::Presets, ZT_FolderDomain::Local,
                                 &m_processDescription, ZT_FolderCreateMode::MustExist);
    boost::system::error_code ec;
    if (presets && boost::filesystem::exists(*presets / "default.vpt", ec)) {
        if (m_paraMan) m_paraMan->setDirectivesEnabled(true);
        loadPreset((*presets / "default.vpt").string().c_str());
        if (m_paraMan) m_paraMan->setDirectivesEnabled(false);
    }
    // The preset name reads "initialize" until the user loads one.
    if (m_paraMan) m_paraMan->resetPatchName();
}

void ZT_AudioMan::savePreferences() {
    if (isUnconfigured(m_processDescription)) return;
    ZT_PreferencesAudio* preferences = getAudioPreferences();
    if (!preferences) return;
    if (const auto path =
            MidiAssignMap::filePath(m_processDescription.manufacturer, m_processDescription.main,
                                    m_processDescription.sub)) {
        MidiAssignMap::writeFile(*path, *preferences->getAssignMap(true), *this);
    }
    preferences->sendUpdateMessage(*this);
}

// ---------------------------------------------------------------- values

AudioPrefEnum* ZT_AudioMan::findPreference(const char* name) {
    ZT_PreferencesAudio* preferences = getAudioPreferences();
    return preferences ? preferences->find(name) : nullptr;
}

const char* ZT_AudioMan::findPreferenceValue(const char* name) {
    const AudioPrefEnum* value = findPreference(name);
    return value ? value->getName().c_str() : nullptr;
}

bool ZT_AudioMan::getPreferenceIndex(const char* name, int32_t* index) {
    const AudioPrefEnum* value = findPreference(name);
    if (!value) return false;
    if (index) *index = value->value;
    return true;
}

void ZT_AudioMan::setPreference(const char* name, const char* value) {
    ZT_PreferencesAudio* preferences = getAudioPreferences();
    AudioPrefEnum* found = nullptr;
    size_t position = 0;
    if (preferences && name && value) {
        std::vector<AudioPrefEnum*>& list = preferences->preferences();
        for (; position < list.size(); ++position) {
            if (std::strcmp(list[position]->getTypeName(), name) != 0) continue;
            found = static_cast<AudioPrefEnum*>(list[position]->findByName(value));
            break;
        }
    }
    if (!found) {
        ZT_STD::printv(
            "ZT_AudioMan::setPreference called but didn't find matching preference value for "
            "\"%s\"",
            value ? value : "");
        ZT_STD::printv(
            "ZT_AudioMan setPreference called but didn't find matching preference for \"%s\"",
            name ? name : "");
        return;
    }
    preferences->preferences()[position] = found;
    if (found->getEngineOption() >= 0) setOption(found->getEngineOption(), found->value);
    preferenceChanged(found);
}

void ZT_AudioMan::deliverToPreferences(const char* subject, const char* body) {
    if (ZT_PreferencesAudio* preferences = getAudioPreferences()) {
        preferences->receiveCom(subject, body, this);
    }
}

// ---------------------------------------------------------------- the assign map

void ZT_AudioMan::deleteMidiAssignments(int32_t parameterId) {
    if (ZT_PreferencesAudio* preferences = getAudioPreferences()) {
        MidiAssignMap& map = *preferences->getAssignMap(true);
        std::lock_guard<std::mutex> lock(map.mutex());
        for (int32_t i = map.getNumberOfMIDIassigns() - 1; i >= 0; --i) {
            if (map.at(i).parameter == parameterId) map.remove(i);
        }
    }
    savePreferences();
}

void ZT_AudioMan::clearMidiAssignments() {
    if (ZT_PreferencesAudio* preferences = getAudioPreferences()) {
        MidiAssignMap& map = *preferences->getAssignMap(true);
        std::lock_guard<std::mutex> lock(map.mutex());
        map.setNumberOfMIDIassigns(0);
    }
    savePreferences();
}

const ZT_MidiAssignPage* ZT_AudioMan::getPageRecord(int32_t pageId) {
    ZT_PreferencesAudio* preferences = getAudioPreferences();
    const MidiAssignMap* map = preferences ? preferences->getAssignMap(false) : nullptr;
    for (int32_t i = 0; map && i < map->getNumberOfPages(); ++i) {
        if (map->page(i).id == pageId) return &map->page(i);
    }
    ZT_STD::printv("can't find page %d", pageId);
    return nullptr;
}
