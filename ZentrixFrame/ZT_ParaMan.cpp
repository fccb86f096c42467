// The parameter manager's object, its tables and how engage builds them,
// value and complex-value access, snapshots, locks and name lookups. Value
// setting and the per-block function are in ZT_ParaManValues.cpp, the core
// parameters in ZT_ParaManCore.cpp, the XY axes, meta targets and usage
// words in ZT_ParaManXY.cpp.
//
// Design rules:
// - Every table render touches lives in the manager's data block in the
//   engine arena, sized once at engage; render never allocates.
// - A storage is read and written through memcpy (ZT_ParaManStorage.h), so
//   a module field of either kind may be the target without aliasing games.
// - Ids are positions in params_Info; every entry point checks them.
#include "ZentrixFrame/ZT_ParaMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZentrixFrame/Patch/ZT_PatchDecoder.h"
#include "ZentrixFrame/Patch/ZT_PatchEncoder.h"
#include "ZentrixFrame/Patch/ZT_PatchReader.h"
#include "ZentrixFrame/Patch/ZT_PatchScript.h"
#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_CustomParams.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaManStorage.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

using ZT_ParamStorage::loadFloat;
using ZT_ParamStorage::loadInt;

namespace {

constexpr int32_t kInitialMetaSizes[ZT_ParaMan::kMetaTexts] = {128, 512, 512, 512, 512, 512, 128};

// Snapshot entry ids from 0xFFF1 are headers; 0xFFFF carries the version.
constexpr uint16_t kFirstHeaderId = 0xFFF1;
constexpr uint16_t kVersionId = 0xFFFF;
// Bytes behind the state buffer that getSnapshot's reported length may
// reach: (end | 3) + 17 lies at most 20 bytes behind the end position.
constexpr int32_t kStateBufferSlack = 32;

// memcpy works at any alignment and keeps the machine's byte order, so snapshot numbers are in
// native order.
void put16(uint8_t* at, uint16_t v) {
    std::memcpy(at, &v, 2);
}
uint16_t get16(const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Module-name comparison that skips one blank or underscore at a time on
// either side; a module name that ends while everything matched is found.
bool looselyMatches(const char* name, const char* moduleName) {
    const char* a = name;
    const char* b = moduleName;
    for (;;) {
        // Tested before the end of name, so equal texts match and the module name may be a mere
        // beginning: "Low_Pass 2" finds "LowPass", while "Low" doesn't, because name ends with
        // "Pass" still open. An empty module name matches at once.
        if (*b == 0) return true;
        if (*a == 0) return false;
        if (*a == *b) {
            ++a;
            ++b;
        } else if (*a == ' ' || *a == '_') {
            ++a;
        } else if (*b == ' ' || *b == '_') {
            ++b;
        } else {
            return false;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- object

ZT_ParaMan::ZT_ParaMan(ZT_AudioMan* audioMan, int32_t axes, int32_t targetsPerAxis,
                       int32_t matrixSlots)
    : ZT_ParameterInterface(audioMan, "PCore: Core"),
      m_axes(std::clamp(axes, 0, kMaxAxes)),
      m_targetsPerAxis(std::max(targetsPerAxis, 0)),
      m_matrixSlots(std::clamp(matrixSlots, 0, kMaxMatrixSlots)) {
    // Counts out of range are clamped, not refused: -1 axes becomes 0. The parameter tables don't
    // exist yet; getDataSize counts for them and createParameterTables builds them, which is why
    // getValue and getSnapshot test for a missing table.
    ZT_AssertNotInRender();
    setParamCount(coreBase() + kCoreParameters);
    addTypeBits(ZT_TYPE_MetaProcess);
    ZT_STD::printv("Starting REVISION %d", kPatchRevision);
    ZT_copyTextField(m_core.patchFile, sizeof m_core.patchFile, "initialize.vpt");
    ZT_copyTextField(m_apiName, sizeof m_apiName, "unknown");
    reserveMetaTexts(kInitialMetaSizes);
}

ZT_ParaMan::~ZT_ParaMan() {
    ZT_AssertNotInRender();
    // m_table isn't freed here: it was placed in the data block, which belongs to the engine
    // arena.
    ZT_TRACKED_FREE_IF_ANY(m_records);
    ZT_TRACKED_FREE_IF_ANY(m_sources);
    ZT_TRACKED_FREE_IF_ANY(m_subsetSources);
    ZT_TRACKED_FREE_IF_ANY(m_stateBuffer);
    for (char*& text : m_metaTexts) ZT_TRACKED_FREE_IF_ANY(text);
    ZT_TRACKED_FREE_IF_ANY(m_meterIds);
    ZT_TRACKED_FREE_IF_ANY(m_meterValues);
    ZT_TRACKED_FREE_IF_ANY(m_controllerNames);
}

void ZT_ParaMan::setPluginFormat(const char* pluginAPI) {
    // Any text containing "AU" is shortened to "AU", so "AUv3" and "AU" are stored alike; null is
    // stored as an empty text.
    const char* text = pluginAPI && std::strstr(pluginAPI, "AU") ? "AU" : pluginAPI;
    ZT_copyTextField(m_apiName, sizeof m_apiName, text ? text : "");
}

void ZT_ParaMan::setArchitecture(const char* text) {
    ZT_copyTextField(m_archName, sizeof m_archName, text ? text : "");
}

void ZT_ParaMan::setControllerNames(const ZT_ValueName* names, int32_t count) {
    // The old copy goes first, so names must not point into it. Null or a count of 0 or less just
    // leaves the list empty.
    ZT_TRACKED_FREE_IF_ANY(m_controllerNames);
    m_controllerNames = nullptr;
    m_controllerCount = 0;
    if (!names || count <= 0) return;
    m_controllerNames =
        static_cast<ZT_ValueName*>(ZT_TRACKED_ALLOC(sizeof(ZT_ValueName) * size_t(count)));
    std::memcpy(m_controllerNames, names, sizeof(ZT_ValueName) * size_t(count));
    m_controllerCount = count;
}

void ZT_ParaMan::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_Message_LoadModuleState: {
            const int32_t saved = m_core.selectedModule;
            // findModuleByName resolves "Selected" through this field, so for the length of the
            // read it names the module in argument. The previous selection is put back afterwards,
            // whether or not a text came.
            m_core.selectedModule = argument;
            if (const char* text = static_cast<const char*>(data)) {
                readState(text, int32_t(std::strlen(text)), 2);
            }
            m_core.selectedModule = saved;
            break;
        }
        case ZT_Message_PatchVersion:
            setPatchVersion(argument, true);
            break;
        default:
            break;
    }
    ZT_AudioObject::receiveMessage(sender, id, argument, data);
}

ZT_ProcessFunction ZT_ParaMan::getProcessFunction(ZT_RenderInfo*) {
    return &ZT_ParaMan::processFn;
}

// ---------------------------------------------------------------- sizes

namespace {

// Calls fn(module, local index) for every parameter below and after `o` in
// tree-index order: an object's own parameters, then its children's
// subtrees, then its following siblings. One pass, where looking each tree
// index up from the root would walk the tree once per parameter.
template <class Fn>
void forEachParameter(ZT_AudioObject* o, const Fn& fn) {
    // Siblings are walked by the loop and children by recursion, so the depth of calls follows the
    // depth of the tree, not its width. countTables counts with this walk and
    // createParameterTables numbers with it, so a change of order here changes the parameter ids.
    for (; o; o = o->nextSiblingObject()) {
        for (int32_t i = 0; i < o->getParamCount(); ++i) fn(o, i);
        if (ZT_AudioObject* child = o->firstChildObject()) forEachParameter(child, fn);
    }
}

}  // namespace

// Takes the sizes for the value table from the same records that registerParameter copies later.
// Once m_counted is set they aren't taken again, so the objects and their flags must be final by
// the first getDataSize.
void ZT_ParaMan::countTables() {
    m_counts = ZT_ParamValueCounts{};
    forEachParameter(m_audioMan->getMainLoop(), [this](ZT_AudioObject* module, int32_t i) {
        const ZT_parameter* record = module->getParameterInfo(i);
        if (!record) {
            ZT_STD::printv("getParameterInfo ( %d ) is NULL in %s", i, module->getName());
            ZT_STD::assertFailed(
                __FILE__, __LINE__,
                "Object does not return ParameterInfo for declared numer of parameters");
        }
        ++m_counts.parameters;
        if (record->flags & ZT_ParamFlag_Smoothed) ++m_counts.smoothed;
        if (record->flags & ZT_ParamFlag_Modulatable) ++m_counts.modulatable;
    });
    // At least one entry, because buildSourceLists gives index 0 to "none".
    m_counts.sources = std::max(m_audioMan->getNumModSources(), 1);
    m_counts.axes = m_axes;
    m_counts.metaEntries = m_axes * m_targetsPerAxis;
    m_counted = true;
}

int32_t ZT_ParaMan::getDataSize() {
    if (!m_counted) countTables();
    return int32_t(ZT_ParamValueTable::bytesFor(m_counts));
}

ZT_AudioObject* ZT_ParaMan::moduleAt(int32_t moduleIndex) const {
    return m_modules && moduleIndex >= 0 && moduleIndex < m_moduleCount ? m_modules[moduleIndex]
                                                                        : nullptr;
}

ZT_parameter* ZT_ParaMan::getRecord(int32_t id) const {
    return m_records && id >= 0 && id < m_counts.parameters ? &m_records[id] : nullptr;
}

bool ZT_ParaMan::isModuleActive(int32_t moduleIndex) {
    ZT_AudioObject* module = moduleAt(moduleIndex);
    return module && module->isSelfActive();
}

// ---------------------------------------------------------------- tables

void ZT_ParaMan::createParameterTables(ZT_RenderInfo* renderInfo) {
    ZT_AssertNotInRender();
    // The block is sized by getDataSize from these same counts; taking new ones here could place a
    // table larger than the block.
    if (!m_counted) countTables();
    const int32_t n = m_counts.parameters;

    // 1. The value table in the data block, and the render record's view.
    m_renderInfo = renderInfo;
    m_modules = renderInfo->modules;
    m_moduleCount = renderInfo->moduleCount;
    m_table = ZT_ParamValueTable::place(getDataBlock(0), m_counts);
    // renderInfo gets pointers into the table, not copies, so a write through either is seen by
    // both.
    renderInfo->parameterValues = m_table->values;
    renderInfo->sourceTotals = m_table->sourceTotals;
    renderInfo->sourceDefined = m_table->sourceDefined;
    renderInfo->subsetMap = m_table->subsetMap;
    renderInfo->usedSourceWords[0] = renderInfo->usedSourceWords[1] = 0;
    renderInfo->sourceFlagWords[0] = renderInfo->sourceFlagWords[1] = 0;

    // No matrix slot has a target until its target parameter says so (the
    // arena starts zeroed, and 0 is a parameter id).
    for (int32_t k = 0; k < renderInfo->routeCount; ++k) renderInfo->routes[k].targetId = -1;

    // 2, 3. Records and sources.
    m_records =
        static_cast<ZT_parameter*>(ZT_TRACKED_ALLOC(sizeof(ZT_parameter) * size_t(std::max(n, 1))));
    std::memset(m_records, 0, sizeof(ZT_parameter) * size_t(std::max(n, 1)));
    // Comes before registration, because configureSelector reads the category defaults, the marked
    // source and the subset counts found here.
    buildSourceLists();

    // 4. Every parameter of the tree, in tree-index order.
    int32_t l = 0;
    forEachParameter(m_audioMan->getMainLoop(), [&](ZT_AudioObject* module, int32_t i) {
        // The guard keeps a tree that has grown since the count from writing past the n records.
        if (l < n) registerParameter(l++, module, i);
    });

    // 5. The product adjusts its records.
    m_audioMan->configureProduct();

    // 6. Revisions follow the modules' propagated values.
    for (int32_t i = 0; i < n; ++i) {
        ZT_parameter& r = m_records[i];
        if (ZT_AudioObject* module = moduleAt(r.moduleIndex)) {
            const uint32_t propagated = module->getPropagatedValue();
            // Unlike in registerParameter, this can also lower a revision: with a propagated value
            // of 3, a record at 5 becomes 3, while one at 1000 stays. It has to happen before
            // publishParameters, which sorts by revision.
            if (propagated != 0 && r.revision <= 999) r.revision = propagated;
        }
        if (r.ParamID != i)
            ZT_STD::printv("ALERT! params_Info[ i ].ParamID %d != Param %d", r.ParamID, i);
    }

    // 7, 8.
    publishParameters();
    for (int32_t k = 0; k < m_counts.metaEntries; ++k) m_table->meta[k].target = -1;

    // 9. Defaults, immediately.
    applyDefaults();

    // 10. A host that is not a standard one gets the stereo layout.
    if (!m_audioMan->isStandardHost() && m_renderInfo->channelLayout == 0) {
        m_audioMan->setParameterValue(coreId(kChLay), false, 2.0f);
    }

    // 11. Forced-active modules use their sources permanently.
    for (int32_t i = 0; i < m_moduleCount; ++i) {
        ZT_AudioObject* module = m_modules[i];
        if (!module || !module->hasTypeBits(ZT_TYPE_ForceActive)) continue;
        for (int32_t k = 0; k < module->getModSourceCount(); ++k) {
            setModSourceAlwaysUsed(module->getFirstModSource() + k);
        }
    }

    // 12, 13.
    applyControllerDefaults();
    createMeterList();
}

void ZT_ParaMan::buildSourceLists() {
    const int32_t g = m_counts.sources;
    m_sources =
        static_cast<ZT_ModSourceInfo*>(ZT_TRACKED_ALLOC(sizeof(ZT_ModSourceInfo) * size_t(g)));
    for (int32_t k = 0; k < g; ++k) {
        ZT_ModSourceInfo& e = m_sources[k];
        std::memset(&e, 0, sizeof e);
        // Placeholders first, since the broadcast below lets other objects write into this array
        // and an entry may have no owner. Delivery is synchronous, so the entries are ready when
        // sendMessage returns.
        ZT_copyTextField(e.name, sizeof e.name, k == 0 ? "none" : "undefined");
        e.kind = k == 0 ? 2 : 0;
    }
    sendMessage(0, ZT_Message_WriteModSourceNames, 1, m_sources);
    for (int32_t k = 0; k < g; ++k) {
        if (m_sources[k].kind == 0x0FFFFFFF) {
            ZT_STD::printv("ModulationSourceNames[ %d ] %s not initialized", k, m_sources[k].name);
        }
    }

    int32_t total = 0;
    int32_t subsetCount = 0;
    int32_t subsetDefault = -1;
    for (int32_t k = 0; k < g; ++k) {
        const ZT_ModSourceInfo& e = m_sources[k];
        const uint32_t kind = uint32_t(e.kind);
        total += e.defined;
        // A running sum: defined values 0, 1, 0, 1 give totals 0, 1, 1, 2.
        m_table->sourceTotals[k] = total;
        m_table->sourceDefined[k] = e.defined;
        if (kind & 0x1) {
            // Word 0 takes sources 0 to 22, word 1 takes 23 to 54; source 30 is bit 7 of word 1,
            // and from 55 on the flag isn't kept.
            if (k <= 22) {
                m_renderInfo->sourceFlagWords[0] |= 1u << k;
            } else if (k - 23 < 32) {
                m_renderInfo->sourceFlagWords[1] |= 1u << (k - 23);
            }
        }
        // Four words of 32 bits, which is why sources from 128 on are left out; source 40 is bit 8
        // of word 1.
        if ((kind & 0x2) && k < 128) m_kind14Sources[k / 32] |= 1u << (k % 32);
        const int32_t category = int32_t((kind >> 16) & 0xF);
        // The first source of a category wins. 0 serves as "not found yet", which works because
        // source 0 is excluded.
        if (category != 0 && k > 0 && m_categoryDefault[category] == 0) {
            m_categoryDefault[category] = k;
        }
        if ((kind & 0x800000) && k > 0 && m_markedSource == 0) m_markedSource = k;
        if (kind & 0x400000) {
            // This is a position in the subset, not a source number: if sources 5, 9 and 12 form
            // the subset and 9 is the first with this bit, the default is 1.
            if ((kind & 0x100000) && subsetDefault < 0) subsetDefault = subsetCount;
            m_table->subsetMap[subsetCount++] = k;
        }
    }
    m_table->subsetCount = subsetCount;
    m_table->subsetDefaultPosition = std::max(subsetDefault, 0);
    m_renderInfo->subsetCount = subsetCount;
    m_subsetSources = static_cast<ZT_ModSourceInfo*>(
        ZT_TRACKED_ALLOC(sizeof(ZT_ModSourceInfo) * size_t(std::max(subsetCount, 1))));
    for (int32_t i = 0; i < subsetCount; ++i) m_subsetSources[i] = m_sources[m_table->subsetMap[i]];
}

void ZT_ParaMan::registerParameter(int32_t l, ZT_AudioObject* owner, int32_t local) {
    ZT_parameter& r = m_records[l];
    // A copy, so the changes made below and later stay in m_records and don't reach the owner's
    // own record.
    r = *owner->getParameterInfo(local);
    r.moduleIndex = owner->getModuleIndex();
    r.indexInModule = uint32_t(local);
    r.ParamID = l;

    void* address = owner->getParameterAddress(local);
    if (address) {
        for (int32_t k = 0; k < l; ++k) {
            if (m_table->storage[k] == address) {
                ZT_STD::printv("Parm %d %s same ptr as param %d %s", l, r.longName, k,
                               m_records[k].longName);
                break;
            }
        }
    } else if (r.flags & ZT_ParamFlag_Smoothed) {
        ZT_STD::printv("ALERT! Can't smooth %d/%s with NULL pointer", l, r.longName);
        // Without the flag the parameter gets no slot further down, so the one counted for it in
        // countTables stays unused.
        r.flags &= ~uint32_t(ZT_ParamFlag_Smoothed);
    }
    m_table->storage[l] = address;
    m_table->marks[l] = -1;

    ZT_AudioObject* module = moduleAt(r.moduleIndex);
    if (module && (l == 0 || m_records[l - 1].moduleIndex != r.moduleIndex)) {
        module->setFirstParameterID(l);
    }
    if (module && module->getPropagatedValue() > r.revision)
        r.revision = module->getPropagatedValue();

    if (r.flags & ZT_ParamFlag_ModSource) configureSelector(r, module);

    if (r.flags & ZT_ParamFlag_Smoothed) {
        const int32_t slot = m_slotCount++;
        // slotOf leads from parameter to slot, and the slot's first field back to the parameter;
        // -1 in slotOf tells getValue there is no smoothed target to read.
        m_table->slotOf[l] = slot;
        m_table->slots[slot] = ZT_SmoothingSlot{l, 0.0f, -1, 0.0f};
        m_table->queue[slot] = 0;
    } else {
        m_table->slotOf[l] = -1;
    }

    if (r.type == k_target) {
        // A target parameter holds a parameter id, so with 300 parameters its range ends at 299.
        r.maxValue = float(m_counts.parameters - 1);
    } else if (r.type == k_xyAxis && m_table->axisCount < m_counts.axes) {
        // The record moves to the parameter manager's own module, with the axis number as its
        // local index. From here on moduleIndex and indexInModule no longer lead to the object
        // that declared it.
        const int32_t axis = m_table->axisCount++;
        m_table->axisIds[axis] = l;
        r.indexInModule = uint32_t(axis);
        r.moduleIndex = m_moduleIndex;
    } else if (r.type == k_float && (r.flags & ZT_ParamFlag_Modulatable) &&
               m_table->modulatableCount < m_counts.modulatable) {
        m_table->modulatable[m_table->modulatableCount++] = l;
    }
}

void ZT_ParaMan::configureSelector(ZT_parameter& r, ZT_AudioObject* module) {
    const ZT_ProcessDescription* description = m_audioMan->getProcessDescription();
    if (!description->hasModSources) {
        ZT_STD::printv(
            "%s has Modsoucres, please add\nProcessDescription.hasModSources = true;\nto "
            "constructor to enable CTRL A/B preferences",
            description->sub);
    }
    // 0 means the range was left open. With 40 sources it ends at 39; for a module with two or
    // more instances whose own sources are 10 to 12, it ends at 12 with selector option 8,
    // otherwise at 9, just before its own.
    if (r.maxValue == 0.0f) {
        r.maxValue = float(m_counts.sources - 1);
        if (module && module->getModSourceCount() > 0 && module->getInstanceCount() >= 2) {
            r.maxValue = (r.selectorOptions & 8)
                             ? float(module->getFirstModSource() + module->getModSourceCount() - 1)
                             : float(module->getFirstModSource() - 1);
        }
    }
    r.minValue = 0.0f;
    const int32_t category = int32_t((r.flags >> 16) & 0xF);
    // The defaults are applied from weak to strong: category, then subset, then marked source,
    // each overwriting the one before when its condition holds.
    if (category != 0 && m_categoryDefault[category] != 0) {
        r.defaultValue = float(m_categoryDefault[category]);
    }
    // The value is then a position in subsetMap rather than a source number, so 6 subset entries
    // give 0 to 5.
    if (r.flags & ZT_ParamFlag_SubsetSource) r.maxValue = float(m_table->subsetCount - 1);
    if (r.flags & ZT_ParamFlag_SubsetDefault)
        r.defaultValue = float(m_table->subsetDefaultPosition);
    if (r.flags & ZT_ParamFlag_FirstMarkedDefault) r.defaultValue = float(m_markedSource);
    if ((r.flags & ZT_ParamFlag_DefaultKindMask) == 0xE0000) {
        std::memcpy(r.allowedSources, m_kind14Sources, sizeof r.allowedSources);
        r.allowedSourcesSet = 1;
    }
}

void ZT_ParaMan::publishParameters() {
    const int32_t n = m_counts.parameters;
    if (n == 0) return;
    // Stable by revision: the first revision's parameters in id order, then
    // each later revision's, so numbers hosts stored never move.
    auto* order = static_cast<int32_t*>(ZT_TRACKED_ALLOC(sizeof(int32_t) * size_t(n)));
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    // With revisions 1, 2, 1 for ids 0, 1, 2, all automatable, the order is 0, 2, 1, so id 1 gets
    // number 2. A new parameter with a higher revision than the rest therefore lands at the end,
    // wherever it sits in the tree.
    std::stable_sort(order, order + n, [this](int32_t a, int32_t b) {
        return m_records[a].revision < m_records[b].revision;
    });
    m_publishedCount = 0;
    for (int32_t i = 0; i < n; ++i) {
        ZT_parameter& r = m_records[order[i]];
        if (r.flags & ZT_ParamFlag_Automatable) {
            // published and publishedIndex are inverse to each other; a parameter that isn't
            // automatable has -1.
            m_table->published[m_publishedCount] = r.ParamID;
            r.publishedIndex = m_publishedCount++;
        } else {
            r.publishedIndex = -1;
        }
    }
    ZT_TRACKED_FREE(order);
}

void ZT_ParaMan::applyDefaults() {
    for (int32_t i = 0; i < m_counts.parameters; ++i) {
        const int32_t type = m_records[i].type;
        // These types hold a single number, which is what the queue takes; complex blocks and
        // meters are passed over.
        if (type == k_integer || type == k_float || type == k_xyAxis || type == k_target) {
            queueParameterChange(i, true, m_records[i].defaultValue, 44100.0f);
        }
    }
}

void ZT_ParaMan::getInternalIDFromPublished(const CustomParamTable* table) {
    if (!table || !m_table) return;
    for (int32_t i = 0; i < m_publishedCount; ++i) {
        if (i >= table->getCount()) {
            ZT_STD::printv("CustomParamTable::getInternalIDFromPublished out of bounds!");
            m_table->published[i] = 0;
            if (m_records) m_records[0].publishedIndex = i;
            continue;
        }
        const int32_t id = table->internalIdOf(i);
        ZT_parameter* r = getRecord(id);
        if (!r) {
            // The table's builder assigns every number; one it left open keeps
            // the engine's own numbering.
            ZT_STD::printv("CustomParamTable::getInternalIDFromPublished no parameter for %d", i);
            continue;
        }
        // published leads from host number to id and publishedIndex back, so both are rewritten
        // together.
        m_table->published[i] = id;
        r->publishedIndex = i;
        const int32_t entry = table->entryIndexOf(i);
        if (entry < 0 || entry >= table->getCount()) continue;
        const char* name = table->entry(entry).displayName;
        const size_t length = strnlen(name, size_t(CustomParamTable::kDisplayNameLength));
        if (length == 0) continue;
        std::memset(r->longName, 0, sizeof r->longName);
        std::memcpy(r->longName, name, length);
    }
}

const int32_t* ZT_ParaMan::getPublishedMap() const {
    return m_table ? m_table->published : nullptr;
}

// ---------------------------------------------------------------- values

float ZT_ParaMan::meterValue(int32_t id) const {
    void* storage = m_table->storage[id];
    // A meter with storage is read at its source, since the module may write there without
    // touching the value table.
    return storage ? loadFloat(storage) : m_table->values[id];
}

float ZT_ParaMan::getValue(int32_t index, bool published) {
    if (!m_table) return 0.0f;
    int32_t id = index;
    if (published) {
        if (index < 0 || index >= m_publishedCount) return 0.0f;
        id = m_table->published[index];
    }
    const ZT_parameter* r = getRecord(id);
    if (!r) return 0.0f;
    const int32_t slot = m_table->slotOf[id];
    // A smoothed parameter answers the target of its ramp, not the momentary value.
    if ((r->flags & ZT_ParamFlag_Smoothed) && slot >= 0) return m_table->slots[slot].target;
    void* storage = m_table->storage[id];
    // The storage holds an int here, so reading it as a float would reinterpret the bits.
    if (r->type == k_integer && storage) return float(loadInt(storage));
    if (r->type == k_meter) return meterValue(id);
    return m_table->values[id];
}

void* ZT_ParaMan::getValueAddress(int32_t id) {
    return m_table && getRecord(id) ? m_table->storage[id] : nullptr;
}

void ZT_ParaMan::setValueAddress(int32_t id, void* address) {
    // Only the pointer is kept, so what it points to must live as long as getValue may read it;
    // with null, unsmoothed integers and meters are read from the value table.
    if (m_table && getRecord(id)) m_table->storage[id] = address;
}

// ---------------------------------------------------------------- complex values

void ZT_ParaMan::setParameterValueComplex(int32_t id, const char* bytes, int32_t size) {
    if (!bytes) {
        ZT_STD::printv("ZT_ParaMan::setParameterValueComplex with NULL data");
        return;
    }
    ZT_parameter* r = m_audioMan->getParamInfo(id, false);
    if (!r) {
        ZT_STD::printv("WTF? ZT_ParaMan::setParameterValueComplex Param %d is NULL", id);
        return;
    }
    if (!r->isComplex()) return;
    const int32_t maximum = int32_t(r->maxValue);
    ZT_AudioObject* module = moduleAt(r->moduleIndex);
    if (r->type != k_complexText && size > maximum) {
        ZT_STD::printv("ALERT! PARAMAN COMPLEX PARAM TOO BIG (%d - %d) - %s %s", size, maximum,
                       module ? module->getName() : "", r->longName);
        return;
    }
    // Size 0 stands for the full block, in which case bytes must hold maximum bytes unless it is a
    // text. With a maximum of 64, a size of 6 gives 6, 0 gives 64, and a text passed with size 100
    // is searched within 64.
    const int32_t n = size != 0 && size < maximum ? size : maximum;
    if (n <= 0) return;
    // A text is copied with its terminator and the rest of the block
    // cleared: the caller's text may be shorter than the block, and reading
    // the block's full size from it would run past its end.
    int32_t copy = n;
    if (r->type == k_complexText) {
        const int32_t length = int32_t(strnlen(bytes, size_t(n)));
        // No terminator within n bytes means the text doesn't fit: with n = 8, seven characters
        // pass and eight are refused, not cut.
        if (length >= n) {
            ZT_STD::printv("ALERT! ZT_AudioMan::setParameterValueComplex text too long for %s (%d)",
                           r->longName, n);
            ZT_STD::printCallStack();
            return;
        }
        copy = length + 1;
    }
    if (!module) return;
    const int32_t local = int32_t(r->indexInModule);
    // Asked of the module rather than taken from the storage table, so an address set by
    // setValueAddress has no effect here.
    if (void* address = module->getParameterAddress(local)) {
        std::memcpy(address, bytes, size_t(copy));
        if (copy < n) std::memset(static_cast<char*>(address) + copy, 0, size_t(n - copy));
        if (!(r->flags & ZT_ParamFlag_Notify)) return;
    } else {
        module->setParameterComplex(local, bytes, copy);
    }
    if (r->flags & ZT_ParamFlag_Notify) {
        int32_t index = local;
        float value = 0.0f;
        float sampleRate = m_renderInfo ? m_renderInfo->sampleRate : 44100.0f;
        // The float carries nothing for a complex value; the call only tells the module which of
        // its parameters changed.
        module->parameterChanged(index, value, sampleRate);
    }
}

void ZT_ParaMan::markComplexChanged(int32_t id) {
    // A free place holds 0. An id already waiting isn't entered twice, and when no place is free
    // the first one is overwritten.
    for (int32_t id2 : m_complexRing) {
        if (id2 == id) return;
    }
    for (int32_t& slot : m_complexRing) {
        if (slot == 0) {
            slot = id;
            return;
        }
    }
    m_complexRing[0] = id;
}

// ---------------------------------------------------------------- snapshots

char* ZT_ParaMan::reserveStateBuffer(int32_t bytes) {
    ZT_AssertNotInRender();
    // The buffer only grows. Growing moves it, so a pointer from an earlier call or from
    // getSnapshot is invalid afterwards; the old content is carried over and the rest is zero.
    if (bytes <= m_stateBufferSize) return m_stateBuffer;
    char* grown = static_cast<char*>(ZT_TRACKED_ALLOC(size_t(bytes) + kStateBufferSlack));
    std::memset(grown, 0, size_t(bytes) + kStateBufferSlack);
    if (m_stateBuffer) {
        std::memcpy(grown, m_stateBuffer, size_t(m_stateBufferSize));
        ZT_TRACKED_FREE_IF_ANY(m_stateBuffer);
    }
    m_stateBuffer = grown;
    m_stateBufferSize = bytes;
    return m_stateBuffer;
}

const uint8_t* ZT_ParaMan::getSnapshot(int32_t* length) {
    ZT_AssertNotInRender();
    if (length) *length = 0;
    if (!m_stateBuffer || m_stateBufferSize < 16 || !m_table) return nullptr;
    auto* out = reinterpret_cast<uint8_t*>(m_stateBuffer);
    std::memset(out, 0, size_t(m_stateBufferSize) + kStateBufferSlack);
    // Each entry is a 16-bit size, a 16-bit id and the value padded to four bytes. room stays
    // equal to m_stateBufferSize - 8 - pos; the 8 bytes held back cover header, padding and the
    // closing zero size, which the room tests below don't count in full.
    int32_t room = m_stateBufferSize - 8;
    int32_t pos = 0;
    if (room >= 5) {
        put16(out, 4);
        put16(out + 2, kVersionId);
        std::memcpy(out + 4, &m_patchVersion, 4);
        put16(out + 8, 0);
        pos = 8;
        room = m_stateBufferSize - 16;
    }
    constexpr uint32_t kLeftOut =
        ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly | ZT_ParamFlag_Instance;
    int32_t runModule = -2;
    bool runActive = false;
    for (int32_t id = 0; id < m_counts.parameters; ++id) {
        const ZT_parameter& r = m_records[id];
        if (r.type == k_meter || (r.flags & kLeftOut)) continue;
        // Activity is asked once per run of parameters with the same module index; inactive
        // modules are left out of the snapshot.
        if (r.moduleIndex != runModule) {
            runModule = r.moduleIndex;
            runActive = isModuleActive(runModule);
        }
        if (!runActive) continue;
        if (r.type == k_integer || r.type == k_float || r.type == k_xyAxis || r.type == k_target) {
            if (room < 5) continue;
            // Integers come straight from the value table; the others go through getValue, so a
            // running ramp is saved with its target.
            const float v = r.type == k_integer ? m_table->values[id] : getValue(id, false);
            put16(out + pos, 4);
            put16(out + pos + 2, uint16_t(id));
            std::memcpy(out + pos + 4, &v, 4);
            pos += 8;
            put16(out + pos, 0);
            room -= 8;
        } else if (r.isComplex()) {
            const int32_t n = int32_t(r.maxValue);
            // continue and not break, so a smaller parameter further on can still use the
            // remaining room.
            if (n <= 0 || room <= n) continue;
            // A 6-byte value takes 8 bytes here while the entry's size still says 6; setSnapshot
            // rounds the same way to find the next entry.
            const int32_t padded = (n + 3) & ~3;
            put16(out + pos, uint16_t(n));
            put16(out + pos + 2, uint16_t(id));
            if (const void* value = m_audioMan->getParameterValueComplex(id)) {
                std::memcpy(out + pos + 4, value, size_t(n));
            }
            pos += 4 + padded;
            put16(out + pos, 0);
            room -= padded + 4;
        }
    }
    // pos is a multiple of 4, so this is pos + 20: a snapshot with just the version reports 28.
    if (length) *length = (pos | 3) + 17;
    return out;
}

void ZT_ParaMan::setSnapshot(const uint8_t* bytes) {
    if (!bytes || !m_table) return;
    sendMessage(0, ZT_Message_StateRead, 0, nullptr);
    const bool wasLoading = m_loading;
    m_loading = true;
    const int32_t running = m_table->queueCount.load(std::memory_order_relaxed);
    // Stops the ramps still queued, so that they don't go on towards the old values once the new
    // ones are in place.
    for (int32_t k = 0; k < running; ++k) m_table->slots[m_table->queue[k]].stepsLeft = 0;
    m_table->queueCount.store(0, std::memory_order_relaxed);

    const uint8_t* at = bytes;
    // The walk stops only at a size of 0, so bytes must end with the one getSnapshot writes. A
    // size of 6 advances by 4 + 8 = 12.
    for (uint16_t n; (n = get16(at)) != 0; at += 4 + ((n + 3) & ~3)) {
        const uint16_t id = get16(at + 2);
        const uint8_t* value = at + 4;
        if (id == kVersionId) {
            int32_t version;
            std::memcpy(&version, value, 4);
            setPatchVersion(version, false);
            continue;
        }
        if (id >= kFirstHeaderId) continue;
        const ZT_parameter* r = getRecord(id);
        // A locked parameter keeps its present value; receiveInterCom sets the lock.
        if (!r || (r->flags & ZT_ParamFlag_Locked)) continue;
        if (r->type == k_integer || r->type == k_float || r->type == k_xyAxis ||
            r->type == k_target) {
            float v;
            std::memcpy(&v, value, 4);
            queueParameterChange(id, true, v, 44100.0f);
        } else if (r->isComplex()) {
            // Size 0 lets the parameter's own maximum decide, the same length getSnapshot saves.
            setParameterValueComplex(id, reinterpret_cast<const char*>(value), 0);
        }
    }

    m_table->queueCount.store(-1, std::memory_order_relaxed);
    // The earlier state comes back instead of false, so a load within a load doesn't end the outer
    // one.
    m_loading = wasLoading;
    sendMessage(0, ZT_Message_StateRead, kPatchRevision, nullptr);
}

// ---------------------------------------------------------------- state texts

void ZT_ParaMan::readState(const char* text, int32_t length, int32_t readMode) {
    ZT_PatchReader reader(*this, text, length, readMode);
    reader.run();
}

ZT_PatchDecoder& ZT_ParaMan::decoderForLevel(int32_t level) {
    // Levels outside the range share the first or last decoder instead of failing; a decoder is
    // created at its first use and kept for later reads.
    std::unique_ptr<ZT_PatchDecoder>& decoder = m_decoders[std::clamp(level, 0, kReadLevels - 1)];
    if (!decoder) decoder = std::make_unique<ZT_PatchDecoder>();
    return *decoder;
}

std::unique_ptr<ZT_PatchScript> ZT_ParaMan::createPatchScript() {
    return std::make_unique<ZT_PScript>(std::make_unique<ParamKeyWords>(*this));
}

void ZT_ParaMan::setPatchVersion(int32_t version, bool fromMessage) {
    // Others hear of a change before m_patchVersion and the render record take it. Without a
    // render record, thus before the tables are built, nothing is sent.
    if (!fromMessage && m_renderInfo && version != m_renderInfo->patchVersion) {
        sendMessage(0, ZT_Message_PatchVersion, version, nullptr);
    }
    m_patchVersion = version;
    if (m_renderInfo) m_renderInfo->patchVersion = version;
}

// ---------------------------------------------------------------- locks

void ZT_ParaMan::receiveInterCom(const char* subject, const char* body) {
    const bool lock = std::strcmp(subject, "lock Parameter") == 0;
    if (!lock && std::strcmp(subject, "unlock Parameter") != 0) return;
    int32_t id = -1;
    if (SScanf(body, "%d", &id) != 1) return;
    ZT_parameter* r = getRecord(id);
    if (!r) return;
    if (lock) {
        r->flags |= ZT_ParamFlag_Locked;
        ZT_STD::printv("locked %s", r->longName);
    } else {
        r->flags &= ~uint32_t(ZT_ParamFlag_Locked);
        ZT_STD::printv("unlocked %s", r->longName);
    }
}

// ---------------------------------------------------------------- lookups

int32_t ZT_ParaMan::findModuleByName(const char* name) {
    if (!name) return -1;
    if (std::strcmp(name, "Current") == 0) return m_currentModule;
    if (std::strcmp(name, "Selected") == 0) {
        return m_core.selectedModule > 0 ? m_core.selectedModule : m_currentModule;
    }
    const int32_t count = m_audioMan->getNumModules();
    if (count <= 0) return -1;
    if (m_foundModule < 0 || m_foundModule >= count) m_foundModule = 0;
    auto exact = [&](int32_t i) {
        const ZT_parameterModuleInfo* info = m_audioMan->getModuleInfo(i);
        return info && std::strcmp(info->longName, name) == 0;
    };
    // Starts at the last hit and wraps round, so repeated lookups of one module end at once. If
    // two modules bear the same name, the one reached first from there is answered, so the result
    // can depend on the lookup before.
    for (int32_t i = m_foundModule; i < count; ++i) {
        if (exact(i)) return m_foundModule = i;
    }
    for (int32_t i = 0; i < m_foundModule; ++i) {
        if (exact(i)) return m_foundModule = i;
    }
    for (int32_t i = 0; i < count; ++i) {
        const ZT_parameterModuleInfo* info = m_audioMan->getModuleInfo(i);
        // Tried only after no exact name was found, so a loose match on an early module can't hide
        // an exact one further on.
        if (info && looselyMatches(name, info->longName)) return m_foundModule = i;
    }
    return -1;
}

int32_t ZT_ParaMan::findParameterByName(int32_t moduleIndex, const char* longName) {
    ZT_AudioObject* module = moduleAt(moduleIndex);
    if (!module || !longName || !m_records) return -1;
    const int32_t first = module->getFirstParameterID();
    const int32_t count = module->getParamCount();
    if (count <= 0 || first < 0 || first + count > m_counts.parameters) return -1;
    if (m_foundParameter < first || m_foundParameter >= first + count) m_foundParameter = first;
    const int32_t start = m_foundParameter - first;
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t k = 0; k < count; ++k) {
            // With first 20, count 5 and the last hit at 23, the order is 23, 24, 20, 21, 22; the
            // second pass repeats it with loose matching.
            const int32_t id = first + (start + k) % count;
            const char* candidate = m_records[id].longName;
            if (pass == 0 ? std::strcmp(candidate, longName) == 0
                          : looselyMatches(longName, candidate)) {
                return m_foundParameter = id;
            }
        }
    }
    return -1;
}
