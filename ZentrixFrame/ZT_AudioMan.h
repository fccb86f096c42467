// ZT_AudioMan: the engine of one plug-in instance.
//
// Front ends construct it through the product subclass, configure it, call
// engage once and from then on reach the engine only through its virtual
// operations. It owns the engine's object host ("AudioHost"), the main loop
// circuit with the whole module tree below it, the stop watch and the
// instance's process description, and binds the process-wide shared record
// of its plug-in id.
//
// This file holds what the object model, the circuits, the message queue
// and the plug-in records need of the audio manager: its object host, the
// module tree root, the render record pointer, the random generator, the
// plug-in binding, and the parameter, module and host-callback operations
// that modules call. Engage, render, the event buffer, the parameter
// manager and the preferences complete it.
//
// Thread contract: construction, configuration and destruction on the main
// thread. nextRandom, getRenderInfo and the parameter operations are called
// from whichever thread the caller runs on (the audio thread for LFO draws
// and automation).
#pragma once

#include <cstdint>
#include <memory>

#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
// render path
#include <atomic>

#include "ZentrixFrame/ZT_LatencyBuffer.h"
#include "ZentrixFrame/ZT_Meters.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_MultiChannelRenderer.h"
#include "ZentrixFrame/ZT_RoutingRecord.h"

class ZT_AudioObject;
class ZT_CircuitObject;
class ZT_InterComObject;
class ZT_MainLoopCircuit;
class ZT_ObjectHost;
class ZT_StopWatch;
struct ZT_InstanceRec;
struct ZT_PluginDefinition;
struct ZT_RenderInfo;
struct ZT_parameter;

class ZT_AudioMan : public ZT_Object, public ZT_MidiEventChain, public ZT_GateEventChain {
public:
    // With no host the audio manager creates its own ("AudioHost", 256
    // entries) and registers with it under type mask 1. The product passes
    // none and 10 bus channels.
    ZT_AudioMan(ZT_ObjectHost* host, int32_t mainLoopChannels);
    // Destroys the stop watch and the module tree, releases the shared
    // instance record, then leaves and destroys its own host (which names any
    // object still registered).
    ~ZT_AudioMan() override;

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getClassName() const override { return "AudioMan"; }

    // ---- plug-in definition and shared record ----
    // The definition with that code, or none.
    static const ZT_PluginDefinition* findPluginDefinition(int32_t pluginID);
    // Binds the shared instance record of the id and copies the definition's
    // bus layout into the description ("ALERT! No plug-in definition for
    // Plug-In ID %X" and the defaults when there is none).
    virtual void setPluginID(int32_t pluginID);
    virtual int32_t getPluginID() const { return m_pluginID; }
    virtual ZT_InstanceRec* getInstanceRecord() const;
    virtual int32_t getInstanceCount() const;
    virtual ZT_ProcessDescription* getProcessDescription() { return &m_processDescription; }

    // ---- module tree ----
    // Adds an object under the main loop circuit "main: Main Output",
    // creating the circuit (with mainLoopChannels bus channels, four
    // modulation outputs and the engine host) on first use.
    virtual void createMainLoop(ZT_AudioObject* object);
    ZT_MainLoopCircuit* getMainLoop() const { return m_mainLoop; }
    ZT_ObjectHost* getOwnHost() const { return m_ownHost.get(); }
    int32_t getMainLoopChannels() const { return m_mainLoopChannels; }
    virtual ZT_RenderInfo* getRenderInfo() { return m_renderInfo; }
    // The location of the pointer to the inter-object message object.
    virtual ZT_InterComObject** getInterComLocation() { return &m_interCom; }
    // The first module whose long name equals `name` or whose short name is
    // `name`, depth first from the main loop circuit; none when absent.
    virtual ZT_AudioObject* findModule(const char* name);
    // Audio objects counted by engage (replies to message 33 with 25).
    int32_t getAudioObjectCount() const { return m_audioObjectCount; }

