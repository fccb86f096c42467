// The audio manager's value texts, preset names and state texts: the
// operations through which front ends save and restore the instance (the
// patch text of the parameter manager) and show preset names.
//
// No lock separates a state load from render: setStateInfo mutes the output
// for the load (beginStateChange) and lets render reset the engine once and
// fade back in afterwards (endStateChange); overlaps are only logged.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ModSourceNames.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// Preset names pass through a buffer of this size.
constexpr size_t kNameBuffer = 256;

// The name may fill its whole array with no terminator. Taking the array by reference keeps its
// full size in sizeof, so strnlen stops at the end of the array.
std::string valueName(const ZT_ValueName& name) {
    return std::string(name, strnlen(name, sizeof name));
}

}  // namespace

// ---------------------------------------------------------------- value texts

std::string ZT_AudioMan::getParameterText(int32_t index, bool published) {
    const ZT_parameter* r = m_paraMan ? getParamInfo(index, published) : nullptr;
    if (!r) return "n/a";
    const ZT_ValueName* names = nullptr;
    const int32_t count = getParameterValueStrings(index, names, published);
    // The name table starts at minValue: with a minimum of 2, a value of 4.7 gives trunc(2.7) = 2,
    // the third name. Because truncation goes toward zero, a value up to almost 1 below the
    // minimum still gives the first name.
    const float k = std::trunc(getParameterValue(index, published) - r->minValue);
    if (!names || k < 0.0f || k >= float(count)) return "n/a";
    return valueName(names[int32_t(k)]);
}

// The reverse of getParameterText: it answers a parameter value, not a table position. With a
// minimum of 2, the third name gives 4. Failure also answers 0, which can be a real value, so only
// the log tells the two apart.
int32_t ZT_AudioMan::getValueForValueString(int32_t index, const char* text, bool published) {
    if (!m_paraMan) return 0;
    const ZT_parameter* r = getParamInfo(index, published);
    const ZT_ValueName* names = nullptr;
    const int32_t count = r ? getParameterValueStrings(index, names, published) : 0;
    if (!names || count <= 0) {
        ZT_STD::printv("ALERT: ZT_AudioMan::getValueForValueString Param %d has no value strings",
                       index);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The match is exact and case sensitive, and the first of several equal names wins. A null
        // text matches nothing and ends in the alert below.
        if (text && valueName(names[i]) == text) return int32_t(std::trunc(r->minValue)) + i;
    }
    ZT_STD::printv("ALERT: ZT_AudioMan::getValueForValueString Param %d has no value %s", index,
                   text ? text : "");
    return 0;
}

// ---------------------------------------------------------------- preset names

