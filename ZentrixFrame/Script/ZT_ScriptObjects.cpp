/*
 * Turns script paths into accessor objects and carries out the reads and writes made through them.
 * ParamKeyWords picks the modules from the first segment, then looks up parameter names once and
 * reduces numbered families to base ids and strides, so a later access by name needs only
 * arithmetic. The bracketed indexes stay open until then: indexValues must be filled before an
 * accessor is used, because its target is worked out afresh from them. Property reads end in
 * readKind, permitted writes in queueWrite. A path that cannot be resolved gives a null pointer;
 * an index that selects nothing reads as 0 and writes nothing.
 */
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace {

// Numbered names are looked up up to this number.
constexpr int32_t kMaxNumbered = 256;
constexpr double kScriptSampleRate = 44100.0;

// Parameters with these flags are never written by a script: internal ones,
// instance settings, read-only and hidden ones.
constexpr uint32_t kNotWritable = 0x10008500u;

// The position in kNames plus one must equal the ZT_PropertyKind value, so both have to be changed
// together: "min" is entry 2 and gives kPropertyMin, 3. kPropertyValue has no segment of its own
// and is never returned; an unknown word gives -1.
int32_t kindOf(const char* segment) {
    static const char* kNames[] = {"type", "id", "min", "max", "moduleID", "modSource"};
    for (int32_t k = 0; k < 6; ++k) {
        if (std::strcmp(segment, kNames[k]) == 0) return k + 1;
    }
    return -1;
}

// A target parameter holds the id of another parameter, so its value is a whole number just like
// that of an integer parameter.
bool isIntValued(const ZT_parameter& r) {
    return r.type == k_integer || r.type == k_target;
}

// Both setFloat methods use this to refuse a write before anything is queued.
bool isMeterOrComplex(const ZT_parameter& r) {
    return r.type == k_meter || r.isComplex();
}

// Whole-number kinds travel as float too, which is exact up to 16777216; the getInt methods turn
// them back with scriptObjectToInt.
float readKind(ZT_ParaMan& manager, const ZT_parameter& r, int32_t kind) {
    switch (kind) {
        case kPropertyValue:
            return manager.getValue(r.ParamID, false);
        case kPropertyType:
            return float(r.type);
        case kPropertyId:
            return float(r.ParamID);
        case kPropertyMin:
            return r.minValue;
        case kPropertyMax:
            return r.maxValue;
        case kPropertyModuleID:
            return float(r.moduleIndex);
        case kPropertyModSource:
            // Under the mask, bit 0x10 must be set while 0x800000 and 0x100000 are both clear;
            // either of those two makes the answer 0 even for an integer parameter.
            return r.type == k_integer && (r.flags & 0x900010u) == 0x10u ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

// Converting a NaN or an out-of-range float to int32_t is undefined in C++, so both cases are
// caught first. The upper limit 2147483520 is the largest float below 2^31; 2147483647 itself
// would round up to 2^31 as a float and overflow.
int32_t scriptObjectToInt(float f) {
    if (!(f == f)) return 0;
    return int32_t(std::clamp(f, -2147483648.0f, 2147483520.0f));
}

// A script write enters like host automation. It also counts as given by
// the text being read: a read that resets the parameters its text did not
// name would otherwise undo the script's value at its end.
void queueWrite(ZT_ParaMan& manager, const ZT_parameter& r, float value) {
    // The change is queued first and the mark cleared afterwards through a fresh, non-const
    // lookup, since the caller's record is read-only here.
    manager.queueParameterChange(r.ParamID, true, value, float(kScriptSampleRate));
    if (ZT_parameter* record = manager.getRecord(r.ParamID)) {
        record->flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
    }
}

// Goes from a position in the module info list to the module itself: the info entry supplies the
// moduleIndex that getModule expects, so the two numbers must not be mixed up.
ZT_AudioObject* moduleAtInfo(ZT_AudioMan* audioMan, int32_t infoIndex) {
    const ZT_parameterModuleInfo* info = audioMan->getModuleInfo(infoIndex);
    return info ? audioMan->getModule(info->moduleIndex) : nullptr;
}

// The module a list and the segment-0 index select: any module 0-based,
// named modules 1-based (0 counts as 1); a negative index selects none.
ZT_AudioObject* selectModule(ZT_ParaMan& manager, const ZT_ModuleList& list, int32_t index) {
    ZT_AudioMan* audioMan = manager.getAudioMan();
    if (!audioMan || index < 0) return nullptr;
    if (list.any()) {
        return index < audioMan->getNumModules() ? moduleAtInfo(audioMan, index) : nullptr;
    }
    // With Name1 to Name3 found, indexes 0 and 1 both give list.indexes[0], 3 gives
    // list.indexes[2] and 4 gives none. A path without brackets keeps the default index 0 and so
    // reaches its single module.
    const int32_t k = std::max(index, 1);
    return k <= list.count ? audioMan->getModule(list.indexes[k - 1]) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Global

ZT_GlobalProperty::ZT_GlobalProperty(int32_t kind, ZT_AudioMan* audioMan)
    : m_kind(kind), m_audioMan(audioMan) {
    resultIsInt = 1;
}

// Without an audio manager both counts read as 0.
int32_t ZT_GlobalProperty::getInt(ZT_PScript&) {
    if (!m_audioMan) return 0;
    return m_kind == 0 ? m_audioMan->getNumModules() : m_audioMan->getNumParameters(false);
}

float ZT_GlobalProperty::getFloat(ZT_PScript& machine) {
    return float(getInt(machine));
}

// ---------------------------------------------------------------- Module[]

ZT_AnyModuleProperty::ZT_AnyModuleProperty(const ZT_ModuleList& modules, int32_t kind,
                                           ZT_ParaMan& manager)
    : m_modules(modules), m_kind(kind), m_manager(manager) {
    resultIsInt = 1;
}

ZT_AudioObject* ZT_AnyModuleProperty::findTarget() {
    return selectModule(m_manager, m_modules, indexValues[0]);
}

// A missing module is logged and reads as 0, so for "active" a script gets the same answer as for
// an inactive module. The case numbers follow the order of kModuleKinds in resolveObject.
int32_t ZT_AnyModuleProperty::getInt(ZT_PScript&) {
    ZT_AudioObject* module = findTarget();
    if (!module) {
        ZT_STD::printv("NO MODULE FOUND! %d\n", int32_t(indexValues[0]));
        return 0;
    }
    switch (m_kind) {
        case 0:
            return module->isSelfActive() ? 1 : 0;
        case 1:
            return module->getModuleIndex();
        default:
            return module->getParamCount();
    }
}

float ZT_AnyModuleProperty::getFloat(ZT_PScript& machine) {
    return float(getInt(machine));
}

// ---------------------------------------------------------------- Module[].Parameter[]

ZT_AnyParamProperty::ZT_AnyParamProperty(const ZT_ModuleList& modules, int32_t kind,
                                         ZT_ParaMan& manager)
    : m_modules(modules), m_kind(kind), m_manager(manager) {
    resultIsInt = kind == kPropertyType || kind == kPropertyId || kind == kPropertyModuleID ||
                  kind == kPropertyModSource;
}

// The second index is 0-based within the module and is added to the module's first parameter id:
// with first id 40 and 5 parameters, indexes 0 to 4 give ids 40 to 44 and 5 gives -1. This relies
// on a module's parameters having consecutive ids.
int32_t ZT_AnyParamProperty::findTarget() {
    ZT_AudioObject* module = selectModule(m_manager, m_modules, indexValues[0]);
    const int32_t index = indexValues[1];
    if (!module || index < 0 || index >= module->getParamCount()) return -1;
    const int32_t id = module->getFirstParameterID() + index;
    const ZT_parameter* r = m_manager.getRecord(id);
    if (!r) return -1;
    ZT_STD::printv("Module '%s' has %d Params, %d is '%s'\n", module->getName(),
                   module->getParamCount(), index, r->longName);
    return id;
}

// getFloat and getInt call each other, but never in a circle. Value, min and max are read here
// directly; the remaining kinds have resultIsInt set, and for those getInt reads directly. A
// change to the kinds listed here must be matched in the constructor, or the two would recurse
// without end.
float ZT_AnyParamProperty::getFloat(ZT_PScript& machine) {
    const ZT_parameter* r = m_manager.getRecord(findTarget());
    if (!r) return 0.0f;
    if (m_kind == kPropertyValue || m_kind == kPropertyMin || m_kind == kPropertyMax) {
        return readKind(m_manager, *r, m_kind);
    }
    return float(getInt(machine));
}

int32_t ZT_AnyParamProperty::getInt(ZT_PScript& machine) {
    const ZT_parameter* r = m_manager.getRecord(findTarget());
    if (!r) return 0;
    if (resultIsInt) return scriptObjectToInt(readKind(m_manager, *r, m_kind));
    return scriptObjectToInt(getFloat(machine));
}

void ZT_AnyParamProperty::setInt(int32_t value) {
    setFloat(float(value));
}

void ZT_AnyParamProperty::setFloat(float value) {
    // Only the value itself can be assigned; writing to a property such as .min is silently
    // ignored.
    if (m_kind != kPropertyValue) return;
    const ZT_parameter* r = m_manager.getRecord(findTarget());
    if (!r || isMeterOrComplex(*r) || (r->flags & (ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly))) {
        return;
    }
    queueWrite(m_manager, *r, value);
}

// ---------------------------------------------------------------- Name.Param

ZT_ParamProperty::ZT_ParamProperty(const Layout& layout, ZT_ParaMan& manager)
    : m_layout(layout), m_manager(manager) {}

// Computes the id as base + parameter * stride + sub * subStride. With base 20, strides 4 and 1
// and two of each, A[2].B[2] gives 20 + 4 + 1 = 25. In the direct form the second index already is
// the id and the counts are not consulted.
ZT_parameter* ZT_ParamProperty::findRecord() {
    const Layout& l = m_layout;
    if (l.direct) return m_manager.getRecord(indexValues[1]);
    // Script indexes are 1-based here, and 0 or a negative index counts as the first. With a
    // single candidate the index is ignored altogether, so the range checks below can fail only
    // for real families.
    auto pick = [](int32_t count, int32_t value) {
        return count >= 2 ? std::max(value - 1, 0) : 0;
    };
    const int32_t module = pick(l.moduleCount, indexValues[0]);
    const int32_t parameter = pick(l.parameterCount, indexValues[1]);
    const int32_t sub = pick(l.subCount, indexValues[2]);
    // The second test keeps the index inside baseIds, which has eight entries.
    if (module >= l.moduleCount || module >= 8) {
        ZT_STD::printv("ModuleIndex %d!\n", module);
        return nullptr;
    }
    if (parameter >= l.parameterCount) {
        ZT_STD::printv("ParamIndex %d!\n", parameter);
        return nullptr;
    }
    if (sub >= l.subCount) {
        ZT_STD::printv("SubParamIndex %d!\n", sub);
        return nullptr;
    }
    // resolveParameter stores a negative base for a selected module that lacks the parameter.
    // Adding strides to it could land on an unrelated record, so the access ends here.
    if (l.baseIds[module] < 0) return nullptr;
    return m_manager.getRecord(l.baseIds[module] + parameter * l.parameterStride +
                               sub * l.subStride);
}

float ZT_ParamProperty::getFloat(ZT_PScript& machine) {
    const ZT_parameter* r = findRecord();
    if (!r) return 0.0f;
    const int32_t kind = m_layout.kind;
    if (kind == kPropertyValue || kind == kPropertyMin || kind == kPropertyMax) {
        return readKind(m_manager, *r, kind);
    }
    return float(getInt(machine));
}

// Reads any kind straight from the record, which is why getFloat can hand the whole-number kinds
// over without a loop.
int32_t ZT_ParamProperty::getInt(ZT_PScript&) {
    const ZT_parameter* r = findRecord();
    return r ? scriptObjectToInt(readKind(m_manager, *r, m_layout.kind)) : 0;
}

void ZT_ParamProperty::setInt(int32_t value) {
    setFloat(float(value));
}

void ZT_ParamProperty::setFloat(float value) {
    if (m_layout.kind != kPropertyValue) return;
    const ZT_parameter* r = findRecord();
    if (!r || isMeterOrComplex(*r)) return;
    if (r->type == k_target) {
        // The value names a parameter that must be a modulatable float.
        if (!(value == value)) return;
        // Limiting comes before the conversion to int, so a huge value cannot overflow it. The NaN
        // test has to come earlier still, since clamp would pass a NaN through.
        const float limited = std::clamp(value, r->minValue, r->maxValue);
        const ZT_parameter* target = m_manager.getRecord(int32_t(limited));
        if (!target || target->type != k_float || !(target->flags & ZT_ParamFlag_Modulatable)) {
            return;
        }
        // The fraction is dropped so that the queued value names exactly the parameter just
        // checked: 12.7 checks record 12 and queues 12.0.
        value = std::trunc(limited);
    }
    if ((r->flags & kNotWritable) || (r->selectorOptions & 0x10u)) return;
    ZT_STD::printv("setting Parameter %d (%s) to %.2f\n", r->ParamID, r->longName, double(value));
    queueWrite(m_manager, *r, value);
}

// ---------------------------------------------------------------- ParamKeyWords

ParamKeyWords::ParamKeyWords(ZT_ParaMan& manager) : m_manager(manager) {}

// Ownership passes to addAccessor; the returned pointer is for use only, and the caller must not
// delete it.
ZTM_ObjectProperty* ParamKeyWords::keep(ZTM_ObjectProperty* accessor) {
    addAccessor(std::unique_ptr<ZTM_ObjectAccessor>(accessor));
    return accessor;
}

ZT_AudioObjectMethod* ParamKeyWords::resolveMethod(const ZT_ScriptPath& path) {
    // Global without brackets is no module, so it has no methods.
    if (path.count < 2 || (std::strcmp(path.segments[0], "Global") == 0 && !path.indexed[0])) {
        return nullptr;
    }
    ZT_ModuleList modules;
    // Module[] names no module that could make the accessor.
    if (!selectModules(path, modules) || modules.any()) return nullptr;
    ZT_AudioMan* audioMan = m_manager.getAudioMan();
    ZT_AudioObject* first = audioMan ? audioMan->getModule(modules.indexes[0]) : nullptr;
    if (!first) return nullptr;
    // The module sees the path without its own name: "Name.a.b" reaches it as two segments, "a"
    // and "b". Only the first selected module is asked, so it decides for a whole numbered family
    // whether the method exists.
    std::unique_ptr<ZT_AudioObjectMethod> method =
        first->createScriptMethod(path.segments + 1, path.count - 1, modules.indexes[0]);
    if (!method) return nullptr;
    for (int32_t k = 0; k < modules.count; ++k) {
        if (ZT_AudioObject* module = audioMan->getModule(modules.indexes[k])) {
            ZT_STD::printv("Adding to ZT_AudioObjectMethod: '%s'\n", module->getName());
            method->addModule(module);
        }
    }
    // The plain pointer has to be taken before the move, which leaves method empty.
    ZT_AudioObjectMethod* answer = method.get();
    addAccessor(std::move(method));
    return answer;
}

// ---------------------------------------------------------------- methods

ZT_AudioObjectMethod::ZT_AudioObjectMethod(const char* signature) {
    // Reads at most nine characters: the result letter and eight argument letters. "FFi" gives
    // result F, arguments "Fi" and signatureLength 3, so the length includes the result letter. A
    // null or empty signature leaves resultLetter 0 and the length 0.
    const size_t length = signature ? strnlen(signature, kMaxArguments + 1) : 0;
    resultLetter = length > 0 ? signature[0] : 0;
    // At most eight letters are copied into the nine zeroed bytes, so the terminator survives.
    if (length > 1) std::memcpy(argumentLetters, signature + 1, length - 1);
    signatureLength = int32_t(length);
    resultIsInt = resultLetter == 'I';
}

// Null modules and those beyond the eighth are dropped silently. The order of calls matters,
// because targetModule selects by position.
void ZT_AudioObjectMethod::addModule(ZT_AudioObject* module) {
    if (module && moduleCount < 8) modules[moduleCount++] = module;
}

ZT_AudioObject* ZT_AudioObjectMethod::targetModule() const {
    // A single module is returned whatever the index says; only a family of two or more is
    // range-checked.
    if (moduleCount <= 1) return moduleCount == 1 ? modules[0] : nullptr;
    const int32_t k = std::max<int32_t>(indexValues[0], 1);
    return k <= moduleCount ? modules[k - 1] : nullptr;
}

namespace {

// Shared by the float and the int tables; the return type follows the table's elements field. The
// count is zeroed first, so each failing path returns null together with 0.
template <class Table>
auto arrayAt(const Table& table, int32_t slot, int32_t& count) -> decltype(table[0].elements) {
    count = 0;
    if (slot < 0 || slot >= ZT_PScript::kMaxArrays || !table[slot].elements) return nullptr;
    count = table[slot].count;
    return table[slot].elements;
}

}  // namespace

float* ZT_AudioObjectMethod::floatArray(ZT_PScript& machine, int32_t slot, int32_t& count) {
    return arrayAt(machine.floatArrays, slot, count);
}

int32_t* ZT_AudioObjectMethod::intArray(ZT_PScript& machine, int32_t slot, int32_t& count) {
    return arrayAt(machine.intArrays, slot, count);
}

// ---------------------------------------------------------------- path texts

ZT_ScriptPath ZT_ScriptPath::split(const char* text) {
    // Null text gives count 0, while empty text gives one empty segment. The brackets are not
    // parsed: indexed and registers keep their defaults.
    ZT_ScriptPath p;
    if (!text) return p;
    p.count = 1;
    int32_t current = 0, length = 0;
    for (const char* c = text; *c; ++c) {
        if (*c != '.') {
            // Stopping at 31 characters leaves the last byte of the zeroed segment as its
            // terminator.
            if (length < 31) p.segments[current][length++] = *c;
            continue;
        }
        if (p.count == kMaxSegments) {
            ZT_STD::printv("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
        } else {
            current = p.count++;
        }
        // Matters when the eighth segment is reused: without it, a shorter new text would keep the
        // tail of the old one.
        std::memset(p.segments[current], 0, sizeof p.segments[current]);
        length = 0;
    }
    return p;
}

// Expects an empty list, since numbered modules are appended to whatever count it already has.
// Returns false when no module matches.
bool ParamKeyWords::selectModules(const ZT_ScriptPath& path, ZT_ModuleList& modules) {
    const char* name = path.segments[0];
    if (path.indexed[0] && std::strcmp(name, "Module") == 0) {
        modules.count = 1;
        // The entry -1 is what ZT_ModuleList::any() recognises. It is not a module index and must
        // not reach getModule, so callers test any() first.
        modules.indexes[0] = -1;
        return true;
    }
    if (path.indexed[0]) {
        for (int32_t n = 1; n <= 8; ++n) {
            const std::string numbered = fmt::format("{}{}", name, n);
            const int32_t index = m_manager.findModuleByName(numbered.c_str());
            // Numbering must start at 1 without gaps: with Name1, Name2 and Name4 present, only
            // the first two are taken.
            if (index < 0) break;
            modules.indexes[modules.count++] = index;
        }
        if (modules.count == 0) return false;
        ZT_STD::printv("found Object Array: %s\n", name);
        return true;
    }
    const int32_t index = m_manager.findModuleByName(name);
    if (index < 0) return false;
    modules.count = 1;
    modules.indexes[0] = index;
    return true;
}

ZTM_ObjectProperty* ParamKeyWords::resolveObject(const ZT_ScriptPath& path) {
    if (path.count < 2) return nullptr;
    const char* second = path.segments[1];
    if (std::strcmp(path.segments[0], "Global") == 0 && !path.indexed[0]) {
        return resolveGlobal(path);
    }
    ZT_ModuleList modules;
    if (!selectModules(path, modules)) return nullptr;
    // Tested before parameter names, so Name.id means the module's index even if the module has a
    // parameter called "id". With brackets on the second segment the words are not special.
    if (path.count == 2 && !path.indexed[1]) {
        static const char* kModuleKinds[] = {"active", "id", "numParameters"};
        for (int32_t kind = 0; kind < 3; ++kind) {
            if (std::strcmp(second, kModuleKinds[kind]) == 0) {
                return keep(new ZT_AnyModuleProperty(modules, kind, m_manager));
            }
        }
    }
    if (std::strcmp(second, "Parameter") == 0 && path.indexed[1]) {
        if (path.count >= 4) {
            ZT_STD::printv("Cannot directly access parameters of Module[] or Parameter[]/n");
            return nullptr;
        }
        // Two segments mean the value; a third must be a known kind, otherwise the path stays
        // unresolved.
        const int32_t kind = path.count == 2 ? kPropertyValue : kindOf(path.segments[2]);
        if (kind < 0) return nullptr;
        return keep(new ZT_AnyParamProperty(modules, kind, m_manager));
    }
    // A parameter name can be looked up only in a known module, and Module[] leaves the module
    // open until the access.
    if (modules.any()) {
        if (path.count >= 3) ZT_STD::printv("Cannot directly access parameters of Module[]/n");
        return nullptr;
    }
    return resolveParameter(path, modules);
}

ZTM_ObjectProperty* ParamKeyWords::resolveGlobal(const ZT_ScriptPath& path) {
    const char* second = path.segments[1];
    if (path.count == 2 && std::strcmp(second, "numModules") == 0) {
        return keep(new ZT_GlobalProperty(0, m_manager.getAudioMan()));
    }
    if (path.count == 2 && std::strcmp(second, "numParameters") == 0) {
        return keep(new ZT_GlobalProperty(1, m_manager.getAudioMan()));
    }
    if (std::strcmp(second, "Parameter") != 0 || !path.indexed[1] || path.count > 3) {
        return nullptr;
    }
    ZT_ParamProperty::Layout layout;
    layout.direct = true;
    layout.parameterCount = m_manager.getParameterCount();
    if (path.count == 3) {
        layout.kind = kindOf(path.segments[2]);
        // An unknown word gives -1 here and ends the resolution; the default kPropertyValue
        // applies only to the two-segment form.
        if (layout.kind < 1) return nullptr;
    }
    auto* p = new ZT_ParamProperty(layout, m_manager);
    // The index is not known while resolving, so record 0 decides whether min and max count as
    // int. The value is treated as float, and the remaining kinds as int.
    const ZT_parameter* first = m_manager.getRecord(0);
    if (layout.kind == kPropertyMin || layout.kind == kPropertyMax) {
        p->resultIsInt = first && isIntValued(*first);
    } else {
        p->resultIsInt = layout.kind != kPropertyValue;
    }
    return keep(p);
}

namespace {

// The ids of name1, name2, ... (as `format` builds them) in one module:
// count of consecutive names from 1, the first id and the stride between
// the first two.
struct Numbered {
    int32_t count = 0;
    int32_t first = -1;
    // Stays 0 when only one name exists; the single entry then sits at the base id.
    int32_t stride = 0;
};

// Stops at the first missing name. Ids 10, 14 and 18 give first 10, stride 4 and count 3, and
// findRecord later reaches the third as 10 + 2 * 4. Only the first two ids are measured, so the
// names must be evenly spaced for the computed ids to be right.
template <class Build>
Numbered findNumbered(ZT_ParaMan& manager, int32_t module, Build build) {
    Numbered n;
    for (int32_t k = 1; k <= kMaxNumbered; ++k) {
        const std::string name = build(k);
        const int32_t id = manager.findParameterByName(module, name.c_str());
        if (id < 0) break;
        if (k == 1) n.first = id;
        if (k == 2) n.stride = id - n.first;
        n.count = k;
    }
    return n;
}

}  // namespace

ZTM_ObjectProperty* ParamKeyWords::resolveParameter(const ZT_ScriptPath& path,
                                                    const ZT_ModuleList& modules) {
    const int32_t count = path.count;
    const char* a = path.segments[1];
    ZT_ParamProperty::Layout layout;
    layout.moduleCount = modules.count;
    const int32_t module = modules.indexes[0];
    std::string baseName;

    // A kind word in third place wins over a sub-parameter: Name.A.id asks for the id of "A" and
    // does not look for a parameter "A id".
    const bool kindThird = count == 3 && kindOf(path.segments[2]) > 0;
    if (count == 2 || kindThird) {
        layout.kind = kindThird ? kindOf(path.segments[2]) : kPropertyValue;
        if (path.indexed[1]) {
            const Numbered n = findNumbered(m_manager, module,
                                            [&](int32_t k) { return fmt::format("{}{}", a, k); });
            if (n.count == 0) return nullptr;
            ZT_STD::printv("found Object Param Array: %s\n", a);
            layout.parameterCount = n.count;
            layout.parameterStride = n.stride;
            baseName = fmt::format("{}1", a);
        } else {
            baseName = a;
        }
    } else if (count == 3 || (count == 4 && kindOf(path.segments[3]) > 0)) {
        const char* b = path.segments[2];
        ZT_STD::printv("%s must be subparametized\n", a);
        layout.kind = count == 4 ? kindOf(path.segments[3]) : kPropertyValue;
        const bool ia = path.indexed[1], ib = path.indexed[2];
        if (ia) {
            // Each direction is counted with the other held at 1. For A[i].B[j] this loop tries
            // "A1 B1", "A2 B1" and so on, the one below "A1 B1", "A1 B2" and so on, which gives
            // two independent strides from the same first record.
            const Numbered n = findNumbered(m_manager, module, [&](int32_t k) {
                return ib ? fmt::format("{}{} {}1", a, k, b) : fmt::format("{}{} {}", a, k, b);
            });
            if (n.count == 0) return nullptr;
            layout.parameterCount = n.count;
            layout.parameterStride = n.stride;
        }
        if (ib) {
            const Numbered n = findNumbered(m_manager, module, [&](int32_t k) {
                return ia ? fmt::format("{}1 {}{}", a, b, k) : fmt::format("{} {}{}", a, b, k);
            });
            if (n.count == 0) return nullptr;
            layout.subCount = n.count;
            layout.subStride = n.stride;
        }
        // Must spell the name that both searches start from, because the strides are counted from
        // that record: "A1 B1", "A1 B", "A B1" or "A B".
        baseName = fmt::format("{}{} {}{}", a, ia ? "1" : "", b, ib ? "1" : "");
    } else {
        return nullptr;
    }

    // The record base in each module: the same parameter name there.
    for (int32_t k = 0; k < modules.count && k < 8; ++k) {
        // Only the base is looked up per module. Counts and strides come from the first module and
        // are applied to the others, so numbered modules need the same parameter layout.
        layout.baseIds[k] = m_manager.findParameterByName(modules.indexes[k], baseName.c_str());
    }
    // The first module must have the parameter, since its type decides resultIsInt for the whole
    // family. Others may lack it; findRecord then gives none for them.
    const ZT_parameter* first = m_manager.getRecord(layout.baseIds[0]);
    if (!first) return nullptr;
    auto* p = new ZT_ParamProperty(layout, m_manager);
    const int32_t kind = layout.kind;
    p->resultIsInt = (kind == kPropertyValue || kind == kPropertyMin || kind == kPropertyMax)
                         ? isIntValued(*first)
                         : 1;
    const std::string trace =
        fmt::format("found {} x {}, striding {} [{} x {}], in {} * {}\n", layout.parameterCount,
                    baseName, layout.parameterStride, layout.subCount, layout.subStride,
                    layout.moduleCount, path.segments[0]);
    // The finished text goes through "%s" so that a percent sign in a script's names is not taken
    // for a format instruction.
    ZT_STD::printv("%s", trace.c_str());
    return keep(p);
}