    // ---- parameter operations modules call ----
    // Without a parameter manager these answer "none": -1, null, 0.
    virtual int32_t findParameterIndex(int32_t moduleIndex, int32_t indexInModule);
    virtual ZT_parameter* getParamInfo(int32_t index, bool published);
    virtual float getParameterValue(int32_t index, bool published);
    virtual void setParameterValue(int32_t index, bool published, float value);
    // Host callback codes: 0 page, 1 parameter, 2 program name, 3 latency,
    // 8 MIDI assignments.
    virtual void callHostCallback(int32_t code, int32_t value) {}
    // A circuit's routing parameter changed; nothing in the base.
    virtual void routingChanged(ZT_CircuitObject* circuit, int32_t value) {}
    // Message 55 from the main loop circuit; nothing in the base.
    virtual void mainLoopNotice(int32_t argument, void* data) {}
    // A text message for the addressee "Preferences": the shared audio
    // preferences of the instance record handle it. Nothing in this base.
    virtual void deliverToPreferences(const char* subject, const char* body) {}
    // Posts a text message to the editor through the iCom object ("ZT_AudioMan::
    // messageToInterCom can't send InterCom is NULL" without one).
    virtual void messageToInterCom(const char* addressee, const char* subject, const char* body);

    // The engine's random generator (shared by the instance's modules, no
    // lock): the next number in [0, 1).
    float nextRandom();

protected:
    std::unique_ptr<ZT_ObjectHost> m_ownHost;
    int32_t m_mainLoopChannels;
    ZT_MainLoopCircuit* m_mainLoop = nullptr;  // owns the module tree
    ZT_InterComObject* m_interCom = nullptr;   // owned by the module tree
    std::unique_ptr<ZT_StopWatch> m_stopWatch;
    ZT_RenderInfo* m_renderInfo = nullptr;  // the start of the engine arena
    ZT_ProcessDescription m_processDescription;
    int32_t m_pluginID = 0;
    int32_t m_audioObjectCount = 0;
    uint32_t m_randomZ = 0x0056CA39;
    uint32_t m_randomW = 0x03E174BE;

