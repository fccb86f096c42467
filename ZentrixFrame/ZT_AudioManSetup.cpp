// The audio manager's set-up operations for the product (flags, ranges,
// defaults and revisions of parameter records, run from configureProduct
// before the published numbering), the page and the MIDI-learn list, and
// its answers to integer and text messages.
#include <cstring>
#include <string>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

// Flags the set-up operations change.
constexpr uint32_t kAutomatable = ZT_ParamFlag_Automatable;
constexpr uint32_t kModulatable = ZT_ParamFlag_Modulatable;
constexpr uint32_t kHidden = ZT_ParamFlag_Hidden;
constexpr uint32_t kNoMidiLearn = ZT_ParamFlag_NoMidiLearn;
constexpr uint32_t kInternal = ZT_ParamFlag_Internal;

// Clears before it sets, so a bit named in both masks ends up set. Bits in neither mask keep their
// value, which lets several set-up operations run on the same record one after another.
void change(ZT_parameter* r, uint32_t set, uint32_t clear) {
    r->flags = (r->flags & ~clear) | set;
}

}  // namespace

// ---------------------------------------------------------------- parameter set-up

void ZT_AudioMan::makeParameterPresetOnly(const char* module, const char* parameter) {
    if (ZT_parameter* r = findParameter(module, parameter)) {
        // The hidden flag is left alone here: a parameter hidden earlier stays hidden, a visible
        // one stays visible.
        change(r, kNoMidiLearn | kInternal, kAutomatable | kModulatable);
    } else {
        ZT_STD::printv("ALERT! ZT_AudioMan::makeParameterPresetOnly couldn't find %s %s", module,
                       parameter);
    }
}

void ZT_AudioMan::hideParameter(const char* module, const char* parameter) {
    if (ZT_parameter* r = findParameter(module, parameter)) {
        change(r, kHidden | kNoMidiLearn, kAutomatable | kModulatable);
    } else {
        ZT_STD::printv("ALERT! ZT_AudioMan::hideParameter couldn't hide %s %s", module, parameter);
    }
}

void ZT_AudioMan::hideParameterFromMIDILearn(const char* module, const char* parameter) {
    if (ZT_parameter* r = findParameter(module, parameter)) {
        // Clears only the modulation flag. Unlike hideParameter, it leaves the parameter visible
        // if it was, and host automation as it stands.
        change(r, kNoMidiLearn, kModulatable);
    } else {
        ZT_STD::printv("ALERT! ZT_AudioMan::hideParameterFromMIDILearn couldn't hide %s %s", module,
                       parameter);
    }
}

// With keepMidi the modulation flag is left as it is, not switched on: a record that lacked it
// before still lacks it afterwards. The MIDI-learn flag is not touched in either case.
void ZT_AudioMan::makeParameterInternal(const char* module, const char* parameter, bool keepMidi) {
    if (ZT_parameter* r = findParameter(module, parameter)) {
        change(r, kHidden | kInternal, kAutomatable | (keepMidi ? 0u : kModulatable));
    } else {
        ZT_STD::printv("ALERT! ZT_AudioMan::makeParameterInternal couldn't find %s %s", module,
                       parameter);
    }
}

void ZT_AudioMan::hideModuleParameters(const char* module) {
    const int32_t index = getModuleIndex(module);
    // An unknown module name ends here without a log line, unlike the operations on single
    // parameters.
    if (index < 0 || !m_paraMan) return;
    // Ids are taken as running from 0 without gaps: each id below the count must have a record,
    // since the result is used without a null check.
    for (int32_t id = 0; id < m_paraMan->getParameterCount(); ++id) {
        ZT_parameter* r = m_paraMan->getRecord(id);
        if (r->moduleIndex == index) change(r, kHidden, kAutomatable | kModulatable);
    }
}

// Answers the changed record so that the caller can go on working with it, or null when the
// parameter does not exist; callers that use the result must check it.
ZT_parameter* ZT_AudioMan::setParameterRevision(const char* module, const char* parameter,
                                                uint32_t revision) {
    ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("Couldn't find parameter %s on module %s.", parameter, module);
        return nullptr;
    }
    r->revision = revision;
    return r;
}

// Stores the three values as given. The default is not compared with the bounds, and the
// parameter's current value is not adjusted to the new range.
void ZT_AudioMan::setParameterRange(const char* module, const char* parameter, float minimum,
                                    float maximum, float defaultValue) {
    ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("ZT_AudioMan::setParameterRange couldn't find %s %s", module, parameter);
        return;
    }
    r->minValue = minimum;
    r->maxValue = maximum;
    r->defaultValue = defaultValue;
}

