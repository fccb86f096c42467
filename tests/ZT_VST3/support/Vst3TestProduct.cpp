/*
 * Implements a one-voice test instrument and the setup that runs it inside the in-tree VST3 host.
 * Incoming events are logged and reduced to one key with a start and an end frame, which the
 * process function later compares with each output frame to write either the level or silence.
 * Parameter values live in the module's state block, so the addresses given out and the audio code
 * work on the same memory. Hosting goes through a factory callback that reads its options from,
 * and leaves the new processor in, two file-level variables.
 */
#include "tests/ZT_VST3/support/Vst3TestProduct.h"

#include <cstring>

#include "Platform/VST3/ZT_Vst3Factory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

using namespace ZT_Vst3;

namespace ZT_Vst3Test {

namespace {

const ZT_ValueName kWaveNames[4] = {"Sine", "Saw", "Square", "Noise"};

ZT_parameter record(const char* shortName, const char* longName, int32_t type, float minimum,
                    float maximum, float defaultValue, uint32_t flags) {
    return ZT_Test::TestProduct::parameterRecord(shortName, longName, type, "", minimum, maximum,
                                                 defaultValue, flags);
}

}  // namespace

const Uid kTestProcessorUid = Uid::make(0x5A545654, 0x33546573, 0x74500000, 0x00000001);

// ---------------------------------------------------------------- ToneModule

ToneModule::ToneModule(ZT_AudioMan* audioMan, bool withBypass)
    : ZT_AudioObject(audioMan, "Tone: Tone Generator") {
    addTypeBits(ZT_TYPE_MidiChain);
    setNumChannels(2);
    m_records[kLevel] =
        record("Level", "Level", k_float, 0.0f, 1.0f, 0.5f, ZT_ParamFlag_Automatable);
    m_records[kWave] =
        record("Wave", "Waveform", k_integer, 0.0f, 3.0f, 0.0f, ZT_ParamFlag_Automatable);
    m_records[kCutoff] =
        record("Cutoff", "Cutoff", k_float, 20.0f, 20000.0f, 1000.0f, ZT_ParamFlag_Automatable);
    m_records[kPeak] = record("Peak", "Peak", k_meter, 0.0f, 1.0f, 0.0f, 0);
    m_records[kHidden] = record("Hidden", "Hidden", k_float, 0.0f, 1.0f, 0.0f, 0);
    m_records[kBypass] =
        record("Byp", "Bypass", k_integer, 0.0f, 1.0f, 0.0f, ZT_ParamFlag_Automatable);
    // Bypass is the last record, so a count of 5 hides it without shifting the other indices. Its
    // record is filled either way.
    setParamCount(withBypass ? 6 : 5);
}

ToneModule::~ToneModule() = default;

ZT_parameter* ToneModule::getParameterInfo(int32_t index) {
    return index >= 0 && index < getParamCount() ? &m_records[index] : nullptr;
}

// Returns the number of names. For a parameter other than the waveform it returns 0 and leaves
// names untouched.
int32_t ToneModule::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    if (index != kWave) return 0;
    names = kWaveNames;
    return 4;
}

// Gives null for an unknown index and also while the module has no state block yet.
void* ToneModule::getParameterAddress(int32_t index) {
    State* s = state();
    if (s == nullptr) return nullptr;
    switch (index) {
        case kLevel:
            return &s->level;
        case kWave:
            return &s->wave;
        case kCutoff:
            return &s->cutoff;
        case kPeak:
            return &s->peak;
        case kHidden:
            return &s->hidden;
        case kBypass:
            return &s->bypass;
        default:
            return nullptr;
    }
}

ZT_ProcessFunction ToneModule::getProcessFunction(ZT_RenderInfo*) {
    return &ToneModule::processFn;
}

// A note event with value2 above zero starts a note and replaces the held key; otherwise it is a
// note-off, which counts only for that key. After key 60 and then 62 start, the end of 60 is
// ignored and 62 sounds on.
void ToneModule::handleEvent(int32_t type, int32_t id, float value, float value2,
                             int32_t frameOffset) {
    const ZT_RenderInfo* info = m_audioMan->getRenderInfo();
    // The offset counts from the start of the current chunk, so adding the chunk's first frame
    // makes it comparable across chunks.
    const int64_t frame = info->unitCounter * ZT_UNIT_FRAMES + frameOffset;
    events.add({type, id, value, value2, frame});
    if (type == ZT_MidiEvent_Note) {
        if (value2 > 0.0f) {
            key = value;
            noteOnFrame = frame;
        } else if (value == key) {
            noteOffFrame = frame;
        }
    }
}

