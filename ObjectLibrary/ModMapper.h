// ZT_ModMapper: the framework's step-map modulation source ("MMap1: MMap1"
// in the product), run once per voice under a voice circuit.
//
// It holds up to 128 step values (-1..1) and turns, per voice, the voice's
// key, the level of another modulation source or a running note count into
// one of the first N steps (N from the step-count table), which it writes,
// through a smoothing filter, as its own modulation output. The same steps,
// read as one cycle of a wave (2,048 samples, each step 2048/N samples
// long), are the tap maps: table 0 the steps themselves, tables 1 to 9
// band-limited copies keeping harmonics 1 to 2^(10 - k) (512 down to 2),
// each scaled back to table 0's peak; the voice engine reads the one that
// does not alias at its oscillator's pitch.
//
// The tables are built on the mapper's own worker thread with its own
// 2,048-point FFT set-up (one forward and nine inverse transforms, about
// 0.1 ms), never on the audio thread: a change of the steps or of the step
// count bumps a change counter and wakes the worker, which builds from a
// copy of the values, publishes the set only if no change came in during
// the build (else it builds again), and hands it over lock-free
// (ZT_TapMaps). Until a build is published the engine reads the previous
// set (zeros before the first).
//
// The output smoothing is a two-pole filter whose coefficient
// e = 2 sin(2 pi 1000 / sample rate) is recomputed whenever the rate
// changes (a voice circuit that moves from 44.1 to 96 kHz keeps the same
// smoothing time).
//
// Thread contract:
//   main thread   construction, allocateTapMaps (starts the worker),
//                 destruction (stops and joins it), getProcessData,
//                 flushTapMaps, the parameter records;
//   audio thread  processBlock, gateEvent, prepare inside the engine's
//                 reset; they only bump the counter and post the worker's
//                 semaphore (no lock, no allocation);
//   either        parameterChanged and resetComplexParameter (patch loads,
//                 editor, automation): they copy the clamped steps into
//                 atomic slots for the worker and post it.
//   worker        the builds, under the build mutex.
#pragma once

#include "ZentrixFrame/ZT_StepCounts.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "ObjectLibrary/ZT_TapMaps.h"
#include "ZentrixFrame/ZT_AudioObject.h"

namespace ZT_Platform {
class RealFFT;
}

class ZT_ModMapper : public ZT_AudioObject {
public:
    enum Parameter : int32_t { kMode, kMSrc, kStps, kRun, kNum, kParameterCount };
    enum Mode : int32_t { kKey, kMapSmooth, kMapQuantise, kIncrement };
    static constexpr int32_t kMaxSteps = 128;
    static constexpr int32_t kStepCounts = ZT_StepCounts::kEntries;
    static constexpr const int32_t* kStepCountTable = ZT_StepCounts::kTable;

    struct State {
        int32_t mode;
        int32_t number;  // Num: index into the step-count table
        int32_t source;  // MSrc
        float steps[kMaxSteps];
        int32_t ownSource;
        uint32_t* useWord;  // the render record's sources-in-use word of the own source
        uint32_t useBit;
        const ZT_TapMaps* tapMaps;  // none until prepare
    };

    struct Voice {
        int32_t key;
        int32_t noteCount;
        float band, low;  // the smoothing filter
        uint8_t noteStart;
    };

    explicit ZT_ModMapper(ZT_AudioMan* audioMan, const char* name);
    // Stops and joins the worker, then frees the tables.
    ~ZT_ModMapper() override;

    // Allocates the tap maps and the FFT set-up and starts the worker.
    // Main thread, before engage.
    void allocateTapMaps();
    // The tables the voice engine reads (none before allocateTapMaps).
    const ZT_TapMaps* getTapMaps() const { return m_tapMaps.get(); }
    // Builds on the calling thread whatever change is not built yet, so the
    // tables are current when it returns. Main thread (tests, set-up).
    void flushTapMaps();
    // Fills the steps from the shared random generator (values in -1..1).
    void randomizeSteps();

    // ---- ZT_AudioObject ----
    int32_t getDataSize() override { return int32_t(sizeof(Voice)); }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    // A patch without Stps keeps random steps.
    bool resetComplexParameter(int32_t index) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;

    // A voice start (type 1) takes the key and the next note count.
    void gateEvent(int32_t voice, int32_t type, float velocity, float pitch,
                   ZT_RenderInfo* renderInfo);

    static void processBlock(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* renderInfo);

    // ---- inspection ----
    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }
    Voice* voice(int32_t v) const;
    float getDisplayValue() const { return m_displayValue; }
    int32_t getNoteCounter() const { return m_noteCounter; }
    float getSmoothingCoefficient() const { return m_smoothing; }
    uint32_t getChangeCount() const { return m_changeCount.load(std::memory_order_acquire); }
    // Builds the ten tables of `steps` (the first n used) into `out` (one
    // set of ZT_TapMaps::kSetFloats) with a 2,048-point set-up. Exposed for
    // the tests' reference comparison.
    static void buildTables(const float* steps, int32_t n, ZT_Platform::RealFFT& fft, float* out);

private:
    void requestBuild();
    void buildPending();
    void workerLoop();

    std::unique_ptr<ZT_TapMaps> m_tapMaps;
    std::unique_ptr<ZT_Platform::RealFFT> m_fft;
    std::thread m_worker;
    // Counting: two requests before the worker wakes may both post (a
    // binary semaphore must not be posted twice).
    std::counting_semaphore<> m_wake{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_buildMutex;    // builds, on the worker or in flushTapMaps
    uint32_t m_builtCount = 0;  // under the build mutex

    // What the worker builds from: the clamped steps and N as last seen.
    std::atomic<float> m_buildSteps[kMaxSteps];
    std::atomic<int32_t> m_buildN{0};
    std::atomic<uint32_t> m_changeCount{0};

    float m_lastSteps[kMaxSteps];  // as parameterChanged last saw them
    int32_t m_lastNum = -1;
    int32_t m_currentN = 0;
    float m_displayValue = 0.0f;
    int32_t m_followedVoice = 0;
    int64_t m_followedTime = 0;
    int32_t m_noteCounter = 0;
    int64_t m_restartTime = -1;
    bool m_hostPlaying = false;
    float m_smoothing = 0.0f;
    double m_smoothingRate = 0.0;  // the rate the coefficient is for
};
