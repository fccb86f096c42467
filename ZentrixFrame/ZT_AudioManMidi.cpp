// MIDI controllers: every control change a front end receives. It becomes
// engine events (Control A and B, modulation wheel, sustain, all notes off,
// any controller), selects the MIDI bank, completes a MIDI learn the editor
// armed, pairs two learned controllers 32 apart into one 14-bit controller,
// and moves every parameter the product's MIDI assign map binds to it.
//
// This runs on the thread that delivers MIDI, normally the host's audio
// thread: it allocates nothing, never waits for the map's mutex (a change of
// the map that finds it taken is tried again with the next message) and
// never touches a file. A learn only marks the preferences for saving; the
// audio manager's timer writes the MIDI-assign file and tells the editor.
#include <cmath>
#include <cstring>
#include <mutex>

#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_MidiAssignMath.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

// The 14-bit pairing window after a learn (seconds): the low part of a
// 14-bit controller follows its high part within one message time.
constexpr double kPairingWindow = 0.01;

bool sameAssignment(const ZT_MidiAssignment& a, const ZT_MidiAssignment& b) {
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.textFlag == b.textFlag &&
           a.pageOnly == b.pageOnly;
}

// The value id a modulation-source selector takes for `result` in 0..hi:
// the entries of the product's "ModulationMenu" that are values (id 0 or
// more) and allowed by the parameter's source mask, spread over the range.
float selectorValue(const ZT_parameter& r, float result, const char* product) {
    const ZT_NamedValueList* menu = findNamedValueList("ModulationMenu", product);
    if (!menu || r.maxValue <= 0.0f) return result;
    auto counts = [&r](int32_t id) {
        if (id < 0) return false;
        if (!r.allowedSourcesSet) return true;
        return id < 128 && (r.allowedSources[id / 32] >> (id % 32) & 1u) != 0;
    };
    int32_t n = 0;
    for (int32_t i = 0; i < menu->getCount(); ++i) n += counts(menu->entry(i).id) ? 1 : 0;
    if (n == 0) return result;
    const int32_t position = int32_t(std::floor(result * float(n - 1) / r.maxValue + 0.5f));
    for (int32_t i = 0, k = 0; i < menu->getCount(); ++i) {
        if (!counts(menu->entry(i).id)) continue;
        if (k++ == position) return float(menu->entry(i).id);
    }
    return result;
}

// Whether an assignment reads this controller as a relative encoder
// ("Encoder127", "Encoder64"): its messages are steps, each of which
// counts, not values that a later one replaces. Sustain, all notes off and
// bank select never reach the assignments.
bool movesAsEncoder(const MidiAssignMap& map, int32_t channel, int32_t controller) {
    if (controller == 0 || controller == 64 || controller == 123) return false;
    const int32_t count = map.getNumberOfMIDIassigns();
    for (int32_t i = 0; i < count; ++i) {
        const ZT_MidiAssignment& a = map.at(i);
        if (a.controller != controller || (a.channel != 0 && a.channel != channel + 1)) continue;
        if (a.mode != MidiAssignMap::kModeNone &&
            (a.type == MidiAssignMap::kEncoder127 || a.type == MidiAssignMap::kEncoder64))
            return true;
    }
    return false;
}

}  // namespace

// 1-3. Control A and B, the fixed controllers and the controller event;
// true when the controller ends there (sustain, all notes off, bank select).
bool ZT_AudioMan::dispatchMidiControllerEvents(int32_t channel, int32_t controller, int32_t value,
                                               int32_t timestamp, bool relative) {
    const float normalized = float(value) / 127.0f;
    auto queue = [&](int32_t type, float field1, float field2) {
        queueMidiEvent(type, channel, timestamp, field1, field2, relative);
    };

    // 1. The assignable controllers; processing goes on after them.
    const int32_t controlA = m_paraMan ? m_paraMan->getCoreStorage().controllerA : 2;
    const int32_t controlB = m_paraMan ? m_paraMan->getCoreStorage().controllerB : 11;
    if (controlA != 0 && controlA == controller) {
        queue(ZT_MidiEvent_ControlA, float(controller), normalized);
    }
    if (controlB != 0 && controlB == controller) {
        queue(ZT_MidiEvent_ControlB, float(controller), normalized);
    }

    // 2, 3. The fixed controllers, then the controller event.
    switch (controller) {
        case 64:
            queue(ZT_MidiEvent_Sustain, 64.0f, float(value));
            return true;
        case 123:
            queue(ZT_MidiEvent_AllNotesOff, 123.0f, float(value));
            return true;
        case 0:
            m_currentMidiBank.store(value, std::memory_order_relaxed);
            ZT_STD::printv("MidiBankSelect %d", value);
            return true;
        case 1:
            queue(ZT_MidiEvent_ModWheel, 1.0f, normalized);
            break;
        default:
            break;
    }
    queue(ZT_MidiEvent_Controller, float(controller), normalized);
    return false;
}

