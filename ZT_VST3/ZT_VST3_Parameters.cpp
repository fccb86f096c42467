// The edit-controller side: what the host learns about parameters, the
// conversions between normalised values, plain values and text, MIDI
// controller mapping, units and the program list. Everything is answered
// from the engine's parameter records; a VornParameter is built for the
// length of one call where a record must become VST3 information.
//
// Declared parameters, by index: the P published engine parameters, then
// the 2,080 controller parameters (controller x 16 + channel), then the
// program-change parameter (not for Cubase and Nuendo, which offer their
// own program handling and would show it twice).
//
// Unknown ids answer kInvalidArgument; the value conversions, which have no
// result code, answer 2.0 for them (outside every normalised range).
#include <cmath>
#include <cstring>
#include <string>

#include "Platform/VST3/ZT_Vst3String.h"
#include "ZT_VST3/ZT_VST3_Guard.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "ZT_VST3/ZT_VST3_Values.h"
#include "ZT_VST3/ZT_VST3_VornParameter.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

using namespace ZT_Vst3;
using ZT_VST3_Values::midiValue;

namespace {

constexpr ParamValue kUnknownId = 2.0;  // the numeric value of kInvalidArgument
constexpr int32 kPrograms = 128;

void printText(const std::string& text, TChar* out) {
    copyUtf16(text, out, 128);
}

}  // namespace

// ---------------------------------------------------------------- lookups

bool ZT_VST3_Processor::isMidiStyle(ParamID id) const {
    return (id >= kVST3ParamMidiBase && id < kVST3ParamMidiBase + ParamID(kControllerParams)) ||
           (id == kVST3ParamProgram && !m_cubaseMode);
}

ZT_parameter* ZT_VST3_Processor::publishedRecord(ParamID id) const {
    if (!m_audioMan || id >= kVST3ParamUnpublishedBase ||
        int32_t(id) >= m_audioMan->getNumParameters(true))
        return nullptr;
    return m_audioMan->getParamInfo(int32_t(id), true);
}

// ---------------------------------------------------------------- parameter information

int32 ZT_VST3_Processor::getParameterCount() {
    return ZT_VST3_guard("getParameterCount", 0, [&]() -> int32 {
        const MainThreadEntry entry(*this);
        if (!m_audioMan) return 0;
        return m_audioMan->getNumParameters(true) + kControllerParams + (m_cubaseMode ? 0 : 1);
    });
}

tresult ZT_VST3_Processor::getParameterInfo(int32 index, ParameterInfo& info) {
    return ZT_VST3_guard("getParameterInfo", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (!m_audioMan || index < 0) return kInvalidArgument;
        const int32 published = m_audioMan->getNumParameters(true);
        if (index < published) {
            const ZT_parameter* r = m_audioMan->getParamInfo(index, true);
            if (r == nullptr) return kInvalidArgument;
            // Every field is written: hosts hand in records they never cleared.
            info = VornParameter(*r).info();
            info.id = ParamID(r->publishedIndex);
            info.flags = (r->flags & ZT_ParamFlag_Automatable) ? kCanAutomate : 0;
            if (ZT_VST3_Values::isBypassName(*r)) {
                info.flags |= kIsBypass;
                info.stepCount = 1;
            }
            return kResultOk;
        }
        std::memset(&info, 0, sizeof info);
        if (index < published + kControllerParams) {
            const int32 k = index - published;
            info.id = kVST3ParamMidiBase + ParamID(k);
            const std::string title = "CC " + std::to_string(k / kMidiChannels) + ", CH " +
                                      std::to_string(k % kMidiChannels + 1);
            copyUtf16(title, info.title);
            copyUtf16(title, info.shortTitle);
            info.stepCount = 127;
            info.unitId = kRootUnitId;
            return kResultOk;
        }
        if (index == published + kControllerParams && !m_cubaseMode) {
            info.id = kVST3ParamProgram;
            copyUtf16("Program", info.title);
            copyUtf16("PRG", info.shortTitle);
            info.stepCount = 127;
            info.unitId = kRootUnitId;
            info.flags = kIsProgramChange;
            return kResultOk;
        }
        return kInvalidArgument;
    });
}

// ---------------------------------------------------------------- conversions

