/*
 * Gives patch tests a module with its values in a state block, and an engine that holds three such
 * modules. The PatchModule constructor fills a table of parameter records; getParameterInfo and
 * getParameterAddress then answer for the same local index, one with the record, the other with
 * the value's place in State. PatchEngine adds the modules and engages the engine, after which
 * tests reach a parameter by module and parameter name through id(), or pass whole patch texts
 * through write() and read().
 */
#include "tests/ZentrixFrame/support/PatchEngine.h"

#include <cstring>

#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_TextField.h"

namespace ZT_Test {

namespace {

const ZT_ValueName kModes[4] = {"Saw", "Square", "Sine", "Noise"};

}  // namespace

PatchModule::PatchModule(ZT_AudioMan* audioMan, const char* name, std::vector<std::string> sources)
    : ZT_AudioObject(audioMan, name), sourceNames(std::move(sources)) {
    // Sized once, before any record is handed out: getParameterInfo returns pointers into this
    // vector, and a later resize could leave them dangling.
    records.resize(kCount);
    records[kLevel] = makeRecord("Level", "Level", k_float, 0, 10, 1,
                                 ZT_ParamFlag_Smoothed | ZT_ParamFlag_Automatable);
    records[kMode] = makeRecord("Mode", "Mode", k_integer, 0, 3, 0, ZT_ParamFlag_ValueNameInPatch);
    records[kSrc] = makeRecord("Src", "Source", k_integer, 0, 0, 0, ZT_ParamFlag_ModSource);
    records[kSub] = makeRecord("Sub", "Subset", k_integer, 0, 0, 0,
                               ZT_ParamFlag_ModSource | ZT_ParamFlag_SubsetSource);
    records[kTgt] = makeRecord("Tgt", "Target", k_target, -1, 0, -1);
    records[kBlob] = makeRecord("Blob", "Blob", k_complexBinary, 0, 64, 0);
    records[kText] = makeRecord("Text", "Text", k_complexText, 0, 40, 0);
    records[kStep] = makeRecord("Step", "Step", k_integer, 0, 100, 5, ZT_ParamFlag_Automatable);
    records[kInst] = makeRecord("Inst", "Instance", k_integer, 0, 1, 0, ZT_ParamFlag_Instance);
    records[kBytes] = makeRecord("Bytes", "Bytes", k_complex, 0, 8, 0, ZT_ParamFlag_ByteSequence);
    setParamCount(kCount);
    // Must match sourceNames, which getModSourceInfo indexes with no range check of its own.
    setModSourceCount(int32_t(sourceNames.size()));
}

PatchModule::~PatchModule() = default;

ZT_parameter* PatchModule::getParameterInfo(int32_t index) {
    return index >= 0 && index < kCount ? &records[size_t(index)] : nullptr;
}

// Null while there is no state block, for kTgt and for an index outside the table. With
// blobMissing set, kBlob has no address either, though its record stays in the table.
void* PatchModule::getParameterAddress(int32_t index) {
    State* s = state();
    if (!s) return nullptr;
    switch (index) {
        case kLevel:
            return &s->level;
        case kMode:
            return &s->mode;
        case kSrc:
            return &s->src;
        case kSub:
            return &s->sub;
        case kBlob:
            return blobMissing ? nullptr : s->blob;
        case kText:
            return s->text;
        case kStep:
            return &s->step;
        case kInst:
            return &s->inst;
        case kBytes:
            return s->bytes;
        default:
            return nullptr;  // the reference lives in the value table only
    }
}

int32_t PatchModule::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index != kMode) return 0;
    names = kModes;
    return 4;
}

void PatchModule::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    std::memset(entry, 0, sizeof *entry);
    ZT_copyTextField(entry->name, sizeof entry->name, sourceNames[size_t(index)].c_str());
    // Only the first source gets the subset kind: for {"OscA", "OscB"}, OscA has 0x400000 and OscB
    // has 0.
    entry->kind = index == 0 ? 0x400000 : 0;
    entry->defined = 1;
}

bool PatchModule::resetComplexParameter(int32_t index) {
    if (index != kBlob || !resetsBlob) return false;
    ++complexResets;
    // A non-zero fill, so a block reset here can be told from one that was merely zeroed.
    std::memset(state()->blob, 0xEE, sizeof state()->blob);
    return true;
}

// ---------------------------------------------------------------- PatchEngine

PatchEngine::PatchEngine(const std::function<void(TestEngine&)>& before) {
    engine.audioMan.setXYLayout(2, 1);
    if (before) before(engine);
    // Modules added by `before` are already in place, so they come ahead of these three; engage()
    // follows once all are added.
    osc = engine.add(new PatchModule(&engine.audioMan, "OSC1: Osc One", {"OscA", "OscB"}));
    env1 = engine.add(new PatchModule(&engine.audioMan, "ENV1: Env One", {"Env3"}));
    env2 = engine.add(new PatchModule(&engine.audioMan, "ENV2: Env Two", {"Env4"}));
    engine.engage();
}

PatchEngine::~PatchEngine() = default;

// Gives -1 when the lookup finds no such parameter; value() and set() pass that on as the ID.
int32_t PatchEngine::id(const char* module, const char* parameter) {
    const ZT_parameter* r = engine.audioMan.findParameter(module, parameter);
    return r ? r->ParamID : -1;
}

float PatchEngine::value(const char* module, const char* parameter) {
    return engine.core->getValue(id(module, parameter), false);
}

void PatchEngine::set(const char* module, const char* parameter, float v) {
    engine.core->setParam(id(module, parameter), true, v, 48000.0f);
}

std::string PatchEngine::write(const char* prefix) {
    int32_t length = 0;
    const char* text = engine.core->writeState(&length, false, prefix);
    // Built from the reported length rather than up to a terminator, so a wrong length shows in
    // the result. A null text gives an empty string.
    return text ? std::string(text, size_t(length)) : std::string();
}

void PatchEngine::read(const std::string& text, int32_t mode) {
    engine.audioMan.setStateInfo(text.data(), int32_t(text.size()), mode);
}

}  // namespace ZT_Test
