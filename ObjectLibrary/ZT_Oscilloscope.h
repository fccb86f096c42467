// ZT_Oscilloscope: captures a signal of the engine for the editor's scope.
//
// It reduces the mid, left or right signal on its input channels, or a
// modulation source, to 512 display points (average, maximum and minimum
// of each point's samples, one byte each: 127 is the zero line, 0 is -1,
// 254 is +1), either continuously into one buffer or as triggered captures
// into two alternating buffers. The meter "upd" reads 1 when new points
// are ready; the capture is read as the complex parameter "Plot", and
// reading it clears "upd". With "PitchCrossings" set it logs the frequency
// of its left input, measured by counting zero crossings.
//
// It runs in the main loop (once per block, not per voice): one data block.
//
// Thread contract: processBlock and gateEvent on the audio thread;
// getParameterData on the thread that reads the capture (the editor's),
// without a lock: in "Continuous" mode the reader may see a buffer being
// written, in "Buffered" mode it gets the buffer not being written.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_Oscilloscope : public ZT_AudioObject {
public:
    static constexpr int32_t kPoints = 512;
    static constexpr int32_t kParameters = 10;
    enum Parameter : int32_t { kMode, kFrq, kScl, kUpd, kPlot, kInp, kCs1, kCs2, kPc, kMod };
    enum Input : int32_t { kMid, kLeft, kRight, kModulation };

    // One capture: the average, maximum and minimum byte of every point.
    struct Capture {
        uint8_t average[kPoints];
        uint8_t maximum[kPoints];
        uint8_t minimum[kPoints];
    };
    static_assert(sizeof(Capture) == 1536);

    struct State {
        int32_t mode;  // 0 continuous, 1 buffered
        float frequency;
        float scale;
        int32_t input;
        float crossing1, crossing2;
        int32_t pitchCrossings;
        int32_t modSource;
    };

    struct Data {
        Capture a, b;
        float maximum, minimum, sum;
        int32_t samples;   // in the current point
        int32_t position;  // 0 .. 512; 512 = the capture is complete
        int32_t phase;     // buffered: which buffer is being written
        float previous;
        int32_t armed;
        int32_t restart;
        float lastLeft;
        uint32_t crossings, crossingSamples;
    };

    ZT_Oscilloscope(ZT_AudioMan* audioMan, const char* name = "Scope1: Scope1");
    ~ZT_Oscilloscope() override;

    int32_t getDataSize() override { return int32_t(sizeof(Data)); }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    // Only "Plot": clears the update meter and answers the capture a reader
    // should see; any other index logs the "wrong id" line and answers
    // none.
    void* getParameterData(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    // Gate chain: a voice start restarts the capture.
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;

    static void processBlock(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* renderInfo);

    // The display byte of a level: 127 at 0, 0 at -1, 254 at +1.
    static uint8_t displayByte(float level);

    Data* data() const { return reinterpret_cast<Data*>(m_dataBlock); }
    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }
    float getUpdate() const { return m_update; }

private:
    float m_update = 0.0f;  // "upd"
};