tresult ZT_VST3_Processor::getParamStringByValue(ParamID id, ParamValue v, TChar* string) {
    return ZT_VST3_guard("getParamStringByValue", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (!m_audioMan) return kInvalidArgument;
        if (isMidiStyle(id)) {
            printText(std::to_string(midiValue(v)), string);
            return kResultOk;
        }
        const ZT_parameter* r = publishedRecord(id);
        if (r == nullptr) return kInvalidArgument;
        const VornParameter p(*r);
        if (r->type == k_integer) {
            const ZT_ValueName* names = nullptr;
            const int32_t count = m_audioMan->getParameterValueStrings(int32_t(id), names, true);
            // The name of the value the host asks about, not of the
            // parameter's current value.
            const double k = std::trunc(p.toPlain(v) - r->minValue);
            if (names != nullptr && k >= 0.0 && k < double(count)) {
                const ZT_ValueName& name = names[int32_t(k)];
                printText(std::string(name, strnlen(name, sizeof name)), string);
                return kResultOk;
            }
        }
        p.toString(v, string);
        return kResultOk;
    });
}

tresult ZT_VST3_Processor::getParamValueByString(ParamID id, TChar* string, ParamValue& v) {
    return ZT_VST3_guard("getParamValueByString", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (!m_audioMan) return kInvalidArgument;
        if (isMidiStyle(id)) {
            int64_t n = 0;
            if (!scanInt(string, 128, n)) return kInvalidArgument;
            v = double(n) / 127.0;
            return kResultOk;
        }
        const ZT_parameter* r = publishedRecord(id);
        if (r == nullptr) return kInvalidArgument;
        // Text that is no number leaves the value alone, and says so.
        return VornParameter(*r).fromString(string, v) ? kResultOk : kResultFalse;
    });
}

ParamValue ZT_VST3_Processor::normalizedParamToPlain(ParamID id, ParamValue v) {
    return ZT_VST3_guard("normalizedParamToPlain", kUnknownId, [&]() -> ParamValue {
        if (id == kVST3ParamProgram && !m_cubaseMode) return std::fmin(v * 127.0, 127.0);
        if (isMidiStyle(id)) return std::floor(float(v) * 127.0f + 0.5f);
        const ZT_parameter* r = publishedRecord(id);
        if (r == nullptr) return kUnknownId;
        if (r->maxValue == r->minValue) return r->minValue;
        const double plain = r->minValue + (double(r->maxValue) - r->minValue) * v;
        // A stepped value is a step: hosts keep normalised values in single
        // precision, and k / n in floats times n can land just below k
        // (5 / 6 gives 4.99999988), which a host that truncates shows as
        // the step below.
        return r->type == k_integer ? std::floor(plain + 0.5) : plain;
    });
}

ParamValue ZT_VST3_Processor::plainParamToNormalized(ParamID id, ParamValue plain) {
    return ZT_VST3_guard("plainParamToNormalized", kUnknownId, [&]() -> ParamValue {
        if (isMidiStyle(id)) return plain / 127.0;
        const ZT_parameter* r = publishedRecord(id);
        return r != nullptr ? ZT_VST3_Values::normalised(*r, plain) : kUnknownId;
    });
}

ParamValue ZT_VST3_Processor::getParamNormalized(ParamID id) {
    return ZT_VST3_guard("getParamNormalized", kUnknownId, [&]() -> ParamValue {
        if (id == kVST3ParamProgram && !m_cubaseMode) return currentProgram() / 127.0;
        if (isMidiStyle(id)) return controllerValue(int32(id - kVST3ParamMidiBase)) / 127.0;
        const ZT_parameter* r = publishedRecord(id);
        if (r == nullptr) return kUnknownId;
        return ZT_VST3_Values::normalised(*r, m_audioMan->getParameterValue(int32_t(id), true));
    });
}

tresult ZT_VST3_Processor::setParamNormalized(ParamID id, ParamValue v) {
    return ZT_VST3_guard("setParamNormalized", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (!m_audioMan) return kResultFalse;
        if (std::isnan(v)) return kInvalidArgument;
        if (id == kVST3ParamProgram && !m_cubaseMode) {
            const int32 program = midiValue(v);
            if (program != currentProgram()) selectProgram(program);
            return kResultOk;
        }
        if (isMidiStyle(id)) {
            setControllerValue(int32(id - kVST3ParamMidiBase), v, 0, false);
            return kResultOk;
        }
        const ZT_parameter* r = publishedRecord(id);
        if (r == nullptr) return kInvalidArgument;
        const float plain = r->maxValue == r->minValue
                                ? r->minValue
                                : r->minValue + (r->maxValue - r->minValue) * float(v);
        m_audioMan->setParameterValue(int32_t(id), true, plain);
        viewParameterChanged(r->ParamID, plain);
        return kResultOk;
    });
}