// Writes the level into both output channels from the frame of the note-on
// to the frame of its note-off, silence elsewhere (events reach the module
// before the chunk they fall in, so the frames decide, not the order).
void ToneModule::processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                           ZT_RenderInfo* info) {
    auto* self = static_cast<ToneModule*>(record->module);
    const auto* s = static_cast<const State*>(record->stateBlock);
    const int32_t from = firstUnit * ZT_UNIT_FRAMES, to = from + unitCount * ZT_UNIT_FRAMES;
    const int64_t base = info->unitCounter * ZT_UNIT_FRAMES;  // the chunk's first frame
    // An end before the start means the note is still held. With start 100 and end -1 all frames
    // from 100 sound; end 300 limits that to 100 through 299; a new start at 500 sounds again
    // because 300 is less than 500.
    auto sounding = [&](int64_t frame) {
        return self->noteOnFrame >= 0 && frame >= self->noteOnFrame &&
               (self->noteOffFrame < self->noteOnFrame || frame < self->noteOffFrame);
    };
    for (int32_t c = 0; c < 2; ++c) {
        float* out = info->busChannel(record->outputChannel + c);
        for (int32_t j = from; j < to; ++j) out[j] = sounding(base + j) ? s->level : 0.0f;
    }
    // The meter takes the slice's last frame only, so a note that ends inside the slice already
    // reads 0.
    self->state()->peak = sounding(base + to - 1) ? s->level : 0.0f;
}

// ---------------------------------------------------------------- TestProduct

TestProduct::TestProduct(int32_t pluginID, bool withBypass, std::string presetFile)
    : ZT_Test::TestProduct(pluginID), m_presetFile(std::move(presetFile)) {
    // The product's layout: no input bus, one stereo output bus.
    setBusLayout(0, 1, 2);
    tone = new ToneModule(this, withBypass);
}

TestProduct::~TestProduct() {
    // Deletes the module only if the product never left its constructed state; after that this
    // class no longer frees it.
    if (getEngageState() == kConstructed) delete tone;
}

void TestProduct::engage() {
    ZT_AudioMan::engage();
    if (m_presetFile.empty()) return;
    if (const ZT_parameter* r = findParameter("PCore", "PFile")) {
        char block[64] = {};
        // Copies at most 63 bytes, so the zeroed block keeps its terminator and a longer name is
        // cut.
        std::strncpy(block, m_presetFile.c_str(), sizeof block - 1);
        setParameterValueComplex(r->ParamID, block, int32_t(sizeof block));
    }
}

void TestProduct::createModules() {
    createMainLoop(tone);
}

void TestProduct::handleMidiController(int32_t channel, int32_t controller, int32_t value,
                                       int32_t timestamp) {
    controllers.add({channel, controller, value, timestamp});
}

bool TestProduct::setMidiProgram(int32_t program, char* name) {
    programs.add(program);
    // Needs room for 24 bytes at name, terminator included.
    if (name != nullptr) std::strcpy(name, "Program from the engine");
    return true;
}

// ---------------------------------------------------------------- TestProcessor

TestProcessor::TestProcessor(const TestOptions& options)
    : ZT_VST3_Processor(kTestPluginID, [options](int32_t pluginID) -> std::unique_ptr<ZT_AudioMan> {
          // The options are captured by copy, so this callback does not depend on the caller's
          // object. A null result plays an engine that cannot be made.
          if (options.failEngine) return nullptr;
          return std::make_unique<TestProduct>(pluginID, options.withBypass, options.presetFile);
      }) {
    if (options.restartLoop != nullptr) setRunLoop(options.restartLoop);
}

// Adds the local index to the module's first id: with a first id of 10, Cutoff (2) becomes 12.
// Needs an existing engine.
int32_t TestProcessor::internalIndex(ToneParam p) const {
    return product()->tone->getFirstParameterID() + int32_t(p);
}

int32_t TestProcessor::hostId(ToneParam p) const {
    return product()->getPublishedIndex(internalIndex(p));
}

namespace {

TestOptions g_options;
TestProcessor* g_made = nullptr;

Object* createTestProcessor(void*) {
    g_made = new TestProcessor(g_options);
    return g_made;
}

}  // namespace

HostedTestProcessor hostTestProcessor(const TestOptions& options, const std::string& hostName) {
    auto* factory = new PluginFactory(FactoryInfo{"Test", "", "", kUnicode});
    ClassInfo c;
    c.cid = kTestProcessorUid;
    c.name = "Test Product";
    c.subCategories = "Instrument";
    c.create = &createTestProcessor;
    factory->registerClass(std::move(c));
    auto module = HostModule::fromFactory(factory->face());

    HostedTestProcessor hosted;
    // Both variables must be set before the instance is created, since creating it runs the
    // callback. Clearing the pointer keeps a processor from an earlier call from being returned.
    g_options = options;
    g_made = nullptr;
    std::string error;
    hosted.host = HostInstance::create(module, module->classes().front(), error, hostName);
    // The error text is not passed on; a failed creation shows as a null host and a null
    // processor.
    hosted.processor = hosted.host ? g_made : nullptr;
    return hosted;
}

}  // namespace ZT_Vst3Test
