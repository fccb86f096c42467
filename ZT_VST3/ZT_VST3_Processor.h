// ZT_VST3_Processor: the VST3 face of the instrument. One object is both the
// audio processor component (IComponent, IAudioProcessor,
// IProcessContextRequirements) and its edit controller (IEditController,
// IMidiMapping, IUnitInfo): hosts reach the controller by asking the
// component for it, and both sides share one engine.
//
// The engine is created in initialize and deleted in terminate; every host
// request becomes a ZT_AudioMan operation. The controller keeps no parameter
// objects of its own: it answers from the engine's parameter records.
//
// Parameter ids at the host boundary (P = the engine's published count):
//   0 .. 99999              published parameter by published number
//                           (declared at indices 0 .. P-1)
//   100000 + i              engine parameter by internal index (undeclared)
//   200000 + 16 c + ch      MIDI controller c (0..127 control change, 128
//                           channel pressure, 129 pitch bend) on channel ch
//                           (declared at P .. P+2079)
//   400000                  bypass (undeclared; above 0.5 = bypassed)
//   400001                  MIDI program change, value x 127 (declared at
//                           P+2080 unless the host is Cubase or Nuendo)
//
// The file is split by concern: lifecycle, buses and set-up here and in
// ZT_VST3_Processor.cpp; per-block work in ZT_VST3_Processing.cpp; the
// controller's parameters, units and programs in ZT_VST3_Parameters.cpp;
// the stored state in ZT_VST3_State.cpp.
//
// Thread contract:
//   host main thread   initialize, terminate, set-up, bus calls, state,
//                      every controller call;
//   host audio thread  process (and, inside it, onParameterChange and the
//                      engine callbacks that render raises).
//   The engine's 50 ms housekeeping runs on the host's run loop where the
//   host context offers one (IRunLoop), else on the process's housekeeping
//   thread (ZT_Platform::Housekeeping); every main-thread entry point holds
//   the housekeeping lock (MainThreadEntry), so the two never overlap.
//   restartComponent reaches the host on the main thread only: requests
//   raised while a block is processed or by the housekeeping thread are
//   queued and delivered from the host's run loop, or at the start of the
//   next main-thread call from the host (or by a test's timer, setRunLoop).
//   Every entry point catches exceptions and answers an error code.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Platform/VST3/ZT_Vst3AudioEffect.h"
#include "Platform/VST3/ZT_Vst3EditController.h"
#include "Platform/VST3/ZT_Vst3HostRunLoopTimer.h"
#include "Platform/ZT_Housekeeping.h"
#include "Platform/ZT_HousekeepingRelay.h"
#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_EngineFactory.h"
#include "ZentrixFrame/ZT_EventOffsetClamp.h"
#include "ZentrixFrame/ZT_ParameterChangeListener.h"

class ZT_AudioMan;
class ZT_VST3_ViewInterface;
struct ZT_parameter;

