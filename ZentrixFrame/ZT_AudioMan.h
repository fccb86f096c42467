// ZT_AudioMan: the engine of one plug-in instance.
//
// Front ends construct it through the product subclass, configure it (plug-in
// id, host callback, host name, plug-in API name), call engage once and from
// then on reach the engine only through its virtual operations. It owns the
// engine's object host ("AudioHost"), the FFT set-ups and work buffers, the
// main loop circuit with the whole module tree below it (the parameter
// manager "PCore: Core" and the message object "iCom" included), the stop
// watch, one tracked arena holding the render record and every module's
// blocks, the module tables, and the 50 ms housekeeping timer; it binds the
// process-wide shared record of its plug-in id.
//
// Life cycle (engageState): 0 constructed, configuration allowed and host
// callbacks suppressed; 1 only while engage runs; 2 engaged, render,
// parameter, state and preset operations valid, the timer fires every 50 ms
// on the main run loop. Engage is called once. Destruction releases
// everything in the reverse order (see ~ZT_AudioMan).
//
// Thread contract:
//   main thread   construction, configuration, engage, stopTimer,
//                 destruction, the name lookups and the module records
//                 (checked with ZT_AssertMainThread where they allocate);
//   caller        setParameterValue / getParameterValue and the other value
//                 operations: the audio thread for automation and MIDI, the
//                 main thread for editor, presets and state; they allocate
//                 and lock nothing;
//   audio thread  render (issue 5's part of this class), nextRandom from the
//                 modules' process functions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_EngineMeters.h"
#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_FFT.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

class ZT_AudioObject;
class ZT_CircuitObject;
class ZT_InterComObject;
class ZT_MainLoopCircuit;
class ZT_ObjectHost;
class ZT_ParaMan;
class ZT_ParameterInterface;
class ZT_StopWatch;
struct ZT_InstanceRec;
struct ZT_PluginDefinition;
struct ZT_RenderInfo;
struct ZT_parameterModuleInfo;