// 4. Learning.
void ZT_AudioMan::learnMidiController(MidiAssignMap* map, int32_t channel, int32_t controller,
                                      double now) {
    if (m_learnCount <= 0) return;
    // The map is made on the main thread (engage); without one nothing
    // can be learned and the requests are dropped.
    std::unique_lock<std::mutex> lock;
    if (map) lock = std::unique_lock<std::mutex>(map->mutex(), std::try_to_lock);
    if (!map || lock.owns_lock()) {
        const ZT_parameter* learnMode = findParameter("PCore", "MidiL");
        const ZT_parameter* learnType = findParameter("PCore", "MidiT");
        for (int32_t k = 0; k < m_learnCount && k < kMaxLearnTargets; ++k) {
            const int32_t parameter = m_learnTargets[k];
            if (parameter < 0) continue;
            m_learnTargets[k] = -1;
            ZT_STD::printv("Midi Learning %d", parameter);
            // Whatever the outcome, the preferences are saved.
            if (map) m_preferencesSavePending.store(true, std::memory_order_release);
            if (!map || !learnMode) continue;
            const int32_t mode = int32_t(getParameterValue(learnMode->ParamID, false));
            ZT_STD::printv("mode %d", mode);
            if (mode == 0 || !learnType) continue;
            const int32_t type = int32_t(getParameterValue(learnType->ParamID, false));
            const int32_t page = map->getNumberOfPages() > 0 && m_page >= 0 ? m_page : 0;
            ZT_STD::printv("ch %d, cc %d, page %d, mode %d, type %d, parameter %d", channel,
                           controller, page, mode, type, parameter);
            ZT_MidiAssignment a{};
            a.channel = uint8_t(channel + 1);
            a.controller = uint8_t(controller);
            a.parameter = parameter;
            a.mode = uint8_t(mode);
            a.page = uint8_t(page);
            a.type = uint8_t(type);
            a.pageOnly = page > 0 ? 1 : 0;
            bool used = false;
            for (int32_t i = 0; i < map->getNumberOfMIDIassigns() && !used; ++i) {
                used = sameAssignment(map->at(i), a);
            }
            if (used) {
                ZT_STD::printv("MIDI assign not added because controller is already used");
            } else if (map->append(a)) {
                m_lastMidiLearn = {a.channel,  a.controller, a.mode,      a.page, a.type,
                                   a.textFlag, a.pageOnly,   a.parameter, now};
                ZT_STD::printv("updated timestamp for last MIDI learn");
            }
        }
        m_learnCount = 0;
    }
}

