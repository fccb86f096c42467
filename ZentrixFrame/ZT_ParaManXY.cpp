// The parameter manager's XY axes, their meta targets, the matrix slots
// and the modulation source usage words.
//
// An axis moved to b offsets each of its meta targets by up · b % (b > 0) or
// down · −b % (b ≤ 0); the per-block function adds the offsets to the
// targets' storages only, so the targets' own values stay the base values
// that patches save. The usage words tell the editor (and the source-gated
// modules) which modulation sources some selector uses.
//
// A matrix slot is five parameters ("MMT<s>" target, "MMS<s>" source, "MMD<s>"
// depth, "MMVS<s>" via source, "MMVD<s>" via depth) whose values are the
// words of the slot's route in the render record; a new target asks the
// audio manager to rebuild the circuits' route lists at the next render,
// and the circuits apply the routes to their modules once per slice.
#include <algorithm>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ParaManStorage.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

using namespace ZT_ParamStorage;

namespace {

const char* const kAxisNames[ZT_ParaMan::kMaxAxes][2] = {
    {"X_1", "X1"}, {"Y_1", "Y1"}, {"X_2", "X2"}, {"Y_2", "Y2"},
    {"X_3", "X3"}, {"Y_3", "Y3"}, {"X_4", "X4"}, {"Y_4", "Y4"}};

struct StaticRecords {
    ZT_parameter axes[ZT_ParaMan::kMaxAxes];
    ZT_parameter usage[2];
    StaticRecords() {
        for (int32_t a = 0; a < ZT_ParaMan::kMaxAxes; ++a) {
            axes[a] = ZT_parameter{};
            axes[a].set(kAxisNames[a][0], kAxisNames[a][1], k_xyAxis, "", -100, 100, 0);
            axes[a].addFlags(ZT_ParamFlag_Fine | ZT_ParamFlag_Smoothed | ZT_ParamFlag_Automatable);
        }
        usage[0] = ZT_parameter{};
        usage[0].set("ModU1", "Mod usage1", k_meter, "", 1, 2, 1);
        usage[1] = ZT_parameter{};
        usage[1].set("ModU2", "Mod usage2", k_meter, "", 1, 2, 1);
    }
};

StaticRecords& staticRecords() {
    static StaticRecords records;
    return records;
}

constexpr uint32_t kWordForm = 0x3F800000u;  // 1.0f: the usage words lie in [1, 2)

}  // namespace

ZT_parameter* ZT_ParaMan::xyRecord(int32_t index) {
    const int32_t metaEnd = m_axes + 3 * m_axes * m_targetsPerAxis;
    if (index < m_axes) return &staticRecords().axes[index];
    if (index >= metaEnd) return &staticRecords().usage[index - metaEnd];
    // A meta triple: target, up, down of axis a, slot t.
    const int32_t k = (index - m_axes) / 3;
    const int32_t member = (index - m_axes) % 3;
    const int32_t a = k / m_targetsPerAxis;
    const int32_t t = k % m_targetsPerAxis;
    const int32_t pad = a / 2 + 1;
    const bool xAxis = a % 2 == 0;
    ZT_parameter& r = m_scratch;
    char shortName[16], longName[60];
    switch (member) {
        case 0:
            r.set("MT00", "Meta1 Target", k_target, "", -1, 0, -1);
            r.flags = 0x10080;
            ZT_STD::snprintv(shortName, sizeof shortName, "MT%d%d", a + 1, t + 1);
            ZT_STD::snprintv(longName, sizeof longName, xAxis ? "XY%d TargetX%d" : "XY%d TargetY%d",
                             pad, t + 1);
            break;
        case 1:
            r.set("ML00", "MetaUp00", k_float, "", -100, 100, 50);
            r.flags = 0x1000081;
            ZT_STD::snprintv(shortName, sizeof shortName, "ML%d%d", a + 1, t + 1);
            ZT_STD::snprintv(longName, sizeof longName, xAxis ? "XY%d Right%d" : "XY%d Up%d", pad,
                             t + 1);
            break;
        default:
            r.set("MR00", "MetaDown00", k_float, "", -100, 100, -50);
            r.flags = 0x1000081;
            ZT_STD::snprintv(shortName, sizeof shortName, "MR%d%d", a + 1, t + 1);
            ZT_STD::snprintv(longName, sizeof longName, xAxis ? "XY%d Left%d" : "XY%d Down%d", pad,
                             t + 1);
            break;
    }
    std::memset(r.shortName, 0, sizeof r.shortName);
    std::memcpy(r.shortName, shortName, std::min(std::strlen(shortName), size_t(8)));
    std::memset(r.longName, 0, sizeof r.longName);
    std::memcpy(r.longName, longName, std::strlen(longName));
    r.ParamID = index;
    r.indexInModule = uint32_t(index);
    return &r;
}

// ---------------------------------------------------------------- matrix slots

