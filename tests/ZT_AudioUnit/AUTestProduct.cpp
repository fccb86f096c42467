/*
 * Builds the engine, module and components that the Audio Unit tests play against, and records
 * what the front end hands to the engine. A test unit stores the wanted bus layout in a file-wide
 * variable and then opens a component, whose engine comes from a factory that reads that variable,
 * so the layout has to be set before the unit is opened. The engine logs programs, render modes,
 * state texts and the render record, then passes rendering on to its base class, while the module
 * turns gain and note level into audible output. Tests reach the engine by casting down from the
 * opened unit.
 */
#include "tests/ZT_AudioUnit/AUTestProduct.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "Platform/AudioUnit/AUEntry.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"

namespace ZT_Test {

namespace {

// In the order of Mode's values 1 to 3. getValueStrings returns the length of this table as a
// literal 3, so the two change together.
const ZT_ValueName kModeNames[] = {"Low", "Mid", "High"};

// The engine factory receives only a plugin ID, so the layout travels through this variable. It
// keeps its value until the next useTestEngines call, also from one test to the next.
AUTestLayout g_layout;

// The engine factory of the test classes: a test engine with the layout
// the test asked for last.
std::unique_ptr<ZT_AudioMan> makeTestEngine(int32_t pluginID) {
    return std::make_unique<AUTestEngine>(pluginID, g_layout);
}

// The two classes on the test engine; the entry points and the factory the
// tests register make these.
class TestEffect : public ZentrixAU {
public:
    explicit TestEffect(AudioComponentInstance instance) : ZentrixAU(instance, &makeTestEngine) {}
};
class TestInstrument : public ZentrixMD {
public:
    explicit TestInstrument(AudioComponentInstance instance)
        : ZentrixMD(instance, &makeTestEngine) {}
};

OSStatus testEffectEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<TestEffect>(params, storage);
}
OSStatus testInstrumentEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<TestInstrument>(params, storage);
}
AudioComponentPlugInInterface* testInstrumentFactory(const AudioComponentDescription* d) {
    return ZT_AU::ComponentFactory<TestInstrument>(d);
}

ZT_parameter record(const char* shortName, int32_t type, const char* unit, float minimum,
                    float maximum, float defaultValue, uint32_t flags) {
    return TestProduct::parameterRecord(shortName, shortName, type, unit, minimum, maximum,
                                        defaultValue, flags);
}

}  // namespace

// ---------------------------------------------------------------- module

AUTestModule::AUTestModule(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "Tst: Test") {
    // Added to the mask with |= so that bits already set by the base class survive.
    m_typeMask |= ZT_TYPE_MidiChain;
    setNumChannels(2);
    setParamCount(kCountOfParameters);
    // The first three records carry this flag. The others pass 0 and are addressed through
    // TestUnit::internal instead.
    constexpr uint32_t kPublished = ZT_ParamFlag_Automatable;
    m_records[kGain] = record("Gain", k_float, "LinearGain", 0, 2, 1, kPublished);
    m_records[kMode] = record("Mode", k_integer, "", 1, 3, 1, kPublished);
    m_records[kWarmth] = record("Warmth", k_float, "Warmth", 0, 1, 0, kPublished);
    m_records[kDepth] = record("Depth", k_float, "", -1, 1, 0, 0);
    m_records[kCount] = record("Count", k_integer, "", 0, 10, 0, 0);
    m_records[kLevel] = record("Level", k_meter, "", 0, 1, 0, 0);
    // The maximum of 64 matches the size of State::blob.
    m_records[kBlob] = record("Blob", k_complexBinary, "", 0, 64, 0, 0);
}

ZT_parameter* AUTestModule::getParameterInfo(int32_t index) {
    return index >= 0 && index < kCountOfParameters ? &m_records[index] : nullptr;
}

// Gives null until the state block exists, and for an unknown index. The field behind each address
// has to fit the type in the record: int32_t for the k_integer parameters, float for the k_float
// ones.
void* AUTestModule::getParameterAddress(int32_t index) {
    auto* s = reinterpret_cast<State*>(m_stateBlock);
    if (!s) return nullptr;
    switch (index) {
        case kGain:
            return &s->gain;
        case kMode:
            return &s->mode;
        case kWarmth:
            return &s->warmth;
        case kDepth:
            return &s->depth;
        case kCount:
            return &s->count;
        case kLevel:
            return &s->level;
        case kBlob:
            return s->blob;
        default:
            return nullptr;
    }
}

// For parameters other than Mode the result is 0 and names is left untouched.
int32_t AUTestModule::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index != kMode) return 0;
    names = kModeNames;
    return 3;
}