tresult ZT_VST3_Processor::setComponentState(IBStream*) {
    return ZT_VST3_guard("setComponentState", kInternalError, [&]() -> tresult {
        const MainThreadEntry entry(*this);
        // Component and controller are one object: the state was read
        // already. Hosts that keep their own copy of the values (from the
        // declared defaults on) learn here that the engine's may differ: a
        // new instance plays its default patch, a restored one its state.
        requestRestart(kParamValuesChanged);
        return kResultOk;
    });
}

// ---------------------------------------------------------------- MIDI mapping

tresult ZT_VST3_Processor::getMidiControllerAssignment(int32, int16_t channel, CtrlNumber number,
                                                       ParamID& id) {
    // Every bus maps the same way. Controllers beyond pitch bend (the
    // program change 130) and channels beyond 16 have no parameter.
    if (channel < 0 || channel >= kMidiChannels || number < 0 || number >= kMidiControllers)
        return kResultFalse;
    id = kVST3ParamMidiBase + ParamID(kMidiChannels * number + channel);
    return kResultOk;
}

// ---------------------------------------------------------------- units and programs

int32 ZT_VST3_Processor::getUnitCount() {
    return ZT_VST3_guard("getUnitCount", 1, [&]() -> int32 {
        const MainThreadEntry entry(*this);
        return (m_audioMan ? m_audioMan->getNumModules() : 0) + 1;
    });
}

tresult ZT_VST3_Processor::getUnitInfo(int32 index, UnitInfo& info) {
    return ZT_VST3_guard("getUnitInfo", kInternalError, [&]() -> tresult {
        const MainThreadEntry entry(*this);
        if (index < 0) return kInvalidArgument;
        std::memset(&info, 0, sizeof info);
        if (index == 0) {
            info.id = kRootUnitId;
            info.parentUnitId = kNoParentUnitId;
            copyUtf16("Root", info.name);
            // The root unit names the program list only where one exists.
            info.programListId = m_cubaseMode ? kNoProgramListId : 0;
            return kResultOk;
        }
        const ZT_parameterModuleInfo* m =
            m_audioMan ? m_audioMan->getModuleInfo(index - 1) : nullptr;
        if (m == nullptr) return kInvalidArgument;
        info.id = index;
        info.parentUnitId = kRootUnitId;
        copyUtf16(std::string(m->longName, strnlen(m->longName, sizeof m->longName)), info.name);
        info.programListId = kNoProgramListId;
        return kResultOk;
    });
}

int32 ZT_VST3_Processor::getProgramListCount() {
    return m_cubaseMode ? 0 : 1;
}

tresult ZT_VST3_Processor::getProgramListInfo(int32 index, ProgramListInfo& info) {
    if (m_cubaseMode) return kNotImplemented;
    if (index != 0) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.id = 0;
    copyUtf16("program", info.name);
    info.programCount = kPrograms;
    return kResultOk;
}

tresult ZT_VST3_Processor::getProgramName(ProgramListID, int32 index, TChar* name) {
    return ZT_VST3_guard("getProgramName", kInternalError, [&]() -> tresult {
        const MainThreadEntry entry(*this);
        if (m_cubaseMode) return kNotImplemented;
        // The engine's MIDI programs of the current bank, by program number.
        char text[64] = {};
        if (m_audioMan && m_audioMan->getMidiProgramName(index, text, int32_t(sizeof text)) &&
            text[0] != 0) {
            printText(text, name);
        } else {
            printText("Program " + std::to_string(index), name);
        }
        return kResultOk;
    });
}

tresult ZT_VST3_Processor::hasProgramPitchNames(ProgramListID, int32) {
    return kNotImplemented;
}

UnitID ZT_VST3_Processor::getSelectedUnit() {
    return kRootUnitId;
}

tresult ZT_VST3_Processor::selectUnit(UnitID id) {
    return id == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult ZT_VST3_Processor::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unit) {
    unit = kRootUnitId;
    return kResultOk;
}