class ZT_AudioMan : public ZT_Object,
                    public ZT_MidiEventChain,
                    public ZT_GateEventChain,
                    public ZT_IParameterProvider {
public:
    // The host callback: (code, value, user pointer). Codes 0 page changed,
    // 1 parameter changed (value = id), 2 program name changed, 3 latency
    // changed (value = samples), 8 MIDI assignments changed.
    typedef void (*HostCallback)(int32_t code, int32_t value, void* user);

    static constexpr int32_t kEngineRevision = 12001;
    static constexpr int32_t kNamedObjects = 16;
    static constexpr int32_t kNameLength = 128;
    static constexpr double kTimerInterval = 0.05;  // seconds

    enum EngageState : int32_t { kConstructed = 0, kEngaging = 1, kEngaged = 2 };

    // With no host the audio manager creates its own ("AudioHost", 256
    // entries) and registers with it under type mask 1. The product passes
    // none and 10 bus channels. Makes the FFT set-ups and work buffers and
    // logs the system it runs on. Main thread.
    ZT_AudioMan(ZT_ObjectHost* host, int32_t mainLoopChannels);
    // Stops the timer (unless stopped), destroys the stop watch and the
    // module tree, frees the tables and the arena, releases the shared
    // instance record, destroys the named objects, then leaves and destroys
    // its own host (which names any object still registered). Main thread.
    ~ZT_AudioMan() override;

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getClassName() const override { return "AudioMan"; }

    // ---- configuration (main thread, before engage) ----
    static const ZT_PluginDefinition* findPluginDefinition(int32_t pluginID);
    // Binds the shared instance record of the id and copies the definition's
    // bus layout into the description ("ALERT! No plug-in definition for
    // Plug-In ID %X" and the defaults when there is none).
    virtual void setPluginID(int32_t pluginID);
    virtual int32_t getPluginID() const { return m_pluginID; }
    virtual ZT_InstanceRec* getInstanceRecord() const;
    virtual int32_t getInstanceCount() const;
    virtual ZT_ProcessDescription* getProcessDescription() { return &m_processDescription; }
    virtual void setHostCallback(HostCallback callback, void* user);
    // Logs "Hostname: '%s'" and keeps at most 127 characters; "Bitwig Studio"
    // is not a standard host (its channel layout defaults to stereo).
    virtual void setHostName(const char* name);
    virtual const char* getHostName() const { return m_hostName; }
    virtual bool isStandardHost() const { return m_standardHost; }
    // Logs "Plugin API: '%s'"; "AU MIDIEffect", "AU MusicDevice", "VST2", "VST3".
    virtual void setPluginAPI(const char* name);
    virtual const char* getPluginAPI() const { return m_pluginAPI; }
    // A stand-alone host application: engage then adds "StdAlne".
    virtual void setHostData(void* standAloneHost) { m_standAloneHost = standAloneHost; }
    // XY axes and meta targets per axis of the core module.
    virtual void setXYLayout(int32_t axes, int32_t targetsPerAxis);
    // The run loop the 50 ms timer joins (the main run loop unless set; tests
    // give a loop with a manual clock). It must outlive the audio manager,
    // whose destructor removes the timer from it.
    void setRunLoop(ZT_Platform::RunLoop* loop) { m_runLoop = loop; }

    // ---- engage ----
    // Builds the module tree, numbers modules and sources, allocates the
    // arena, builds the parameter tables, prepares the modules and starts the
    // timer. Main thread, once.
    virtual void engage();
    int32_t getEngageState() const { return m_engageState; }
    // Adds an object under the main loop circuit "main: Main Output",
    // creating the circuit on first use.
    virtual void createMainLoop(ZT_AudioObject* object);
    // The product builds its modules here (engage step); the base only logs.
    virtual void createModules();
    // The product adjusts parameter records once the table exists.
    virtual void configureProduct() {}
    virtual void onModulesPrepared() {}
    // Duplicate names and storages outside the state blocks, logged only.
    virtual void checkParameterNames(ZT_AudioObject* module);
    // Removes the timer (once; also done by the destructor). Main thread.
    virtual void stopTimer();
    // Hooks of the preference layer: engage attaches the shared audio
    // preferences and later loads the preference files; the base has none
    // (and logs "AudioMan::engage: No preferences yet?!?").
    virtual void attachAudioPreferences();
    virtual void loadPreferences() {}
    virtual void savePreferences() {}
    // The current value index of an audio preference ("Control A Default");
    // false while there are no preferences.
    virtual bool getPreferenceIndex(const char* name, int32_t* index) { return false; }
    // Called by every timer tick with the milliseconds since the last one.
    virtual void timerTick(double milliseconds) {}

    // ---- module tree and tables ----
    ZT_MainLoopCircuit* getMainLoop() const { return m_mainLoop; }
    ZT_ObjectHost* getOwnHost() const { return m_ownHost.get(); }
    int32_t getMainLoopChannels() const { return m_mainLoopChannels; }
    virtual ZT_RenderInfo* getRenderInfo() { return m_renderInfo; }
    virtual ZT_InterComObject** getInterComLocation() { return &m_interCom; }
    ZT_StopWatch* getStopWatch() const { return m_stopWatch.get(); }
    const ZT_FFT& getFFT() const { return m_fft; }
    ZT_EngineMeters& getEngineMeters() { return m_meters; }
    // Audio objects counted by engage (replies to message 33 with 25).
    int32_t getAudioObjectCount() const { return m_audioObjectCount; }
    uint8_t* getArena() const { return m_arena; }
    size_t getArenaSize() const { return m_arenaSize; }
    // Where engage put the state and data regions, and their sums.
    uint8_t* getStateRegion() const { return m_stateRegion; }
    uint8_t* getDataRegion() const { return m_dataRegion; }
    int64_t getStateSum() const { return m_stateSum; }
    int64_t getDataSum() const { return m_dataSum; }
    int32_t getCircuitCount() const { return m_circuitCount; }
    int32_t getMatrixSlots() const { return m_matrixSlots; }
    // Modulation sources: the final source counter (source 0 is "none").
    virtual int32_t getNumModSources() const { return m_modSourceCount; }

    // ---- parameter and module access (ZT_IParameterProvider) ----
    // Values: any thread (see the file comment). Non-finite values are
    // refused with a log line. Integers are rounded; an unchanged value
    // queues nothing.
    void setParameterValue(int32_t index, bool published, float value) override;
    virtual void setParameterValueNormalized(int32_t index, bool published, float normalized);
    float getParameterValue(int32_t index, bool published) override;
    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    int32_t getNumParameters() override;
    int32_t getNumParameters(bool published) override;
    virtual int32_t getTotalParameterCount();
    int32_t getNumModules() override;
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override;
    ZT_parameterModuleInfo* findModuleInfo(const char* shortName) override;
    bool hasBypassParameter() override { return m_bypassParameter != nullptr; }
    virtual void setBypassParameter(ZT_parameter* record) { m_bypassParameter = record; }
    // Complex values (internal index only).
    virtual void* getParameterValueComplex(int32_t index);
    virtual void setParameterValueComplex(int32_t index, const char* bytes, int32_t size);
    virtual int32_t getParameterValueStrings(int32_t index, const ZT_ValueName*& names,
                                             bool published);
    virtual int32_t getPublishedIndex(int32_t internalIndex);
    virtual int32_t getInternalIndex(int32_t publishedIndex);
    // Lookups (main thread): short names match any alternative name.
    virtual ZT_parameter* findParameter(int32_t moduleIndex, const char* shortName);
    virtual ZT_parameter* findParameter(const char* module, const char* shortName);
    virtual ZT_parameter* findParameterByName(const char* shortName);
    virtual int32_t findParameterIndex(int32_t moduleIndex, int32_t indexInModule);
    virtual int32_t getParameterID(const char* module, const char* parameter);
    virtual int32_t getModuleIndex(const char* name);
    virtual const char* getModuleName(int32_t moduleIndex);
    // Before engage numbered the modules: the tree's search by long or short
    // name; afterwards the module records.
    virtual ZT_AudioObject* findModule(const char* name);
    virtual ZT_AudioObject* getModule(int32_t moduleIndex);
    virtual void setParameterManager(ZT_ParameterInterface* manager) { m_parameters = manager; }
    virtual ZT_ParaMan* getParaMan() const { return m_paraMan; }
    int32_t getLastTouchedParameter() const { return m_lastTouchedParameter; }

    // ---- host and editor ----
    // Calls the callback only when one is set and the engine is engaged.
    virtual void callHostCallback(int32_t code, int32_t value);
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
    // Up to 16 objects the audio manager owns and finds by name.
    virtual void addNamedObject(ZT_Object* object);
    virtual ZT_Object* findNamedObject(const char* name);

    // The engine's random generator (shared by the instance's modules, no
    // lock): the next number in [0, 1).
    float nextRandom();

protected:
    // The 50 ms timer's action: timerTick with the interval, then idle.
    void onTimer();
    // The housekeeping routine of every timer tick (render path: latency
    // reports, watchdog); empty until the render path fills it.
    virtual void idle() {}

    // Declared first among the members so that it is destroyed after
    // everything that may borrow a set-up.
    ZT_FFT m_fft;
    std::recursive_mutex m_instanceMutex;  // serialises removing the timer
    std::unique_ptr<ZT_ObjectHost> m_ownHost;
    int32_t m_mainLoopChannels;
    int32_t m_engageState = kConstructed;
    ZT_MainLoopCircuit* m_mainLoop = nullptr;       // owns the module tree
    ZT_InterComObject* m_interCom = nullptr;        // owned by the module tree
    ZT_ParaMan* m_paraMan = nullptr;                // owned by the module tree
    ZT_ParameterInterface* m_parameters = nullptr;  // the one value operations use
    std::unique_ptr<ZT_StopWatch> m_stopWatch;
    ZT_ProcessDescription m_processDescription;
    int32_t m_pluginID = 0;

    // Arena and tables (engage).
    uint8_t* m_arena = nullptr;
    size_t m_arenaSize = 0;
    uint8_t* m_stateRegion = nullptr;
    uint8_t* m_dataRegion = nullptr;
    int64_t m_stateSum = 0;
    int64_t m_dataSum = 0;
    ZT_RenderInfo* m_renderInfo = nullptr;  // the first 16-byte boundary of the arena
    ZT_AudioObject** m_moduleTable = nullptr;
    ZT_parameterModuleInfo* m_moduleInfos = nullptr;
    int32_t m_moduleCount = 0;
    int32_t m_audioObjectCount = 0;
    int32_t m_modSourceCount = 0;
    int32_t m_matrixSlots = 0;   // M: nothing in this engine sets it
    int32_t m_circuitCount = 0;  // K
    int32_t m_xyAxes = 0;        // P
    int32_t m_metaTargets = 0;   // T

    // Timer.
    ZT_Platform::RunLoop* m_runLoop = nullptr;
    ZT_Platform::RunLoop::TimerId m_timerId = 0;
    bool m_timerStopped = false;
    uint64_t m_lastTickTime = 0;

    // Host.
    char m_hostName[kNameLength] = {};
    char m_pluginAPI[kNameLength] = {};
    bool m_standardHost = true;
    HostCallback m_hostCallback = nullptr;
    void* m_hostCallbackUser = nullptr;
    void* m_standAloneHost = nullptr;

    // Parameter access.
    ZT_parameter* m_bypassParameter = nullptr;
    int32_t m_lastTouchedParameter = -1;
    // Set to 0 when an integer parameter changes, so that the render path
    // refreshes the main loop's active list at the next block.
    int32_t m_activeListCountdown = 0;
    char* m_stateCache = nullptr;  // the state text cache (tracked)
    ZT_Object* m_namedObjects[kNamedObjects] = {};
    ZT_EngineMeters m_meters;

    uint32_t m_randomZ = 0x0056CA39;
    uint32_t m_randomW = 0x03E174BE;

    // ---- render path: MIDI events, render, meters, transport ----
    // The render path's members go below this line. The 2 x 3,072-event
    // double buffer (ZT_MidiEventBuffer) belongs here, constructed with the
    // audio manager.
};
