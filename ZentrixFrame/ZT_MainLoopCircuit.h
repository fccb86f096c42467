// ZT_MainLoopCircuit "main: Main Output": the top circuit of every engine.
//
// The root of the module tree and the first object engage numbers; its
// process function is the one the block renderers call for each chunk.
// Besides being a circuit it owns three parameters (the output level, the
// randomise amount and the randomise button) and four modulation sources fed
// by MIDI controllers (modulation wheel, pitch wheel, controllers A and B),
// which it smooths and writes into their lanes before the modules run.
// Engage numbers it before any other object with sources or block records,
// so its sources and lanes are numbers 1 to 4.
//
// Blocks: the circuit's data block followed by ZT_MainLoopControllers; the
// circuit's state block followed by ZT_MainLoopState (at the state's work
// area).
//
// Thread contract: handleControllerEvent and the process functions on the
// audio thread; parameterChanged on the thread that sets the parameter (a
// randomisation asked for by the editor randomises on the main thread); the
// rest on the main thread.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_CircuitObject.h"

// Controller smoothing state, by controller (0 modulation wheel, 1 pitch
// wheel, 2 controller A, 3 controller B).
struct ZT_MainLoopControllers {
    float target[4];
    float current[4];
    float step[4];  // per lane entry (4 frames)
};

struct ZT_MainLoopState {
    float randomAmount;  // "RnDm"
    int32_t randomize;   // "RnDmB"
    int32_t firstBlockRecord;
};

class ZT_MainLoopCircuit : public ZT_CircuitObject {
public:
    static constexpr int32_t kOwnParameters = 3;
    static constexpr int32_t kControllers = 4;

    // `busChannels` is both the channels the circuit offers its children and
    // its own channel count.
    ZT_MainLoopCircuit(ZT_AudioMan* audioMan, int32_t busChannels);
    ~ZT_MainLoopCircuit() override;

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int32_t getDataSize() override;
    int32_t getStateSize() override;
    // Indices 0 to 2 are "CcOp", "RnDm" and "RnDmB"; index i >= 3 is the
    // circuit's parameter i - 3.
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    // MIDI chain: every event reaches handleControllerEvent.
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override;

    // Types 3, 2, 16 and 17 set the target of the modulation wheel, pitch
    // wheel, controller A and controller B to the second value and reset
    // that controller's step; other types are ignored.
    virtual void handleControllerEvent(int32_t type, int32_t id, float value, float value2,
                                       int32_t frameOffset);
    virtual int32_t getOwnParameterCount() const { return kOwnParameters; }
    // 0 selects the plain variant, anything else the chunk variant (the
    // default, and the one the product uses).
    virtual void setProcessVariant(int32_t variant) { m_processVariant = variant; }
    // The master gain in percent: 100 while the override is on.
    virtual float getOutputLevel() const { return m_outputOverride ? 100.0f : m_outputLevel; }
    virtual void setOutputOverride(bool on) { m_outputOverride = on; }

    // Chunk variant: smoothing in the render record's controller mode, then
    // the active list. Plain variant: mode-2 smoothing without snapping,
    // then every record of the run order.
    static void processChunk(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* ownRecord,
                             ZT_RenderInfo* renderInfo);
    static void processPlain(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* ownRecord,
                             ZT_RenderInfo* renderInfo);

    ZT_MainLoopControllers* getControllers() const;
    ZT_MainLoopState* getOwnState() const;

private:
    float m_outputLevel = 100.0f;  // "CcOp"
    int32_t m_processVariant = 1;
    bool m_outputOverride = false;
};