    // ---- render path ----
    // Events, the render entry, the block renderers, meters, load and
    // watchdog, transport (ZT_AudioManRender.cpp, ZT_AudioManEvents.cpp,
    // ZT_AudioManIdle.cpp). Everything render touches is sized here or at
    // engage: nothing on this path allocates, and the only lock is the
    // event buffer's spin flag.
public:
    // Raw channel message from its status byte (any thread that delivers
    // MIDI). Answers the bytes consumed: 3 for note off/on, poly pressure,
    // control change and pitch bend, 2 for program change and channel
    // pressure, 0 (nothing done) for a status below 0x80 or of 0xF0 and up.
    // Data bytes are taken as 7-bit values.
    virtual int32_t handleMidiMessage(const uint8_t* bytes, int32_t timestamp);
    // Queues one event (ZT_MidiEvent.h); type 7 sets the parameter at once
    // instead. Types 5, 9 to 15 and above 17 are ignored. A negative time
    // stamp is taken as 0. Any thread.
    virtual void addMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1,
                              float field2);
    // A control change (channel, controller, value 0..127, time stamp); the
    // MIDI controller handling overrides it. Nothing in this base.
    virtual void handleMidiController(int32_t channel, int32_t controller, int32_t value,
                                      int32_t timestamp) {}
    // A program change; true when the program name changed. The MIDI
    // programs override it; this base changes nothing and answers false.
    virtual bool setMidiProgram(int32_t program, char* name) { return false; }
    // As the head of the MIDI event chain: a delivered event is queued.
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override;

    // Clears the engine's signal state; only the first reset between two
    // blocks works. Main thread between blocks, or the audio thread inside
    // render (the output fade).
    virtual void reset();
    // Stores a changed mode (1 offline, 0 real time, -1 undetermined) and
    // tells every object (message 110). Thread that renders, between blocks.
    virtual void setRenderMode(int32_t mode);
    virtual int32_t getRenderMode() const { return m_renderMode; }
    // True only while the output fade runs its engine reset.
    virtual bool isResetInProgress() const { return m_resetInProgress; }
    // Transport advance over `frames` frames on the engine's own record,
    // with the bar-end limit from the play state; logs "bpm < 10.0 - %f"
    // below 10 bpm. Audio thread inside render.
    virtual void advanceTransport(int32_t frames);
    // Renders one block from the render record the front end filled.
    // Audio thread, engaged; opens the audio-thread scope and flushes
    // denormals for the block. A block of 0 frames (or fewer) does nothing.
    virtual void render();
    // The latency-buffered renderer of the channel layouts and the renderer
    // without latency buffer; called only by render.
    virtual void renderSlices();
    virtual void renderDirect();
    // Level meters: which 0 inputs (before rendering), 1 outputs (after).
    // Audio thread inside render.
    virtual void updateMeters(int32_t which, int32_t channels, int32_t frames);
    // The 50 ms housekeeping: latency reports, watchdog, latency changes of
    // the module tree. Main thread (the timer), and once inside the first
    // render in offline mode.
    virtual void idle();
    // The housekeeping itself; the timer's tick also finishes the switch to
    // the latency buffer that a render had to make (preference, editor
    // message), which render may not do itself (both lock and allocate).
    void idleTick(bool fromTimer);

    // The output fade around a state or preset load: begin mutes (gain 0,
    // stage 0) and marks the load; end lets the next block reset the engine
    // and the fade run (stage 1). Any thread; the render that overlaps a
    // load logs "ALERT RENDER INTERRUPTS PRESET".
    void beginStateChange();
    void endStateChange();
    // Set by the VST3 front end when the host bypasses the plug-in and the
    // engine has no bypass parameter: render then skips the block.
    void setRenderBypassed(bool on) { m_renderBypassed.store(on, std::memory_order_relaxed); }
    // Set by a front end that saw the host's transport start or stop.
    void notePlayStateChange() { m_playStateChanged.store(true, std::memory_order_relaxed); }

    // Storage of the core module's meters and render fields.
    float* getMidiActivityLocation() { return &m_midiActivity; }
    const ZT_Meters& getMeters() const { return m_meters; }
    ZT_Meters& getMeters() { return m_meters; }
    int32_t* getChannelMeterCodeLocation() { return &m_maps.meterCode; }
    float getOutputFadeGain() const { return m_outputFadeGain.load(std::memory_order_relaxed); }
    int32_t getOutputFadeStage() const { return m_outputFadeStage.load(std::memory_order_relaxed); }
    float getMasterGain() const { return m_masterGain; }
    const ZT_LatencyBuffer& getLatencyBuffer() const { return m_latencyBuffer; }
    const ZT_MidiEventBuffer& getEventBuffer() const { return m_events; }

    // Front-end operations the render path depends on (ZT_AudioManOptions.cpp):
    // host name, engine options, latency reporting and the matrix-target
    // rebuild request. Main thread unless stated.
    // Logs "Hostname: '%s'" and stores at most 127 characters; "Cuba" and
    // "Nuen" select the safe latency reporting (mask 24), "Bitwig Studio"
    // clears the standard-host flag.
    virtual void setHostName(const char* name);
    virtual const char* getHostName() const { return m_hostName; }
    bool isStandardHost() const { return m_standardHost; }
    // Engine options 0 to 5 (0 editor, 1 base latency buffer of 16 samples,
    // 4 MIDI-controller smoothing, copied into the render record). Index 1
    // re-applies the latency. Out-of-range indices are ignored.
    virtual void setOption(int32_t index, int32_t value);
    virtual int32_t getOption(int32_t index) const;
    // Selects a value of a named audio preference. Without the shared
    // preferences of this product it logs the two "didn't find matching
    // preference" lines and changes nothing.
    virtual void setPreference(const char* name, const char* value);
    // The latency of the module tree in samples; the host hears the value
    // plus 16 with option 1 on, through reportLatency (callback code 3).
    virtual void setLatency(int32_t samples);
    virtual void reportLatency();
    int32_t getLatencyReportMode() const { return m_latencyReportMode; }
    void setLatencyReportMode(int32_t mode) { m_latencyReportMode = mode; }
    // Asks the next render to rebuild the meta and matrix target tables;
    // any thread. The rebuild itself runs on the audio thread.
    void requestMatrixTargetRebuild() { m_matrixRebuild.store(true, std::memory_order_release); }
    virtual void rebuildMatrixTargets();