// 5. 14-bit pairing: the partner 32 above or below the last learned
// controller, on its channel, within the window.
void ZT_AudioMan::pairMidiController14Bit(MidiAssignMap& map, int32_t channel, int32_t controller,
                                          double now) {
    LastMidiLearn& last = m_lastMidiLearn;
    if (last.time >= 0.0 &&
        (controller == last.controller + 32 || controller == last.controller - 32) &&
        channel + 1 == last.channel) {
        ZT_STD::printv("checking for 14 bit midi cc!");
        if (now - last.time > kPairingWindow) {
            ZT_STD::printv("stop waiting for 14 bit cc. time passed since last learn %fs",
                           now - last.time);
            last.time = -1.0;
        } else if (std::unique_lock<std::mutex> lock(map.mutex(), std::try_to_lock);
                   lock.owns_lock()) {
            ZT_STD::printv("14 bit midi cc detected!");
            for (int32_t i = 0; i < map.getNumberOfMIDIassigns(); ++i) {
                ZT_MidiAssignment& a = map.at(i);
                if (a.channel == last.channel && a.controller == last.controller &&
                    a.mode == last.mode && a.parameter == last.parameter && a.page == last.page &&
                    a.type == last.type && a.textFlag == last.textFlag &&
                    a.pageOnly == last.pageOnly) {
                    a.type = MidiAssignMap::kContinuous14bit;
                }
            }
            last.time = -1.0;
            m_preferencesSavePending.store(true, std::memory_order_release);
        }
    }
}

// 6. Every assignment this controller moves, in table order.
void ZT_AudioMan::applyMidiAssignments(MidiAssignMap& map, int32_t channel, int32_t controller,
                                       int32_t value) {
    const int32_t count = map.getNumberOfMIDIassigns();
    for (int32_t i = 0; i < count; ++i) {
        ZT_MidiAssignment& a = map.at(i);
        const bool lowPart = a.type == MidiAssignMap::kContinuous14bit && controller >= 32 &&
                             controller < 64 && a.controller == controller - 32;
        if (a.controller != controller && !lowPart) continue;
        if (a.channel != 0 && a.channel != channel + 1) continue;
        if (a.page != 0) {
            if (a.pageOnly) {
                ZT_STD::printv("if page %d selected - it is %d", a.page, m_page);
                if (m_page != a.page) continue;
            } else {
                setPage(a.page);
            }
        }
        int32_t target = a.parameter;
        int32_t mode = lowPart ? int32_t(MidiAssignMap::kModeFine) : a.mode;
        if (a.mode == MidiAssignMap::kModeSelected || a.mode == MidiAssignMap::kModeFineSelected) {
            target = m_lastTouchedParameter;
            if (target <= 0) continue;
        } else {
            m_lastTouchedParameter = a.parameter;
        }
        const ZT_parameter* r =
            target >= 0 && target < getNumParameters(false) ? getParamInfo(target, false) : nullptr;
        if (!r) continue;
        if (!lowPart && a.mode == MidiAssignMap::kModeSelected) mode = MidiAssignMap::kModeInteger;
        if (!lowPart && a.mode == MidiAssignMap::kModeFineSelected) {
            mode = r->type == k_integer ? int32_t(MidiAssignMap::kModeInteger)
                                        : int32_t(MidiAssignMap::kModeFine);
        }
        if (mode == MidiAssignMap::kModeNone) continue;
        const float current = getParameterValue(target, false);
        float result = ZT_MidiAssignMath::apply(a.type, mode, value, current, r->minValue,
                                                r->maxValue, a.accumulator);
        if (r->flags & ZT_ParamFlag_ModSource) {
            result = selectorValue(*r, result, m_processDescription.sub);
        }
        if (result == current) continue;
        setParameterValue(target, false, result);
        if (m_hostCallback) {
            callHostCallback(kHostParameterChanged, target);
        } else {
            ZT_STD::printv("No Host-Callback!");
        }
    }
}

void ZT_AudioMan::handleMidiController(int32_t channel, int32_t controller, int32_t value,
                                       int32_t timestamp) {
    ZT_PreferencesAudio* preferences = getAudioPreferences();
    MidiAssignMap* map = preferences ? preferences->getAssignMap(false) : nullptr;
    const bool relative = map && movesAsEncoder(*map, channel, controller);
    if (dispatchMidiControllerEvents(channel, controller, value, timestamp, relative)) return;

    const double now =
        m_renderInfo && m_renderInfo->sampleRateD > 0.0
            ? double(m_renderInfo->unitCounter) * ZT_UNIT_FRAMES / m_renderInfo->sampleRateD
            : 0.0;

    learnMidiController(map, channel, controller, now);
    if (!map) return;
    pairMidiController14Bit(*map, channel, controller, now);
    applyMidiAssignments(*map, channel, controller, value);
}