void AUTestModule::handleEvent(int32_t type, int32_t, float, float value2, int32_t) {
    // A velocity of 127 gives 1.0 and 64 gives about 0.504. The level holds until the next note
    // event, and one with velocity 0 brings it back to 0.
    if (type == ZT_MidiEvent_Note) noteLevel = value2 / 127.0f;
}

void AUTestModule::processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* info) {
    auto* self = static_cast<AUTestModule*>(record->module);
    const auto* s = static_cast<const State*>(record->stateBlock);
    // Units become frames: firstUnit 2 with unitCount 1 covers frames 2 * ZT_UNIT_FRAMES up to,
    // but not including, 3 * ZT_UNIT_FRAMES.
    const int32_t from = firstUnit * ZT_UNIT_FRAMES, to = from + unitCount * ZT_UNIT_FRAMES;
    for (int32_t c = 0; c < 2; ++c) {
        const float* in = info->busChannel(record->inputChannel + c);
        float* out = info->busChannel(record->outputChannel + c);
        // The note level is added after the gain, so it shows even with silent input or Gain at 0.
        // Input 0.4 at Gain 0.5 with level 1 gives 1.2.
        for (int32_t j = from; j < to; ++j) out[j] = in[j] * s->gain + self->noteLevel;
    }
}

// ---------------------------------------------------------------- engine

int32_t AUTestEngine::preferencesSaved = 0;

AUTestEngine::AUTestEngine(int32_t pluginID, const AUTestLayout& layout) : TestProduct(pluginID) {
    setBusLayout(layout.inputBusses, layout.outputBusses, layout.channelsPerBus);
    presetName = "initialize";
}

AUTestEngine::~AUTestEngine() = default;

// id() dereferences the module pointer set here, so parameter lookups work only after this has
// run.
void AUTestEngine::createModules() {
    module = new AUTestModule(this);
    createMainLoop(module);
}

int32_t AUTestEngine::id(AUTestModule::Local local) {
    return findParameterIndex(module->getModuleIndex(), local);
}

bool AUTestEngine::setMidiProgram(int32_t program, char* name) {
    // Logged before the check, so refused programs show up in the list too.
    programs.push_back(program);
    if (program >= 100) return false;  // no such program
    // The caller's buffer must hold at least 64 bytes. On a refusal neither it nor presetName is
    // changed.
    std::snprintf(name, 64, "Program %d", int(program));
    presetName = name;
    return true;
}

void AUTestEngine::setRenderMode(int32_t mode) {
    if (recording) renderModes.push_back(mode);
    ZT_AudioMan::setRenderMode(mode);
}

// Copies the render record before the base class renders, so lastBlock shows what the front end
// supplied. The channel arrays are copied as pointers, not samples, so they are of use only while
// the buffers behind them exist.
void AUTestEngine::render() {
    ++renders;
    const ZT_RenderInfo* r = getRenderInfo();
    Block& b = lastBlock;
    std::memcpy(b.outputs, r->outputs, sizeof b.outputs);
    std::memcpy(b.inputs, r->inputs, sizeof b.inputs);
    std::memcpy(b.sideChains, r->sideChains, sizeof b.sideChains);
    b.frameCount = r->frameCount;
    b.tempo = r->tempo;
    b.currentQuarter = r->currentQuarter;
    b.lastQuarter = r->lastQuarter;
    b.barStart = r->barStart;
    b.cycleStart = r->cycleStart;
    b.cycleEnd = r->cycleEnd;
    b.cycleOn = r->cycleOn;
    b.quartersPerBar = r->quartersPerBar;
    b.hostPlaying = r->hostPlaying;
    b.sampleRate = r->sampleRate;
    b.invSampleRate = r->invSampleRate;
    b.sampleRateD = r->sampleRateD;
    b.intSampleRate = r->intSampleRate;
    ZT_AudioMan::render();
}

void AUTestEngine::savePreferences() {
    // Static, so the count runs on across engines; a test compares it with the value it had
    // before.
    ++preferencesSaved;
}

// Each call is counted, whichever branch answers it. engineState is tested first, so
// stateAvailable has no effect while it is set.
const char* AUTestEngine::getStateInfo(int32_t* length, int32_t mode, const char* prefix) {
    ++stateProductions;
    if (engineState) return ZT_AudioMan::getStateInfo(length, mode, prefix);
    if (!stateAvailable) {
        *length = 0;
        return nullptr;
    }
    std::ostringstream text;
    if (mode == 0) text << "Module\n";
    text << "Gain=" << getParameterValue(id(AUTestModule::kGain), false) << "\n"
         << "Mode=" << getParameterValue(id(AUTestModule::kMode), false) << "\n";
    // Kept in a member because the caller gets a bare pointer into it, which holds until the next
    // test text is built or the engine is destroyed.
    m_stateText = text.str();
    *length = int32_t(m_stateText.size());
    return m_stateText.c_str();
}