void ZT_AudioMan::getPresetName(char* out, int32_t size) {
    const ZT_parameter* r = findParameter("PCore", "PFile");
    if (!r || !out || size <= 0) return;
    const char* value = static_cast<const char*>(getParameterValueComplex(r->ParamID));
    // The stored text is read up to the parameter's maxValue, capped at 255 characters, so a value
    // without a terminator cannot lead the read further.
    std::string name =
        value ? std::string(value,
                            strnlen(value, std::min<size_t>(size_t(r->maxValue), kNameBuffer - 1)))
              : std::string();
    ZT_STD::stripExtension(name, ZT_STD::kPresetExtensions);
    // One byte stays reserved for the terminator, since the final memcpy copies size() + 1 bytes.
    if (name.size() > size_t(size - 1)) name.resize(size_t(size - 1));
    // Texts that start with ".." and one or two character texts that start with "." do not count
    // as names. "..x" and ".a" become "initialize", while ".ab" stays. The fallback is cut to the
    // buffer as well: a size of 5 gives "init".
    if (name.empty() || name.rfind("..", 0) == 0 || (name[0] == '.' && name.size() < 3)) {
        name = "initialize";
        if (name.size() > size_t(size - 1)) name.resize(size_t(size - 1));
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
}

void ZT_AudioMan::setPresetName(const char* name) {
    const ZT_parameter* r = findParameter("PCore", "PFile");
    if (!r || !name) return;
    // The cut to 255 characters leaves at least one zero byte in the cleared buffer below, so the
    // stored text is terminated.
    std::string text(name, strnlen(name, kNameBuffer - 1));
    ZT_STD::stripExtension(text, ZT_STD::kPresetExtensions);
    char buffer[kNameBuffer] = {};
    std::memcpy(buffer, text.data(), text.size());
    setParameterValueComplex(r->ParamID, buffer, int32_t(r->maxValue));
}

// Answers the parameter's own text, uncut, and also fills out with a copy that may be cut to size.
// Without the parameter the answer is null and out is left untouched.
const char* ZT_AudioMan::getPresetFolder(char* out, int32_t size) {
    const ZT_parameter* r = findParameter("PCore", "PFold");
    if (!r) return nullptr;
    const char* value = static_cast<const char*>(getParameterValueComplex(r->ParamID));
    if (out && size > 0) {
        const size_t n =
            value ? strnlen(value, std::min<size_t>(size_t(r->maxValue), size_t(size - 1))) : 0;
        // A null value has n = 0; the empty string only gives memcpy a valid source pointer.
        std::memcpy(out, value ? value : "", n);
        out[n] = 0;
    }
    return value;
}

// ---------------------------------------------------------------- state texts

const char* ZT_AudioMan::getStateInfo(int32_t* length, int32_t mode, const char* extra) {
    // Cleared first, so that a caller sees length 0 when there is no parameter manager to write
    // the text.
    if (length) *length = 0;
    if (m_renderInProgress.load(std::memory_order_relaxed)) {
        ZT_STD::printv("ALERT getStateInfo INTERRUPTS RENDER");
    }
    if (!m_parameters) return nullptr;
    // The text lies in the writer's buffer, which a later write uses again. A caller that needs it
    // longer must copy it, as prepareStateInfo does.
    return m_parameters->writeState(length, mode == 1, extra);
}

// First half of a two step read: this call stores a copy of the state and answers its length, then
// fetchStateInfo hands the copy out. The phase is 1 between the two; a call out of turn is logged
// but still carried out.
int32_t ZT_AudioMan::prepareStateInfo(const char* extra) {
    if (m_stateInfoCachePhase != 0) ZT_STD::printv("stateInfoCachePhase not 0 during prepare");
    ZT_TRACKED_FREE_IF_ANY(m_stateCache);
    m_stateCache = nullptr;
    m_stateCacheLength = 0;
    int32_t length = 0;
    const char* text = getStateInfo(&length, 1, extra);
    if (length < 0 || !text) length = 0;
    // One byte more than the text, so even an empty state gets a terminated cache. fetchStateInfo
    // reports such a cache as empty.
    m_stateCache = static_cast<char*>(ZT_TRACKED_ALLOC(size_t(length) + 1));
    if (length > 0) std::memcpy(m_stateCache, text, size_t(length));
    m_stateCache[length] = 0;
    m_stateCacheLength = length;
    m_stateInfoCachePhase = 1;
    return length;
}

const char* ZT_AudioMan::fetchStateInfo(int32_t* length) {
    if (m_stateInfoCachePhase != 1) ZT_STD::printv("stateInfoCachePhase not 1 during fetch");
    if (m_stateCache && m_stateCacheLength > 0 && m_stateCache[0] != 0) {
        if (length) *length = m_stateCacheLength;
        m_stateInfoCachePhase = 0;
        // The manager keeps ownership: the pointer stays valid until the next prepareStateInfo
        // frees the cache.
        return m_stateCache;
    }
    ZT_STD::printv("stateInfoCache was empty during fetchStateInfo");
    if (length) *length = 0;
    return nullptr;
}

void ZT_AudioMan::setStateInfo(const char* bytes, int32_t length, int32_t mode) {
    // A null pointer with length 0 passes and loads an empty text; null with a positive length is
    // refused before the output is muted.
    if (length < 0 || (!bytes && length > 0)) {
        ZT_STD::printv("ALERT: setStateInfo refuses a state of length %d", length);
        return;
    }
    if (m_stateLoadInProgress.load(std::memory_order_relaxed)) {
        ZT_STD::printv("ALERT: setStateInfo interrupts setStateInfo");
    }
    // The mute has to come before readState changes anything that render may be using.
    beginStateChange();
    if (m_renderInProgress.load(std::memory_order_relaxed)) {
        ZT_STD::printv("ALERT PRESET INTERRUPTS RENDER");
    }
    // The reader always gets a terminated text of its own.
    std::vector<char> copy(size_t(length) + 1, 0);
    if (length > 0) std::memcpy(copy.data(), bytes, size_t(length));
    if (m_parameters) m_parameters->readState(copy.data(), length, mode);
    // Reached even when there is no parameter manager, so each beginStateChange here gets its
    // matching end.
    endStateChange();
}

void ZT_AudioMan::importStateInfo() {
    ZT_STD::printv("Call to deprecated method ZT_AudioMan::importStateInfo()");
}

// Writes the current state and reads it straight back, so the instance goes through a complete
// load with its own values.
void ZT_AudioMan::reloadState() {
    int32_t length = 0;
    const char* text = getStateInfo(&length, 0, nullptr);
    if (!text || length <= 0) return;
    // setStateInfo copies it before the writer's buffer is used again.
    setStateInfo(text, length, 0);
}

// ---------------------------------------------------------------- sources

int32_t ZT_AudioMan::getModSourceIndex(const char* name) {
    const ZT_ModSourceInfo* sources = m_paraMan ? m_paraMan->getSourceList() : nullptr;
    if (!sources) {
        ZT_STD::printv("can't not find modSource %s yet", name ? name : "");
        return 0;
    }
    if (!name) return 0;
    const int32_t count = m_paraMan->getSourceCount();
    auto find = [&](const std::string& wanted) {
        for (int32_t k = 0; k < count; ++k) {
            if (std::string(sources[k].name, strnlen(sources[k].name, sizeof sources[k].name)) ==
                wanted) {
                return k;
            }
        }
        return -1;
    };
    // The name as given has priority; only when it is absent are the engine aliases swapped and
    // the list searched again. Not found answers 0, the same as a match on the first entry.
    int32_t found = find(name);
    if (found >= 0) return found;
    std::string swapped(name, strnlen(name, 31));
    ZT_ModSourceNames::swapEngineAliases(swapped);
    found = find(swapped);
    return found >= 0 ? found : 0;
}
