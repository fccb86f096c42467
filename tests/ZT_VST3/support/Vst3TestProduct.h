// The test product (tests/support/TestProduct.h) as the VST3 front end's
// tests play it: one module, "Tone", whose parameters cover every kind the
// front end treats differently, and which notes every MIDI event with the
// engine frame it lands on; the MIDI controller and program calls the front
// end makes inside process are recorded without allocating.
//
// The processor class made for it (TestProcessor) is the front end itself
// with only the engine swapped, registered in an in-process factory that
// the in-tree host drives through the binary interface as it drives a
// loaded module.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "tests/support/TestProduct.h"

namespace ZT_Vst3Test {

// Tone's parameters by local index; all but Peak and Hidden are published,
// in this order (after whatever the core module publishes).
enum ToneParam : int32_t {
    kLevel,   // float 0 .. 1, default 0.5: the output value while a note is held
    kWave,    // integer 0 .. 3 with the names Sine, Saw, Square, Noise
    kCutoff,  // float 20 .. 20000, default 1000
    kPeak,    // meter: the level of the last slice
    kHidden,  // float, not automatable
    kBypass,  // integer 0 .. 1 named "Bypass" (only with the bypass option)
};

struct EngineEvent {
    int32_t type, channel;
    float field1, field2;
    int64_t frame;  // engine frames since the engine started
};

struct ControllerCall {
    int32_t channel, controller, value, timestamp;
};

// Fixed-capacity log that the audio thread appends to without allocating.
template <class T, int N>
struct Log {
    T entries[N];
    std::atomic<int32_t> count{0};
    void add(const T& e) {
        const int32_t i = count.load();
        if (i < N) {
            entries[i] = e;
            count.store(i + 1);
        }
    }
    int32_t size() const { return count.load(); }
    const T& operator[](int32_t i) const { return entries[i]; }
    void clear() { count.store(0); }
};

class ToneModule : public ZT_AudioObject {
public:
    struct State {
        float level;
        int32_t wave;
        float cutoff;
        float peak;
        float hidden;
        int32_t bypass;
    };

    ToneModule(ZT_AudioMan* audioMan, bool withBypass);
    ~ToneModule() override;
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override;

    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }

    Log<EngineEvent, 512> events;
    // The sounding note: its key and the engine frames of its start and
    // end (the end before the start while it sounds).
    float key = -1.0f;
    int64_t noteOnFrame = -1, noteOffFrame = -1;

private:
    static void processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                          ZT_RenderInfo* info);
    ZT_parameter m_records[6];
};

class TestProduct : public ZT_Test::TestProduct {
public:
    TestProduct(int32_t pluginID, bool withBypass, std::string presetFile);
    ~TestProduct() override;
    // Engages, then sets the preset file name a product's default patch
    // would (when one is given).
    void engage() override;
    void createModules() override;
    void handleMidiController(int32_t channel, int32_t controller, int32_t value,
                              int32_t timestamp) override;
    bool setMidiProgram(int32_t program, char* name) override;

    ToneModule* tone = nullptr;
    // In place of the shared product's lists: these take calls on the audio
    // thread without allocating.
    Log<ControllerCall, 256> controllers;
    Log<int32_t, 64> programs;

private:
    std::string m_presetFile;
};

struct TestOptions {
    bool withBypass = false;
    std::string presetFile;   // "PFile" right after engage; empty: the engine's own
    bool failEngine = false;  // the engine factory makes none
    ZT_Platform::RunLoop* restartLoop = nullptr;  // the processor's restart timer
};

class TestProcessor : public ZT_VST3_Processor {
public:
    explicit TestProcessor(const TestOptions& options);
    TestProduct* product() const { return static_cast<TestProduct*>(audioMan()); }
    // The id of Tone's parameter at the host boundary (published number).
    int32_t hostId(ToneParam p) const;
    int32_t internalIndex(ToneParam p) const;
};

// The test product's plug-in code and class id.
inline constexpr int32_t kTestPluginID = 0x54737450;  // 'TstP'
extern const ZT_Vst3::Uid kTestProcessorUid;

// An in-tree host instance of TestProcessor made through an in-process
// factory, and the processor object behind it.
struct HostedTestProcessor {
    std::unique_ptr<ZT_Vst3::HostInstance> host;
    TestProcessor* processor = nullptr;
};
HostedTestProcessor hostTestProcessor(const TestOptions& options = {},
                                      const std::string& hostName = "Zentrix VST3 Host");

}  // namespace ZT_Vst3Test
