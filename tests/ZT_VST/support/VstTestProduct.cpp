/*
 * Builds a synth engine whose modules answer fixed, known values, and wraps it in an in-process
 * VST 2.4 effect. Hosting runs from the test entry point through pluginMain and createPlugin to
 * the engine factory, whose constructor notes the new engine in a file-wide pointer. The fixture
 * reads that pointer right after the effect is created, so a test holds the host, the engine and
 * the effect object together. Once the modules exist, the accessors reach into them by module name
 * and short parameter name, or through the kept probe pointer.
 */
#include "tests/ZT_VST/support/VstTestProduct.h"

#include <gtest/gtest.h>

#include "Platform/VST2/ZT_Vst2Entry.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace ZT_Test {

using namespace ZT_VST2;

namespace {

// Set by the constructor and cleared by the destructor of the same engine; it does not own what it
// points to.
VstTestProduct* g_last = nullptr;

// An unpublished record gets no flags at all, which is how Hidden and KeyP differ from the other
// parameters.
ZT_parameter record(const char* shortName, const char* longName, int32_t type, const char* unit,
                    float minimum, float maximum, float defaultValue, bool published) {
    return TestProduct::parameterRecord(shortName, longName, type, unit, minimum, maximum,
                                        defaultValue,
                                        published ? uint32_t(ZT_ParamFlag_Automatable) : 0u);
}

// "Synth": the parameters the front end's index spaces and texts are
// tested on.
class SynthModule : public ZT_AudioObject {
public:
    // Overlaid on the module's state block by getParameterAddress. Integer parameters need an
    // int32_t here and float parameters a float, since the addresses are handed out untyped.
    struct State {
        int32_t steps;
        float level, pan, cutoff;
        int32_t wave;
        float hidden, longTitle, fixed;
    };
    static constexpr int32_t kCount = 8;

    explicit SynthModule(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "Synth: TestSynth") {
        setParamCount(kCount);
    }
    ~SynthModule() override = default;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    // The position in this table is the parameter's index. The address table below follows the
    // same order, and getValueStrings relies on Wave being at index 4, so a new record must be
    // added to all of them and to kCount.
    ZT_parameter* getParameterInfo(int32_t index) override {
        static ZT_parameter records[kCount] = {
            record("Steps", "Steps", k_integer, "", 0, 10, 0, true),
            record("Level", "Level", k_float, "", 0, 100, 50, true),
            record("Pan", "Pan Position", k_float, "", -100, 100, 0, true),
            record("Cutoff", "Cutoff", k_float, "Hz", 20, 20000, 1000, true),
            record("Wave", "Waveform", k_integer, "", 0, 3, 0, true),
            record("Hidden", "Hidden Depth", k_float, "", 0, 1, 0.25f, false),
            record("LongNm", "An Unusually Long Title", k_float, "", 0, 1, 0, true),
            record("Fixed", "Fixed", k_float, "", 5, 5, 5, true),
        };
        return index >= 0 && index < kCount ? &records[index] : nullptr;
    }
    // A return of 0 means the parameter has no value names, and names is then left untouched. The
    // four names match Wave's range of 0 to 3.
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override {
        static const ZT_ValueName kWaves[] = {"Sine", "Saw", "Square", "Noise"};
        if (index != 4) return 0;
        names = kWaves;
        return 4;
    }
    void* getParameterAddress(int32_t index) override {
        auto* s = reinterpret_cast<State*>(m_stateBlock);
        // Without a state block there is no address to give, so the answer is null, the same as
        // for an index out of range.
        if (!s) return nullptr;
        void* addresses[kCount] = {&s->steps, &s->level,  &s->pan,       &s->cutoff,
                                   &s->wave,  &s->hidden, &s->longTitle, &s->fixed};
        return index >= 0 && index < kCount ? addresses[index] : nullptr;
    }
};

// "MIDI": the key bitmap of the NKS key state.
class MidiModule : public ZT_AudioObject {
public:
    explicit MidiModule(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "MIDI: MIDI Keys") {
        setParamCount(1);
    }
    ~MidiModule() override = default;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 16; }
    ZT_parameter* getParameterInfo(int32_t index) override {
        static ZT_parameter keyState = record("KeyP", "Key State", k_complex, "", 0, 16, 0, false);
        return index == 0 ? &keyState : nullptr;
    }
    void* getParameterAddress(int32_t index) override {
        // The bitmap is the whole 16-byte state block, so its address is the start of the block.
        return index == 0 ? m_stateBlock : nullptr;
    }
};

}  // namespace