protected:
    friend class ZT_MultiChannelRenderer;

    // Output fade at the end of every render (the definition's outputs).
    void holdOutput();
    // The common frame of every block renderer: meters, stop watch, gain
    // ramp, chunks of at most 64 frames over whole units, events, cleaning,
    // transport, carried events, parameter reports.
    void renderBlock(const ZT_BlockRouting& routing, ZT_LatencyBuffer& latency, bool direct,
                     bool managerAdvance, int32_t inputChannels, int32_t outputChannels);
    void renderStereo();
    // The channel layout's maps for this block (published speaker table)
    // and the routing built from them.
    void mapChannels(ZT_BlockRouting& routing);
    // Channels in the definition.
    int32_t definitionInputs() const;
    int32_t definitionOutputs() const;
    // Bus channels the input side keeps each chunk.
    int32_t busInputChannels() const;

    ZT_MidiEventBuffer m_events;
    float m_midiActivity = 0.0f;  // 1 on every event, x 0.97 per block ("MidiLed")
    std::atomic<uint8_t> m_renderInProgress{0};
    std::atomic<uint8_t> m_stateLoadInProgress{0};
    std::atomic<bool> m_renderBypassed{false};
    std::atomic<bool> m_resetRequest{false};
    std::atomic<bool> m_playStateChanged{false};
    uint8_t m_firstRenderPending = 1;
    std::atomic<int32_t> m_resetCounter{0};
    int32_t m_renderMode = 0;
    bool m_resetInProgress = false;
    // Output fade: gain 1 = no fade; stages 0 muted during the load, 1 the
    // next block resets, 2 and 3 muted, 4 ramping (or idle at gain 1).
    std::atomic<float> m_outputFadeGain{1.0f};
    std::atomic<int32_t> m_outputFadeStage{4};
    bool m_tailCaptured = false;
    float m_tail[ZT_MAX_CHANNELS] = {};
    float m_lastOutput[ZT_MAX_CHANNELS] = {};
    int32_t m_activeListCountdown = 0;  // frames to the next active-list refresh
    float m_masterGain = 1.0f;          // output gain reached by the previous block
    ZT_RoutingRecord m_mainRecord{};    // the main loop circuit's own record
    ZT_LatencyBuffer m_latencyBuffer;
    ZT_ChannelMaps m_maps{};
    ZT_MultiChannelRenderer m_multiChannel;
    ZT_Meters m_meters;
    // Latency housekeeping.
    int32_t m_tickCountdown = 20;
    int32_t m_reportedTotalLatency = 0;
    // A block whose length is no multiple of 16 arrived with the latency
    // buffer off: render switched to the buffer for good; the idle routine
    // stores the preference and tells the editor.
    bool m_latencyBufferForced = false;
    // Front-end operations.
    char m_hostName[128] = "unknown";
    bool m_standardHost = true;
    int32_t m_options[6] = {};
    int32_t m_latencyReportMode = 1;
    int32_t m_latencySamples = 0;  // the module tree's, without the buffer
    std::atomic<bool> m_latencyChanged{false};
    std::atomic<bool> m_matrixRebuild{false};
    std::atomic<int32_t> m_latencyEmergencyFrames{0};
};