namespace {

struct MatrixMember {
    const char* templateShort;
    const char* templateLong;
    int32_t type;
    float minimum, maximum, defaultValue;
    uint32_t flags;
    const char* shortName;  // generated, with the slot number
    const char* longName;
    const char* pairedName;  // the depth that belongs to a source selector
};

const MatrixMember kMatrixMemberTable[ZT_ParaMan::kMatrixMembers] = {
    {"MMT1", "Matrix1 Target", k_target, -1, 0, -1, 0x10080, "MMT%d", "Matrix%d Target", nullptr},
    {"MMS1", "Matrix1 Source", k_integer, 0, 0, 0, 0x14, "MMS%d", "Matrix%d Source", "MMD%d"},
    {"MMD1", "Matrix1 Depth", k_float, -100, 100, 0, 0x7, "MMD%d", "Matrix%d Depth", nullptr},
    {"MMVS1", "Matrix1 Via Src", k_integer, 0, 0, 0, 0x14, "MMVS%d", "Matrix%d ViaSrc", "MMVD%d"},
    {"MMVD1", "Matrix1 Via", k_float, -100, 100, 0, 0x7, "MMVD%d", "Matrix%d Via", nullptr},
};

}  // namespace

ZT_parameter* ZT_ParaMan::matrixRecord(int32_t index) {
    const int32_t m = index - matrixBase();
    if (m < 0 || m >= kMatrixMembers * m_matrixSlots) return nullptr;
    const int32_t slot = m / kMatrixMembers + 1;
    const MatrixMember& d = kMatrixMemberTable[m % kMatrixMembers];
    ZT_parameter& r = m_scratch;
    r.set(d.templateShort, d.templateLong, d.type, "", d.minimum, d.maximum, d.defaultValue);
    r.flags = d.flags;
    char text[60];
    ZT_STD::snprintv(text, sizeof text, d.shortName, slot);
    std::memset(r.shortName, 0, sizeof r.shortName);
    std::memcpy(r.shortName, text, std::min(std::strlen(text), size_t(8)));
    ZT_STD::snprintv(text, sizeof text, d.longName, slot);
    std::memset(r.longName, 0, sizeof r.longName);
    std::memcpy(r.longName, text, std::min(std::strlen(text), sizeof r.longName - 1));
    if (d.pairedName) {
        ZT_STD::snprintv(text, sizeof text, d.pairedName, slot);
        std::memcpy(r.pairedName, text, std::min(std::strlen(text), sizeof r.pairedName - 1));
    }
    r.ParamID = index;
    r.indexInModule = uint32_t(index);
    return &r;
}

void* ZT_ParaMan::matrixAddress(int32_t index) {
    const int32_t m = index - matrixBase();
    if (!m_renderInfo || !m_renderInfo->routes || m < 0 || m >= kMatrixMembers * m_matrixSlots ||
        m / kMatrixMembers >= m_renderInfo->routeCount) {
        return nullptr;
    }
    ZT_ModRoute& route = m_renderInfo->routes[m / kMatrixMembers];
    switch (m % kMatrixMembers) {
        case 1:
            return &route.source;
        case 2:
            return &route.depth;
        case 3:
            return &route.viaSource;
        case 4:
            return &route.viaAmount;
        default:
            return nullptr;  // the target: the hook writes the route's target id
    }
}

void ZT_ParaMan::matrixChanged(int32_t index, float& value) {
    const int32_t m = index - matrixBase();
    if (m % kMatrixMembers != 0 || !m_renderInfo || !m_renderInfo->routes ||
        m / kMatrixMembers >= m_renderInfo->routeCount) {
        return;  // source, depth and via: their storage is the route
    }
    int32_t target = int32_t(value);
    if (target != -1) {
        // A float parameter of a module that takes matrix targets (module
        // flags 0 or more), not below this selector's own index.
        const ZT_parameter* r = getRecord(target);
        const ZT_parameterModuleInfo* info =
            r ? m_audioMan->getModuleInfo(r->moduleIndex) : nullptr;
        if (target < index || !r || r->type != k_float || !info || info->moduleFlags < 0) {
            target = -1;
        }
    }
    value = float(target);
    m_renderInfo->routes[m / kMatrixMembers].targetId = target;
    m_audioMan->requestMatrixTargetRebuild();
}

// ---------------------------------------------------------------- meta targets

ZT_MetaEntry* ZT_ParaMan::getMetaEntry(int32_t axis, int32_t slot) {
    if (!m_table || axis < 0 || axis >= m_axes || slot < 0 || slot >= m_targetsPerAxis) {
        return nullptr;
    }
    return &m_table->meta[axis * m_targetsPerAxis + slot];
}

void ZT_ParaMan::clearMetaTargets() {
    for (int32_t a = 0; a < m_axes; ++a) {
        for (int32_t t = 0; t < m_targetsPerAxis; ++t) setMetaTarget(a, t, -1);
    }
}