// "Probe": a stereo tone of 0.25 and the engine frames of the notes.
class VstTestProduct::Probe : public ZT_AudioObject {
public:
    explicit Probe(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "Probe: Probe") {
        // Added to the type bits already set by the base class, not put in their place.
        m_typeMask |= ZT_TYPE_MidiChain;
        setNumChannels(2);
    }
    ~Probe() override = default;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 16; }
    void process(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* route,
                 ZT_RenderInfo* info) override {
        // Units are turned into frames: with 16 frames to a unit, firstUnit 2 and unitCount 3 fill
        // frames 32 to 79. The samples are overwritten, not mixed into what the bus held.
        const int32_t from = firstUnit * ZT_UNIT_FRAMES;
        const int32_t to = from + unitCount * ZT_UNIT_FRAMES;
        for (int32_t c = 0; c < 2; ++c) {
            float* out = info->busChannel(route->outputChannel + c);
            for (int32_t j = from; j < to; ++j) out[j] = 0.25f;
        }
    }
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override {
        if (type != ZT_MidiEvent_Note) return;
        // The frame is counted from the engine's unit counter, not from the block: unit 10 with
        // offset 5 is stored as 165. The id and value2 are not kept.
        hits.emplace_back(m_audioMan->getRenderInfo()->unitCounter * ZT_UNIT_FRAMES + frameOffset,
                          value);
    }

    std::vector<std::pair<int64_t, float>> hits;
};

VstTestProduct::VstTestProduct(int32_t pluginCode) : TestProduct(pluginCode) {
    g_last = this;
}

VstTestProduct::~VstTestProduct() {
    // The check matters when a test calls start() again: the new engine is built before the old
    // host is released, so the old engine's destructor must not clear the pointer to the new one.
    if (g_last == this) g_last = nullptr;
}

std::unique_ptr<ZT_AudioMan> VstTestProduct::make(int32_t pluginCode) {
    return std::make_unique<VstTestProduct>(pluginCode);
}

VstTestProduct* VstTestProduct::last() {
    return g_last;
}

void VstTestProduct::createModules() {
    createMainLoop(new SynthModule(this));
    createMainLoop(new MidiModule(this));
    // Kept as a plain pointer so that probeHits() can read the hits; that method needs
    // createModules() to have run.
    m_probe = new Probe(this);
    createMainLoop(m_probe);
}

int32_t VstTestProduct::synthParameter(const char* shortName) {
    const ZT_parameter* r = findParameter("Synth", shortName);
    return r ? r->ParamID : -1;
}

uint8_t* VstTestProduct::keys() {
    return static_cast<uint8_t*>(getParameterValueComplex(getParameterID("MIDI", "KeyP")));
}

const std::vector<std::pair<int64_t, float>>& VstTestProduct::probeHits() const {
    return m_probe->hits;
}

void VstTestProduct::getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                                         std::vector<ZT_ControllerLayoutPage>& pages) {
    // Both arguments are ignored: whatever the test put in layout replaces the pages, and an empty
    // layout answers none.
    pages = layout;
}

// ---------------------------------------------------------------- host

namespace {

AEffect* testProductEntry(audioMasterCallback host) {
    return pluginMain(host, [](audioMasterCallback h) {
        return ZT_VST_base::createPlugin(h, &VstTestProduct::make);
    });
}

}  // namespace

std::unique_ptr<HostedEffect> hostTestProduct(HostSettings settings) {
    std::string error;
    auto host = HostedEffect::create(HostModule::inProcess(&testProductEntry, "VstTestProduct"),
                                     std::move(settings), &error);
    // EXPECT is used because ASSERT cannot return from a function that gives back a value; the
    // caller gets the null and must check it.
    EXPECT_TRUE(host) << error;
    if (host) openAt48k(*host);
    return host;
}

void openAt48k(HostedEffect& host) {
    host.open();
    host.setSampleRate(48000.0f);
    host.setBlockSize(256);
}

ZT_VST_Edit* effectOf(HostedEffect& host) {
    // The object is an untyped pointer, so it is first cast to AudioEffectX, and only then can
    // dynamic_cast find the derived class. The result is null if the effect is of another type.
    return dynamic_cast<ZT_VST_Edit*>(static_cast<AudioEffectX*>(host.effect()->object));
}

void VstTestProductTest::start(HostSettings settings) {
    host = hostTestProduct(std::move(settings));
    ASSERT_TRUE(host);
    // Read straight after the effect is made, while last() is still this host's engine. A later
    // start() replaces the host, so copies of the earlier engine and effect pointers must not be
    // used after it.
    engine = VstTestProduct::last();
    effect = effectOf(*host);
    ASSERT_TRUE(engine && effect);
}

}  // namespace ZT_Test