// Always overwrites the revision along with setting the flag, so a caller that wants to keep the
// present revision has to pass it again. For example, a record at revision 3 called with 0 ends at
// 0 and logs the lost 3; called with 5 it ends at 5 and logs nothing.
void ZT_AudioMan::makeAutomatable(const char* module, const char* parameter, uint32_t revision) {
    ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("ZT_AudioMan::makeAutomatable Couldn't find param object %s %s", module,
                       parameter);
        return;
    }
    r->flags |= kAutomatable;
    // Read before the overwrite, because the log below has to tell a lost revision from one that
    // was 0 already.
    const uint32_t old = r->revision;
    r->revision = revision;
    if (revision != 0) return;
    if (old != 0) {
        ZT_STD::printv(
            "DANGER: makeAutomatable implicitly sets the revision of parameter %s of module %s to "
            "0 but it was %d before!!!. See FRAME-2049 for details.",
            parameter, module, int32_t(old));
    } else {
        ZT_STD::printv(
            "WARNING: makeAutomatable implicitly sets the revision of parameter %s of module %s "
            "to 0 but it was 0 anyways. See FRAME-2049 for details.",
            parameter, module);
    }
}

void ZT_AudioMan::setDefaultModulation(const char* module, const char* parameter,
                                       const char* source) {
    ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("ZT_AudioMan::setDefaultModulation Couldn't find param object %s %s", module,
                       parameter);
        return;
    }
    // The value of such a parameter is the index of a modulation source, so the default is that
    // index stored as a float.
    r->defaultValue = float(getModSourceIndex(source));
}

// The change is relative, so repeated calls add up: a maximum of 10 raised twice by 2 ends at 14.
// Minimum and default stay as they are.
void ZT_AudioMan::increaseMaxValue(const char* module, const char* parameter, float amount) {
    ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("ZT_AudioMan::increaseMaxValue Couldn't find param object %s %s", module,
                       parameter);
        return;
    }
    r->maxValue += amount;
}

void ZT_AudioMan::setParameterDefault(ZT_AudioObject* module, const char* parameter, float value) {
    // A null module is skipped without a log line; otherwise its short name is the key for the
    // lookup by name.
    if (module) setParameterDefault(module->getShortName(), parameter, value);
}

void ZT_AudioMan::setParameterDefault(const char* module, const char* parameter, float value) {
    ZT_parameter* r = findParameter(module, parameter);
    if (!r) {
        ZT_STD::printv("ZT_AudioMan::setParameterDefault Couldn't find param object %s %s", module,
                       parameter);
        return;
    }
    r->defaultValue = value;
}

void ZT_AudioMan::setParameterDefault(const char* module, const char* parameter, int32_t value) {
    // The cast selects the float overload. Without it the call would resolve to this same function
    // and recurse without end.
    setParameterDefault(module, parameter, float(value));
}

// ---------------------------------------------------------------- page and learn

void ZT_AudioMan::setPage(int32_t page) {
    if (page == m_page) return;
    // Stored before the callbacks run, so a callback that sets the same page again returns at the
    // check above instead of looping.
    m_page = page;
    const ZT_parameter* r = findParameter("PCore", "PAGE");
    // Without a PAGE parameter the new page is still kept, but neither the parameter nor the host
    // callback hears of it.
    if (!r) return;
    setParameterValue(r->ParamID, false, float(page));
    // The editor follows pages before engage too: no engage check here.
    if (m_hostCallback) {
        m_hostCallback(kHostParameterChanged, r->ParamID, m_hostCallbackUser);
        m_hostCallback(kHostPageChanged, page, m_hostCallbackUser);
    }
}

// Starts a new list with one target. A negative id only empties the list, which leaves nothing to
// learn.
void ZT_AudioMan::startMidiLearn(int32_t parameterId) {
    m_learnCount = 0;
    if (parameterId >= 0) m_learnTargets[m_learnCount++] = parameterId;
}

void ZT_AudioMan::addMidiLearn(int32_t parameterId) {
    // Once the list is full, further targets are dropped silently. An id that is already in the
    // list is added a second time.
    if (parameterId >= 0 && m_learnCount < kMaxLearnTargets) {
        m_learnTargets[m_learnCount++] = parameterId;
    }
}

