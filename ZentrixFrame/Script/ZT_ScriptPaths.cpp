// ParamKeyWords' operations on a path text, without an accessor: read and
// write a property or a parameter value, call a module's method, and the
// read position of the patch text being read.
//
// The paths name a module by its name (as the accessors do), then a
// parameter by its name or as "Parameter<id>", then optionally a property.
// Writes enter the parameter manager's change queue like host automation,
// so a path can do nothing to a parameter that a host could not; the inner
// values of complex parameters and methods are the module's own business
// (ZT_AudioObject's script hooks).
//
// Messages go to the log.
//
// Thread contract: the thread that reads the patch text (main thread).
#include <cmath>
#include <cstring>

#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace {

constexpr float kPathSampleRate = 44100.0f;

bool isNumeric(const ZT_parameter& r) {
    return r.type == k_integer || r.type == k_float || r.type == k_xyAxis || r.type == k_target;
}

// "Parameter" followed by decimal digits only: the id, else -1.
int32_t parameterNumber(const char* segment) {
    constexpr size_t kWord = 9;  // "Parameter"
    if (std::strncmp(segment, "Parameter", kWord) != 0 || segment[kWord] == 0) return -1;
    int64_t n = 0;
    for (const char* c = segment + kWord; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        n = n * 10 + (*c - '0');
        if (n > INT32_MAX) return -1;
    }
    return int32_t(n);
}

// Truncated toward zero, saturating; NaN gives 0.
float truncated(float value) {
    if (!(value == value)) return 0.0f;
    return std::trunc(value);
}

}  // namespace

int32_t ParamKeyWords::getReadPosition() const {
    return m_manager.getLastFoundParameter();
}

void ParamKeyWords::setReadPosition(int32_t position) {
    // The reader steps on from the position; one beyond the table would
    // overflow nothing but find nothing either.
    const int32_t count = m_manager.getParameterCount();
    m_manager.setLastFoundParameter(position < 0 ? 0 : position > count ? count : position);
}

ZT_parameter* ParamKeyWords::pathParameter(int32_t module, const char* segment, bool& refused) {
    refused = false;
    const int32_t number = parameterNumber(segment);
    if (number == 0) {
        refused = true;
        return nullptr;
    }
    if (number > 0) return m_manager.getRecord(number);
    const int32_t id = m_manager.findParameterByName(module, segment);
    if (id < 0) {
        ZT_STD::printv("Couldn't find ParameterID\n");
        return nullptr;
    }
    return m_manager.getRecord(id);
}

bool ParamKeyWords::readProperty(const char* path, float& value) {
    const ZT_ScriptPath p = ZT_ScriptPath::split(path);
    ZT_AudioMan* audioMan = m_manager.getAudioMan();
    const int32_t moduleIndex = p.count >= 2 ? m_manager.findModuleByName(p.segments[0]) : -1;
    ZT_AudioObject* module =
        moduleIndex >= 0 && audioMan ? audioMan->getModule(moduleIndex) : nullptr;
    if (module) {
        const char* second = p.segments[1];
        if (p.count == 2 && std::strcmp(second, "id") == 0) {
            value = float(moduleIndex);
            return true;
        }
        if (p.count == 2 && std::strcmp(second, "NumParameters") == 0) {
            value = float(module->getParamCount());
            return true;
        }
        bool refused = false;
        const ZT_parameter* r = pathParameter(moduleIndex, second, refused);
        if (refused) return false;
        // "Parameter<id>" may name a parameter of another module: its
        // complex values are its own module's.
        ZT_AudioObject* owner = r ? audioMan->getModule(r->moduleIndex) : nullptr;
        if (r && p.count == 2) {
            if (r->isComplex()) {
                return owner && owner->getComplexByPath(int32_t(r->indexInModule), p.segments,
                                                        p.count, value);
            }
            value = isNumeric(*r) ? m_manager.getValue(r->ParamID, false) : 0.0f;
            return true;
        }
        if (r && p.count >= 3) {
            const char* third = p.segments[2];
            if (std::strcmp(third, "id") == 0) {
                value = float(r->ParamID);
                return true;
            }
            if (std::strcmp(third, "type") == 0) {
                value = float(r->type);
                return true;
            }
            if (std::strcmp(third, "min") == 0) {
                value = r->minValue;
                return true;
            }
            if (std::strcmp(third, "max") == 0) {
                value = r->maxValue;
                return true;
            }
            if (std::strcmp(third, "isModSource") == 0) {
                value = (r->flags & 0x100010u) == 0x10u ? 1.0f : 0.0f;
                return true;
            }
            if (r->isComplex() && owner &&
                owner->getComplexByPath(int32_t(r->indexInModule), p.segments, p.count, value)) {
                return true;
            }
        }
    } else if (std::strcmp(p.segments[0], "Modulator") == 0 && p.count >= 2) {
        if (std::strcmp(p.segments[1], "count") == 0) {
            value = float(m_manager.getSourceCount());
            return true;
        }
        const ZT_ModSourceInfo* sources = m_manager.getSourceList();
        if (p.count == 2 && sources) {
            for (int32_t k = 0; k < m_manager.getSourceCount(); ++k) {
                if (std::strncmp(sources[k].name, p.segments[1], sizeof sources[k].name) == 0) {
                    value = float(k);
                    return true;
                }
            }
        }
        ZT_STD::printv("ERROR: No Modulator with that name: %s\n", p.segments[1]);
        return false;
    }
    // Nothing matched: the value a caller may fall back on, and the honest
    // answer that nothing was read.
    value = 1.0f;
    return false;
}