class ZT_VST3_Processor : public ZT_Vst3::AudioEffect,
                          public ZT_Vst3::EditController,
                          public ZT_ParameterChangeListener {
public:
    using tresult = ZT_Vst3::tresult;
    using int32 = ZT_Vst3::int32;
    using uint32 = ZT_Vst3::uint32;
    using ParamID = ZT_Vst3::ParamID;
    using ParamValue = ZT_Vst3::ParamValue;
    using TChar = ZT_Vst3::TChar;

    static constexpr ParamID kVST3ParamUnpublishedBase = 100000;
    static constexpr ParamID kVST3ParamMidiBase = 200000;
    static constexpr ParamID kVST3ParamBypass = 400000;
    static constexpr ParamID kVST3ParamProgram = 400001;
    static constexpr int32 kMidiChannels = 16;
    static constexpr int32 kMidiControllers = 130;  // 0..127, pressure, pitch bend
    static constexpr int32 kControllerParams = kMidiChannels * kMidiControllers;  // 2080
    static constexpr int32 kOutputQueueSize = 1024;
    // Channels per bus handed to the engine; the render record has 16.
    static constexpr int32 kMaxBusChannels = 16;

    // `pluginID`: the four-character plug-in code the final class gives;
    // `makeEngine` makes the engine at initialize (the final class gives the
    // product's, Pulsemire_createEngine; a test its own product's).
    ZT_VST3_Processor(int32_t pluginID, ZT_EngineFactory makeEngine);
    ~ZT_VST3_Processor() override;

    // ---- IPluginBase (both sides) ----
    // kResultFalse when already initialised; kInternalError when the engine
    // could not be built (nothing is kept then).
    tresult initialize(ZT_Vst3::FUnknown* context) override;
    tresult terminate() override;

    // ---- IComponent ----
    tresult setActive(ZT_Vst3::TBool state) override;
    tresult setState(ZT_Vst3::IBStream* state) override;
    tresult getState(ZT_Vst3::IBStream* state) override;

    // ---- IAudioProcessor, IProcessContextRequirements ----
    tresult setBusArrangements(ZT_Vst3::SpeakerArrangement* inputs, int32 numIns,
                               ZT_Vst3::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(ZT_Vst3::ProcessSetup& setup) override;
    tresult process(ZT_Vst3::ProcessData& data) override;
    uint32 getTailSamples() override;
    uint32 getProcessContextRequirements() override;

    // ---- IEditController ----
    tresult setComponentState(ZT_Vst3::IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ZT_Vst3::ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(ZT_Vst3::IComponentHandler* handler) override;
    // "editor" (or "Editor"): the one view of this processor, made on the
    // first call and kept, with one more reference for the caller. None for
    // any other name, before initialize, and while a host holds the view or
    // it is attached to a window (logged): a second window gets no editor
    // rather than a share of the first one's.
    ZT_Vst3::IPlugView* createView(ZT_Vst3::FIDString name) override;

    // ---- IConnectionPoint ----
    // Answers kLostMidiEventsMessage (ZT_Vst3Message.h) in place: the
    // engine's count of lost MIDI events into the message's attributes.
    // Any other message is not handled (kResultFalse).
    tresult notify(ZT_Vst3::IMessage* message) override;

    // ---- IMidiMapping ----
    tresult getMidiControllerAssignment(int32 busIndex, int16_t channel,
                                        ZT_Vst3::CtrlNumber midiControllerNumber,
                                        ParamID& id) override;

    // ---- IUnitInfo ----
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, ZT_Vst3::UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, ZT_Vst3::ProgramListInfo& info) override;
    tresult getProgramName(ZT_Vst3::ProgramListID listId, int32 programIndex, TChar* name) override;
    // kNotImplemented, as the product's other unsupported program-list calls
    // (getProgramInfo, getProgramPitchName, setUnitProgramData: the layer's
    // own answers); the layer answers kResultFalse here.
    tresult hasProgramPitchNames(ZT_Vst3::ProgramListID listId, int32 programIndex) override;
    ZT_Vst3::UnitID getSelectedUnit() override;
    tresult selectUnit(ZT_Vst3::UnitID unitId) override;
    tresult getUnitByBus(ZT_Vst3::MediaType type, ZT_Vst3::BusDirection dir, int32 busIndex,
                         int32 channel, ZT_Vst3::UnitID& unitId) override;

    // ---- ZT_ParameterChangeListener (audio thread, inside render) ----
    // Given to the engine (ZT_AudioMan::setParameterChangeListener) at
    // initialize. Queues the change for the host (at most 1024 per block; more are
    // dropped until the queue is flushed at the end of the block).
    void onParameterChange(int32_t internalIndex, float value) override;

    // The engine's host callback (code, value, the processor): 1 parameter
    // changed, 2 program name changed, 3 latency changed, 8 MIDI controller
    // assignments changed; other codes are ignored.
    static void hostCallback(int32_t code, int32_t value, void* user);

    // ---- what the editor's view interface and the tests read ----
    ZT_AudioMan* audioMan() const { return m_audioMan.get(); }
    int32_t pluginID() const { return m_pluginID; }
    bool cubaseMode() const { return m_cubaseMode; }
    int32 processMode() const { return m_processMode; }
    int32 currentProgram() const { return m_currentProgram.load(std::memory_order_relaxed); }
    int32 controllerValue(int32 index) const;
    int32 outputQueueCount() const { return m_outputQueueCount; }
    ZT_Vst3::SpeakerArrangement inputArrangement() const { return m_inputArrangement; }
    ZT_Vst3::SpeakerArrangement sidechainArrangement() const { return m_sidechainArrangement; }
    ZT_Vst3::SpeakerArrangement outputArrangement() const { return m_outputArrangement; }
    // Restart flags waiting for the main thread.
    int32 pendingRestartFlags() const { return m_pendingRestart.load(std::memory_order_relaxed); }
    // The editor's view once createView made it (not referenced).
    ZT_VST3_ViewInterface* view() const { return m_view; }

    // ---- what the editor's view calls (host main thread) ----
    // Runs `work` as a main-thread entry (the housekeeping lock held, what
    // waits for the host delivered), catching every exception; false when
    // one was caught (logged with `name`).
    bool editorCall(const char* name, const std::function<void()>& work);
    // While an editor is open its timer on the host's run loop runs the
    // engine's housekeeping (editorTick) in place of the housekeeping
    // thread; closed, the thread takes it back. The engine's timer keeps
    // its grid across the hand-over: no tick is lost or doubled. Where the
    // host context offers a run loop the housekeeping stays there.
    void editorOpened();
    void editorClosed();
    // At `now`, the editor timer's one reading of the steady clock.
    void editorTick(std::chrono::steady_clock::time_point now);

    // The host process's name as the operating system reports it (fetched
    // once per process); the engine's host name.
    static const char* processName();
    // True for the host names of Cubase and Nuendo, any edition or version
    // ("Cubase", "Cubase Pro 13", "Nuendo12"); case does not matter.
    static bool isCubaseFamilyHost(const char* hostName);

protected:
    // A run loop whose timer also delivers queued restart requests (tests;
    // set before initialize). Hosts need none: see the thread contract.
    void setRunLoop(ZT_Platform::RunLoop* loop) { m_runLoop = loop; }

    // The editor's hooks (any thread): a value the host or the engine
    // changed, and a new preset, reach an open editor through its door's
    // queue; without an open editor they do nothing.
    virtual void viewParameterChanged(int32_t internalIndex, float plainValue);
    virtual void viewPresetChanged();

private:
    struct OutputChange {
        int32_t index;
        float value;
    };

    // Held for the length of every call the host makes on its main thread:
    // the housekeeping lock, and at the outermost call the delivery of the
    // restart requests that wait.
    class MainThreadEntry {
    public:
        explicit MainThreadEntry(ZT_VST3_Processor& p);
        ~MainThreadEntry();
        MainThreadEntry(const MainThreadEntry&) = delete;
        MainThreadEntry& operator=(const MainThreadEntry&) = delete;

    private:
        ZT_Platform::HousekeepingLock m_lock;
        ZT_VST3_Processor& m_processor;
    };

    // Lifecycle helpers.
    // Puts the engine's timer on the host's run loop (when the context
    // offers one) or on the housekeeping thread, unless the engine's maker
    // chose a loop.
    void attachHousekeeping(ZT_Vst3::FUnknown* context);
    void detachHousekeeping();
    // A tick of our timer on the host's run loop (host main thread).
    void onHostTimer();
    void releaseEngine();
    void addBuses();
    void fixDefaultPresetName();
    int32_t findBypassParameter();
    void startRestartTimer();
    void stopRestartTimer();

    // Restart requests: at once on the main thread, queued on the audio
    // thread. deliverRestarts hands over what is queued (main thread).
    void requestRestart(int32 flags);
    void deliverRestarts();
    bool onProcessingThread() const;
    void onEngineCallback(int32_t code, int32_t value);

    // Per-block steps (audio thread).
    void processParameterChanges(ZT_Vst3::IParameterChanges* changes);
    void applyParameterChange(ParamID id, ParamValue value, int32 sampleOffset);
    void processEvents(ZT_Vst3::IEventList* events);
    void processContext(ZT_Vst3::ProcessData& data);
    void processAudio(ZT_Vst3::ProcessData& data);
    void flushOutputQueue(ZT_Vst3::IParameterChanges* outputs);
    void setBypass(bool bypassed);

    // Controller helpers.
    bool isMidiStyle(ParamID id) const;
    // The published record of a host id; none outside the published range.
    ZT_parameter* publishedRecord(ParamID id) const;
    void setControllerValue(int32 index, ParamValue normalized, int32 sampleOffset,
                            bool fromProcess);
    void selectProgram(int32 program);
    void setPresetFileName(const char* name);
    bool presetFileName(char* out, size_t size) const;

    std::unique_ptr<ZT_AudioMan> m_audioMan;
    const int32_t m_pluginID;
    const ZT_EngineFactory m_makeEngine;
    int32 m_processMode = -1;
    int64_t m_initTime = 0;
    std::atomic<bool> m_latencyChanged{false};
    OutputChange m_outputQueue[kOutputQueueSize] = {};
    int32 m_outputQueueCount = 0;
    bool m_hostPlaying = false;
    std::atomic<int32> m_currentProgram{0};
    // Last value 0..127 of each controller parameter, controller x 16 + channel;
    // written by both threads, read by the controller.
    std::atomic<uint8_t> m_controllerValues[kControllerParams] = {};
    int32 m_restartFlags = 0;  // gathered during one block
    // The frame count of the block being processed, and the offsets of its
    // events and controller changes brought into it.
    int32 m_blockFrames = 0;
    ZT_EventOffsetClamp m_eventOffsets;
    std::atomic<int32> m_pendingRestart{0};
    ZT_Vst3::SpeakerArrangement m_inputArrangement = ZT_Vst3::Speakers::kStereo;
    ZT_Vst3::SpeakerArrangement m_sidechainArrangement = ZT_Vst3::Speakers::kStereo;
    ZT_Vst3::SpeakerArrangement m_outputArrangement = ZT_Vst3::Speakers::kStereo;
    bool m_cubaseMode = false;
    bool m_lastBypass = false;
    // Internal index of a published parameter named "Bypass", or -1.
    int32_t m_bypassParameter = -1;
    // The thread inside process, or none.
    std::atomic<std::thread::id> m_processThread{};
    ZT_Platform::RunLoop* m_runLoop = nullptr;
    ZT_Platform::RunLoop::TimerId m_restartTimer = 0;
    // The engine's own loop, driven by our timer on the host's run loop
    // (m_hostTimer), else by the housekeeping thread, which an open editor
    // takes over.
    std::unique_ptr<ZT_Platform::HousekeepingRelay> m_housekeeping;
    ZT_Vst3::HostRunLoopTimer* m_hostTimer = nullptr;
    ZT_VST3_ViewInterface* m_view = nullptr;  // one reference held
    int32 m_entryDepth = 0;                   // main-thread calls in progress (under the lock)
};
