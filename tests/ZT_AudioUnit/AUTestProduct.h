// The test product (tests/support/TestProduct.h) as the Audio Unit front
// ends' tests play it: one module of known parameters, and what the front
// end puts into the render record; and a fixture that registers and opens
// the two classes in the in-process test host (tests/support/AUTestHost.h).
//
// The module "Tst: Test" has two channels: output = input x Gain + the
// level of the last note (velocity / 127), so a render shows both the
// input and the MIDI that reached the engine. Its parameters:
//
//   Gain    float 0..2, default 1, published, unit "LinearGain"
//   Mode    integer 1..3, published, value names Low, Mid, High
//   Warmth  float 0..1, published, unit "Warmth" (no Audio Unit unit)
//   Depth   float -1..1, not published
//   Count   integer 0..10, not published, no value names
//   Level   meter 0..1
//   Blob    complex block of 64 bytes
//
// The engine's state text is "Gain=<v>\nMode=<v>\n" (the module's state is
// "Module\n" and the same lines); applying a state sets the two values.
// With engineState set, the engine's own patch writer and reader serve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioUnit/AUComponent.h"
#include "ZT_AudioUnit/ZentrixAU.h"
#include "ZT_AudioUnit/ZentrixAU_MD.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "tests/support/AUTestHost.h"
#include "tests/support/TestProduct.h"

namespace ZT_Test {

// The bus layout the next engine gets in place of the product's definition.
struct AUTestLayout {
    uint32_t inputBusses = 1, outputBusses = 1, channelsPerBus = 2;
};

class AUTestModule : public ZT_AudioObject {
public:
    struct State {
        float gain;
        int32_t mode;
        float warmth;
        float depth;
        int32_t count;
        float level;
        char blob[64];
    };
    enum Local { kGain, kMode, kWarmth, kDepth, kCount, kLevel, kBlob, kCountOfParameters };

    explicit AUTestModule(ZT_AudioMan* audioMan);
    ~AUTestModule() override = default;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    void* getParameterAddress(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo*) override { return &processFn; }
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override;

    static void processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                          ZT_RenderInfo* info);

    float noteLevel = 0;  // audio thread

private:
    ZT_parameter m_records[kCountOfParameters];
};

class AUTestEngine : public TestProduct {
public:
    // What the front end put into the render record for the last block.
    struct Block {
        float* outputs[ZT_MAX_CHANNELS];
        float* inputs[ZT_MAX_CHANNELS];
        float* sideChains[ZT_MAX_CHANNELS];
        int32_t frameCount;
        double tempo, currentQuarter, lastQuarter, barStart, cycleStart, cycleEnd;
        float quartersPerBar, sampleRate, invSampleRate;
        double sampleRateD;
        int32_t intSampleRate, cycleOn;
        uint8_t hostPlaying;
    };
    struct StateCall {
        std::string text;
        int32_t mode;
    };

    AUTestEngine(int32_t pluginID, const AUTestLayout& layout);
    ~AUTestEngine() override;

    void createModules() override;
    bool setMidiProgram(int32_t program, char* name) override;
    void setRenderMode(int32_t mode) override;
    void render() override;
    void savePreferences() override;
    const char* getStateInfo(int32_t* length, int32_t mode, const char* prefix) override;
    void setStateInfo(const char* bytes, int32_t length, int32_t mode) override;
    void importStateInfo() override { ++imports; }

    // The internal index of a module parameter, and its published number.
    int32_t id(AUTestModule::Local local);
    int32_t published(AUTestModule::Local local) { return getPublishedIndex(id(local)); }

    AUTestModule* module = nullptr;
    std::vector<int32_t> renderModes;
    std::vector<StateCall> statesSet;
    int32_t renders = 0, stateProductions = 0, imports = 0;
    Block lastBlock{};
    bool stateAvailable = true;  // false: getStateInfo gives nothing
    bool engineState = false;    // true: the engine's own patch text, not the test text
    static int32_t preferencesSaved;

private:
    std::string m_stateText;
};

// Every test engine opened from now on has `layout`.
void useTestEngines(const AUTestLayout& layout = {});

// The two classes registered with the test host on test engines (their
// engine factory makes an AUTestEngine): the effect through its entry point,
// the instrument through its factory (both ways in are used).
AudioComponent effectComponent();
AudioComponent instrumentComponent();
AudioComponent instrumentEntryComponent();
// The same descriptions through the shipped entry point and factory, which
// make the product's engine.
AudioComponent productEffectComponent();
AudioComponent productInstrumentComponent();

// One unit of either class, open in the test host on a test engine with
// `layout`.
struct TestUnit {
    explicit TestUnit(AudioComponent component, const AUTestLayout& layout = {});
    explicit TestUnit(bool instrument, const AUTestLayout& layout = {});

    AudioUnit unit() const { return host.unit(); }
    // Audio Unit ids of a module parameter: its published number, and
    // 10000 + its internal index.
    AudioUnitParameterID published(AUTestModule::Local local);
    AudioUnitParameterID internal(AUTestModule::Local local);
    float value(AUTestModule::Local local);
    // The present preset's name ("?" when it cannot be read), and number.
    std::string presentPreset(SInt32* number = nullptr);

    AUTestHost host;
    AUTestEngine& engine;
};

// The unit object behind an instance (either class), as T, and the test
// engine it owns.
template <class T = ZT_AU::AUBase>
T& unitOf(AudioUnit unit) {
    return dynamic_cast<T&>(*static_cast<ZT_AU::ComponentBase*>(GetComponentInstanceStorage(unit)));
}
AUTestEngine& engineOf(AudioUnit unit);

}  // namespace ZT_Test