void AUTestEngine::setStateInfo(const char* bytes, int32_t length, int32_t mode) {
    // Built from the length, so the bytes need no terminator. The call is logged before anything
    // is applied, in both modes of the engine.
    statesSet.push_back({std::string(bytes, size_t(length)), mode});
    if (engineState) return ZT_AudioMan::setStateInfo(bytes, length, mode);
    std::istringstream lines(statesSet.back().text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        // Skips lines without a value, such as the "Module" heading.
        if (eq == std::string::npos) continue;
        const float value = std::strtof(line.c_str() + eq + 1, nullptr);
        // Compares the whole key: "Gain=0.5" has eq at 4, so "Gain" matches and 0.5 is set, while
        // a key like "Gain2" does not. A parameter without a line keeps its value.
        if (line.compare(0, eq, "Gain") == 0)
            setParameterValue(id(AUTestModule::kGain), false, value);
        if (line.compare(0, eq, "Mode") == 0)
            setParameterValue(id(AUTestModule::kMode), false, value);
    }
}

// ---------------------------------------------------------------- components

void useTestEngines(const AUTestLayout& layout) {
    g_layout = layout;
}

namespace {

AudioComponentDescription description(OSType type) {
    return {type, OSType(ZT_PluginDefinitions::kProductCode), FourCC("VAvO"), 0, 0};
}

}  // namespace

AudioComponent effectComponent() {
    return AUTestHost::registerEntry(description(kAudioUnitType_MusicEffect), "Pulsemire FX",
                                     &testEffectEntry);
}

AudioComponent instrumentComponent() {
    return AUTestHost::registerFactory(description(kAudioUnitType_MusicDevice), "Pulsemire",
                                       &testInstrumentFactory);
}

AudioComponent instrumentEntryComponent() {
    // The same class under another manufacturer, through its entry point.
    AudioComponentDescription d = description(kAudioUnitType_MusicDevice);
    // Keeps this description distinct from the one instrumentComponent registers.
    d.componentManufacturer = FourCC("VAvE");
    return AUTestHost::registerEntry(d, "Pulsemire (entry)", &testInstrumentEntry);
}

AudioComponent productEffectComponent() {
    return AUTestHost::registerEntry(description(kAudioUnitType_MusicEffect), "Pulsemire FX",
                                     &ZentrixAUEntry);
}

AudioComponent productInstrumentComponent() {
    return AUTestHost::registerFactory(description(kAudioUnitType_MusicDevice), "Pulsemire",
                                       &ZentrixMDFactory);
}

// The comma expression stores the layout before the host is constructed from the component. The
// engine reference is bound last, since it is taken from the unit the host has opened, and it must
// not be used after the host is gone.
TestUnit::TestUnit(AudioComponent component, const AUTestLayout& layout)
    : host((useTestEngines(layout), component)), engine(engineOf(host.unit())) {}

TestUnit::TestUnit(bool instrument, const AUTestLayout& layout)
    : TestUnit(instrument ? instrumentComponent() : effectComponent(), layout) {}

AudioUnitParameterID TestUnit::published(AUTestModule::Local local) {
    return AudioUnitParameterID(engine.published(local));
}

AudioUnitParameterID TestUnit::internal(AUTestModule::Local local) {
    return kZTInternalParameterBase + AudioUnitParameterID(engine.id(local));
}

// Asks the engine directly, so a test can check a value without going through the host's parameter
// calls.
float TestUnit::value(AUTestModule::Local local) {
    return engine.getParameterValue(engine.id(local), false);
}

std::string TestUnit::presentPreset(SInt32* number) {
    AUPreset preset{};
    if (host.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset) != noErr)
        return "?";
    // Written only on success; after a failed read the caller's number is unchanged.
    if (number) *number = preset.presetNumber;
    std::string name = ZT_CF::toStdString(preset.presetName);
    // The property hands over a reference to the name, which is released here once its text has
    // been copied.
    CFRelease(preset.presetName);
    return name;
}

AUTestEngine& engineOf(AudioUnit unit) {
    ZT_AU::AUBase& base = unitOf(unit);
    ZT_AudioMan* e = nullptr;
    if (auto* effect = dynamic_cast<ZentrixAU*>(&base)) e = effect->engine();
    if (auto* instrument = dynamic_cast<ZentrixMD*>(&base)) e = instrument->engine();
    // The reference cast throws std::bad_cast if the unit runs on an engine other than
    // AUTestEngine, so a TestUnit needs a component registered with makeTestEngine.
    return dynamic_cast<AUTestEngine&>(*e);
}

}  // namespace ZT_Test