void ZT_ParaMan::setMetaTarget(int32_t axis, int32_t slot, int32_t target) {
    ZT_MetaEntry* e = getMetaEntry(axis, slot);
    if (!e || axis >= m_table->axisCount) return;
    const int32_t axisId = m_table->axisIds[axis];
    const int32_t axisSlot = m_table->slotOf[axisId];
    const float b = axisSlot >= 0 ? m_table->slots[axisSlot].target : m_table->values[axisId];
    if (target != -2) {
        if (target >= 0) {
            const ZT_parameter* r = getRecord(target);
            if (!r) return;
            // Its storage holds the base value again before the offsets run.
            setParam(target, false, m_table->values[target], 44.1f);
            const float range = r->maxValue - r->minValue;
            const int32_t first =
                m_firstParameterID + m_axes + 3 * (axis * m_targetsPerAxis + slot);
            for (int32_t member : {first + 1, first + 2}) {
                if (ZT_parameter* amount = getRecord(member)) {
                    amount->minValue = -range;
                    amount->maxValue = range;
                }
            }
            e->up = std::max(std::min(e->up, range), -range);
            e->down = std::max(std::min(e->down, range), -range);
            // The amounts' own values follow, so that they stay inside the
            // ranges just given (and a patch saves what the module uses).
            m_table->values[first + 1] = e->up;
            m_table->values[first + 2] = e->down;
        }
        if (e->target != target) {
            if (e->target >= 0) {
                setParam(e->target, false, m_table->values[e->target], 44.1f);
                m_table->metaTargetChanged = 1;
            }
            e->target = target;
        }
    }
    e->offset = b > 0.0f ? 0.01f * b * e->up : -0.01f * b * e->down;
    setParam(axisId, false, b, 44.1f);
}

// ---------------------------------------------------------------- usage words

void ZT_ParaMan::setUsageBit(int32_t source, bool on) {
    if (!m_renderInfo || source < 1 || source > ZT_MAX_MOD_SOURCES) return;
    uint32_t& word = m_renderInfo->usedSourceWords[source <= 23 ? 0 : 1];
    const uint32_t bit = 1u << (source <= 23 ? source - 1 : source - 24);
    word = on ? word | bit : word & ~bit;
    word = (word & 0x7FFFFFu) | kWordForm;
}

void ZT_ParaMan::setModSourceAlwaysUsed(int32_t source) {
    if (source < 1 || source > kUsageCounters) return;
    m_usageCounters[source] = kUsedPermanently;
    setUsageBit(source, true);
}

void ZT_ParaMan::countModSourceUse(int32_t source, bool used) {
    if (source < 1 || source > kUsageCounters) return;
    int32_t& counter = m_usageCounters[source];
    const int32_t c = counter;
    if (c == kUsedPermanently) {
        setUsageBit(source, true);
    } else if (used) {
        counter = c + 1;
        if (c == 0) setUsageBit(source, true);
    } else {
        counter = c - 1;
        if (c <= 1) {
            counter = 0;
            setUsageBit(source, false);
        }
    }
}

void ZT_ParaMan::updateModSourceUsage(bool resetInactive) {
    if (!m_renderInfo || !m_table) return;
    m_renderInfo->usedSourceWords[0] = m_renderInfo->usedSourceWords[1] = kWordForm;
    for (int32_t n = 1; n <= kUsageCounters; ++n) {
        if (m_usageCounters[n] == kUsedPermanently) {
            setUsageBit(n, true);
        } else {
            m_usageCounters[n] = 0;
        }
    }
    const int32_t n = m_counts.parameters;
    if (n == 0) return;
    // From core parameter 0 down through the ids, wrapping once.
    int32_t id = std::clamp(coreId(0), 0, n - 1);
    int32_t runModule = -2;
    bool runActive = false;
    for (int32_t visited = 0; visited < n; ++visited, id = id == 0 ? n - 1 : id - 1) {
        const ZT_parameter& r = m_records[id];
        void* storage = m_table->storage[id];
        if (!(r.flags & ZT_ParamFlag_ModSource) || !storage) continue;
        int32_t source = loadInt(storage);
        if (source == 0) continue;
        ZT_AudioObject* module = moduleAt(r.moduleIndex);
        if (r.moduleIndex != runModule) {
            runModule = r.moduleIndex;
            runActive = module && module->isSelfActive();
        }
        if (runActive || (module && module->hasTypeBits(ZT_TYPE_ModSourceGated))) {
            if (r.flags & ZT_ParamFlag_SubsetSource) {
                source =
                    source >= 0 && source < m_table->subsetCount ? m_table->subsetMap[source] : 0;
            }
            countModSourceUse(source, true);
        } else if (resetInactive) {
            m_table->values[id] = r.defaultValue;
            storeInt(storage, roundToInt(r.defaultValue));
        }
    }
}