bool ParamKeyWords::writeProperty(const char* path, float value) {
    const ZT_ScriptPath p = ZT_ScriptPath::split(path);
    ZT_AudioMan* audioMan = m_manager.getAudioMan();
    const int32_t moduleIndex = p.count >= 2 ? m_manager.findModuleByName(p.segments[0]) : -1;
    ZT_AudioObject* module =
        moduleIndex >= 0 && audioMan ? audioMan->getModule(moduleIndex) : nullptr;
    bool refused = false;
    ZT_parameter* r = module ? pathParameter(moduleIndex, p.segments[1], refused) : nullptr;
    if (refused) return false;
    if (!r) {
        ZT_STD::printv("ERROR: Can't find writable Parameter %s in Module %s\n", p.segments[1],
                       p.segments[0]);
        return false;
    }
    if (p.count == 2) {
        if (!isNumeric(*r)) {
            ZT_STD::printv("ERROR: Can't write numerical value to  %s.%s\n", p.segments[0],
                           p.segments[1]);
            return false;
        }
        if (r->type == k_integer) value = truncated(value);
        m_manager.queueParameterChange(r->ParamID, true, value, kPathSampleRate);
        r->flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
        return true;
    }
    if (r->isComplex()) {
        ZT_AudioObject* owner = audioMan->getModule(r->moduleIndex);
        if (!owner ||
            !owner->setComplexByPath(int32_t(r->indexInModule), p.segments, p.count, value)) {
            return false;
        }
        r->flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
        return true;
    }
    ZT_STD::printv("ERROR: Can't write to %s.%s.%s\n", p.segments[0], p.segments[1], p.segments[2]);
    return false;
}

int32_t ParamKeyWords::callMethod(const char* path, const ZT_ScriptWord* arguments) {
    const ZT_ScriptPath p = ZT_ScriptPath::split(path);
    if (p.count < 3) return 0;
    ZT_AudioMan* audioMan = m_manager.getAudioMan();
    const int32_t moduleIndex = m_manager.findModuleByName(p.segments[0]);
    ZT_AudioObject* module =
        moduleIndex >= 0 && audioMan ? audioMan->getModule(moduleIndex) : nullptr;
    if (!module) return 0;
    const int32_t id = m_manager.findParameterByName(moduleIndex, p.segments[1]);
    ZT_parameter* r = m_manager.getRecord(id);
    if (!r || !r->isComplex()) {
        ZT_STD::printv("ERROR: Can't find method for %s in Module %s\n", p.segments[1],
                       p.segments[0]);
        return 0;
    }
    const ZT_ScriptWord none[3] = {};
    if (module->callScriptMethod(int32_t(r->indexInModule), p.segments, p.count,
                                 arguments ? arguments : none)) {
        r->flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
        return 1;
    }
    ZT_STD::printv("ERROR: No method for %s.%s.%s\n", p.segments[0], p.segments[1], p.segments[2]);
    ZT_STD::printv("ERROR: No method for %s.%s\n", p.segments[0], p.segments[1]);
    return 0;
}
