// A small test product: an audio manager that records what modules ask of
// it and builds the modules a test adds as its product modules, fake modules
// that record what they are called with, and an engine fixture that engages
// the audio manager for real (parameter manager, iCom, numbering, arena,
// tables, a timer on a manual run loop) and renders slices through the main
// loop circuit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_CircuitObject.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace ZT_Test {

// Records every call modules make of the audio manager. Tests that do not
// engage can install a small stand-in parameter table (addParameter); while
// that table is empty the real parameter operations answer. The modules a
// test adds before engage become the product's modules (createModules).
class TestAudioMan : public ZT_AudioMan {
public:
    struct SetCall {
        int32_t index;
        bool published;
        float value;
    };
    struct TextCall {
        std::string subject, body;
    };

    explicit TestAudioMan(int32_t busChannels = 10) : ZT_AudioMan(nullptr, busChannels) {}
    ~TestAudioMan() override;

    // Registers parameter `indexInModule` of module `moduleIndex` in the
    // stand-in table; answers its id.
    int32_t addParameter(int32_t moduleIndex, int32_t indexInModule, const ZT_parameter& record,
                         float value);

    void createModules() override;
    void configureProduct() override;
    int32_t findParameterIndex(int32_t moduleIndex, int32_t indexInModule) override;
    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    float getParameterValue(int32_t index, bool published) override;
    void setParameterValue(int32_t index, bool published, float value) override;
    void callHostCallback(int32_t code, int32_t value) override;
    void routingChanged(ZT_CircuitObject* circuit, int32_t value) override;
    void mainLoopNotice(int32_t argument, void* data) override;
    void deliverToPreferences(const char* subject, const char* body) override;
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void timerTick(double milliseconds) override { ticks.push_back(milliseconds); }

    struct Param {
        int32_t moduleIndex, indexInModule;
        ZT_parameter record;
        float value;
    };
    std::vector<ZT_AudioObject*> productModules;  // added under the main loop by engage
    std::vector<Param> params;
    std::vector<SetCall> sets;
    std::vector<std::pair<int32_t, int32_t>> hostCallbacks;
    std::vector<std::pair<ZT_CircuitObject*, int32_t>> routingChanges;
    std::vector<int32_t> notices;
    std::vector<TextCall> preferenceMessages;
    std::vector<std::string> interComSubjects;  // message 8 as seen by the audio manager
    std::vector<double> ticks;
    int32_t configureCalls = 0;
    std::function<void()> configure;  // runs as the product's configureProduct
};

// A declared parameter record.
ZT_parameter makeRecord(const char* shortName, const char* longName, int32_t type, float minimum,
                        float maximum, float defaultValue, uint32_t flags = 0,
                        uint32_t revision = 0);

// A module that records its calls. Its process function multiplies its
// channels by the first float of its state block ("gain"), writes
// `laneValue` into its modulation lanes for the slice, and counts calls.
class FakeModule : public ZT_AudioObject {
public:
    struct Call {
        int32_t firstUnit, unitCount;
        void* stateBlock;
        void* dataBlock;
        uint8_t sliceTag;
    };
    struct State {
        float gain;
        float value;
        int32_t choice;
    };

    FakeModule(ZT_AudioMan* audioMan, const char* name, int32_t dataSize = 32,
               int32_t stateSize = int32_t(sizeof(State)));
    ~FakeModule() override;

    int32_t getDataSize() override { return dataSize; }
    int32_t getStateSize() override { return stateSize; }
    ZT_parameter* getParameterInfo(int32_t index) override;
    void* getParameterAddress(int32_t index) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void receiveInterCom(const char* subject, const char* body) override;
    void prepare() override { ++prepares; }
    int32_t getLinkedModules(ZT_AudioObject* const*& modules) override;
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override;

    static void processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                          ZT_RenderInfo* renderInfo);

    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }

    int32_t dataSize, stateSize;
    float laneValue = 0.0f;
    std::vector<ZT_parameter> records;  // one per declared parameter (setParamCount)
    std::vector<Call> calls;
    std::vector<int32_t> messages;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<int32_t> midiTypes;
    std::vector<ZT_AudioObject*> linked;
    int32_t prepares = 0;
};

// The engine: a test audio manager whose product modules are the ones a
// test adds before engage(), its timer on a manual run loop.
class TestEngine {
public:
    explicit TestEngine(int32_t busChannels = 10);
    ~TestEngine();

    // Before engage: a product module (added under the main loop circuit by
    // engage, after "PCore" and "iCom"). Afterwards: added at once.
    template <class T>
    T* add(T* module) {
        if (audioMan.getEngageState() == ZT_AudioMan::kConstructed) {
            audioMan.productModules.push_back(module);
        } else {
            audioMan.createMainLoop(module);
        }
        return module;
    }

    // The real engage, then the sample rate and the main loop's active list
    // (what the front end and the first render would do).
    void engage(double sampleRate = 48000.0);

    // One slice of the main loop circuit from unit `firstUnit`, on the audio
    // thread; the unit counter advances afterwards, as after a chunk.
    void renderSlice(int32_t firstUnit, int32_t unitCount);
    void refreshActiveList();
    // One block of the parameter manager's per-block function (audio thread).
    void processParameters(int32_t blocks = 1);

    float* bus(int32_t channel) const { return info->busChannel(channel); }

    ZT_Platform::RunLoop runLoop{ZT_Platform::RunLoop::ClockMode::Manual};
    TestAudioMan audioMan;
    ZT_MainLoopCircuit* mainLoop = nullptr;
    ZT_ParaMan* core = nullptr;
    ZT_InterComObject* interCom = nullptr;
    ZT_RenderInfo* info = nullptr;
    ZT_RoutingRecord mainRecord{};
    ZT_parameterModuleInfo* moduleInfos = nullptr;
    ZT_AudioObject** moduleTable = nullptr;
    int32_t blockRecordCounter = 0, modSourceCounter = 0, circuitCounter = 0;
    int64_t stateSum = 0, dataSum = 0;
    uint8_t* arena = nullptr;
    size_t arenaSize = 0;
    uint8_t* stateStart = nullptr;
    uint8_t* dataStart = nullptr;
};

}  // namespace ZT_Test