// ---------------------------------------------------------------- messages

void ZT_AudioMan::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_Message_HostGone:
            ZT_Object::receiveMessage(sender, id, argument, data);
            break;
        case ZT_Message_InterCom:
            // The text is read from the sender, not from the data argument, so a null sender or
            // one of another type is ignored.
            if (auto* interCom = dynamic_cast<ZT_InterComObject*>(sender)) {
                receiveText(interCom->getCurrentSubject(), interCom->getCurrentBody());
            }
            break;
        case ZT_Message_CountReply:
            ++m_audioObjectCount;
            break;
        case ZT_Message_Diagnostics:
            onMessageHook(data);
            break;
        case ZT_Message_HookWithoutData:
            onMessageHook(nullptr);
            break;
        case ZT_Message_MainLoopNotice:
            mainLoopNotice(argument, data);
            break;
        case ZT_Message_FirstVoiceOn:
            // A swing that follows the keys starts its grid at the first note.
            if (m_renderInfo && m_renderInfo->swingTrigger != 0) {
                // The current position becomes the origin of the swing grid: a first note at
                // quarter 7.5 makes 7.5 the reference, with the position counted from 0 again.
                m_renderInfo->swingReference = m_renderInfo->currentQuarter;
                m_renderInfo->swingPosition = 0.0;
            }
            break;
        case ZT_Message_MidiAssignChanged:
            if (m_hostCallback) m_hostCallback(kHostMidiAssignmentsChanged, 0, m_hostCallbackUser);
            break;
        case ZT_Message_PluginInitState:
            // The data must be a zero-terminated text; receiveText below sends its body this way.
            onPluginInitState(static_cast<const char*>(data));
            break;
        default:
            ZT_Object::receiveMessage(sender, id, argument, data);
            break;
    }
}

void ZT_AudioMan::receiveText(const char* subject, const char* body) {
    if (!subject) return;
    // The string functions below need a real pointer, so a missing body counts as an empty one.
    if (!body) body = "";
    if (std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0) {
        // Only the first colon separates, so a value may contain colons itself: "Name:a:b" sets
        // the preference "Name" to "a:b".
        const char* colon = std::strchr(body, ':');
        if (!colon) {
            ZT_STD::printv(
                "error: ZT_PreferencesAudio::decodeIntercomMessage no delimiter ':' found");
            return;
        }
        const std::string name(body, size_t(colon - body));
        setPreference(name.c_str(), colon + 1);
    } else if (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0) {
        const char* value = findPreferenceValue(body);
        if (!value) {
            ZT_STD::printv(
                "ZT_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find "
                "matching preference for message: %s",
                body);
            return;
        }
        // The reply has the same name:value form that COM_SET_AUDIO_PREF takes.
        messageToInterCom("ViewMan", "COM_AUDIO_PREF_STATE_REPORT",
                          (std::string(body) + ":" + value).c_str());
    } else if (std::strcmp(subject, "PRESET_CHANGED_VIA_GUI") == 0) {
        sendMessage(ZT_TYPE_AudioObject, ZT_Message_PresetChangedViaGui, 0, nullptr);
    } else if (std::strcmp(subject, "SET_PLUGIN_INIT_STATE") == 0) {
        // The manager handles the state itself first, then passes it on to the audio objects. The
        // cast is needed only because message data is a plain void pointer; receivers must treat
        // the text as read-only.
        receiveMessage(this, ZT_Message_PluginInitState, 0, const_cast<char*>(body));
        sendMessage(ZT_TYPE_AudioObject, ZT_Message_PluginInitState, 0, const_cast<char*>(body));
    } else if (std::strcmp(subject, "COM_VIEW_INITIALIZED") == 0) {
        // Both lookups may create their folder, and both run before the test below, so a failure
        // of the first does not keep the second folder from being created.
        const bool data =
            SFindDirectoryForProduct(ZT_FolderType::ProductData, ZT_FolderDomain::User,
                                     &m_processDescription, ZT_FolderCreateMode::CreateIfMissing)
                .has_value();
        const bool maker =
            SFindDirectoryForProduct(ZT_FolderType::MakerData, ZT_FolderDomain::User,
                                     &m_processDescription, ZT_FolderCreateMode::CreateIfMissing)
                .has_value();
        if (!data || !maker) {
            messageToInterCom("ViewMan", "COM_WARNING_DIALOG",
                              "Plugin data could not be found. Did the Installation go wrong?");
        }
    }
}
