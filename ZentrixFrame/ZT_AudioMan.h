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
// on its run loop (setRunLoop), and every 0.25 s once it rests (see
// onTimer). Engage is called once. Destruction releases
// everything in the reverse order (see ~ZT_AudioMan).
//
// Thread contract:
//   main thread   construction, configuration, engage, stopTimer,
//                 destruction, the name lookups and the module records
//                 (checked with ZT_AssertNotInRender where they allocate);
//   caller        setParameterValue / getParameterValue and the other value
//                 operations: the audio thread for automation and MIDI, the
//                 main thread for editor, presets and state; they allocate
//                 and lock nothing;
//   audio thread  render and the render path below, nextRandom from the
//                 modules' process functions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ZT_ProcessLifetime.h"
#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_EngineMeters.h"
#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_FFT.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"
#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_Object.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"
// render path
#include <atomic>

#include "ZentrixFrame/ZT_LatencyBuffer.h"
#include "ZentrixFrame/ZT_Meters.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_MultiChannelRenderer.h"
#include "ZentrixFrame/ZT_RoutingRecord.h"

class AudioPrefEnum;
class ZT_AudioObject;
class MidiAssignMap;
class ZT_PreferencesAudio;
struct ZT_MidiAssignPage;
class ZT_CircuitObject;
class ZT_InterComObject;
class ZT_MainLoopCircuit;
class ZT_ObjectHost;
class ZT_ParaMan;
class ZT_ParameterChangeListener;
class ZT_PresetReader;
class ZT_ParameterInterface;
class ZT_StopWatch;
struct ZT_InstanceRec;
struct ZT_PluginDefinition;
struct ZT_RenderInfo;
struct ZT_parameterModuleInfo;
struct ZT_ControllerLayoutPage;

class ZT_AudioMan : public ZT_Object,
                    public ZT_MidiEventChain,
                    public ZT_GateEventChain,
                    public ZT_IParameterProvider {
public:
    // The host callback: (code, value, user pointer), the code one of
    // HostCallbackCode.
    typedef void (*HostCallback)(int32_t code, int32_t value, void* user);
    // What the engine tells its front end through the host callback. The
    // numbers are the callback's protocol: each front end passes on the
    // codes its format can.
    enum HostCallbackCode : int32_t {
        kHostPageChanged = 0,       // value: the page
        kHostParameterChanged = 1,  // value: the parameter id
        kHostProgramNameChanged = 2,
        kHostLatencyChanged = 3,                // value: samples
        kHostKeyColoursChanged = 4,             // value: the colour set (NKS hosts)
        kHostControllerAssignmentsChanged = 5,  // NKS hosts
        kHostKeyStateChanged = 7,               // NKS hosts
        kHostMidiAssignmentsChanged = 8,
    };

    static constexpr int32_t kEngineRevision = 12001;
    static constexpr int32_t kNamedObjects = 16;
    static constexpr int32_t kNameLength = 128;
    static constexpr double kTimerInterval = 0.05;  // seconds
    // The housekeeping timer at rest: a whole second of ticks found nothing
    // to do (an idle instance woke its thread 20 times a second, about
    // 0.5 % of a core in a host, for nothing). Anything a tick finds to do
    // brings the 50 ms back. At rest the watchdog and the tree's latency
    // are looked at 4 times a second and a latency change reaches the host
    // at most 0.25 s later.
    static constexpr double kRestInterval = 0.25;  // seconds
    static constexpr int32_t kTicksBeforeRest = 20;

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
    // The one listener of changed display-only (meter) values: the parameter
    // manager reports them to it from render (ZT_ParameterChangeListener.h).
    // Null for none. Kept across engage, which hands it to the parameter
    // manager it makes.
    virtual void setParameterChangeListener(ZT_ParameterChangeListener* listener);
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
    // Matrix slots (at most 999) whose members the parameter manager
    // generates and whose routes the circuits apply. Main thread, before
    // engage; a product that sets none (this one) has no matrix.
    virtual void setMatrixSlots(int32_t slots);
    // The run loop the 50 ms timer joins (the main run loop unless set: the
    // front ends give the host's run loop or the module's housekeeping
    // thread's, tests a loop with a manual clock). It must outlive the audio
    // manager, whose destructor removes the timer from it.
    void setRunLoop(ZT_Platform::RunLoop* loop) { m_runLoop = loop; }
    // The loop set so far; none until set or engaged.
    ZT_Platform::RunLoop* getRunLoop() const { return m_runLoop; }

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
    // ---- preferences (ZT_AudioManPreferences.cpp; main thread) ----
    // Engage: the shared audio preferences of the product (found or made,
    // filled from the preference file once per process); "AudioMan::engage:
    // No preferences yet?!?" without them.
    virtual void attachAudioPreferences();
    // Engage: for the first instance of the plug-in id the MIDI programs,
    // the published-parameter table and the MIDI-assign file; for every
    // instance the shared audio preferences, the published table, the
    // state rebuilt, and "default.vpt" of the presets folder (directives
    // allowed). Nothing while the product is not set up ("ZT_Plugin").
    virtual void loadPreferences();
    // Writes the MIDI-assign file and tells the editor and the host
    // ("MIDI_ASSIGN_MAP_CHANGED", callback code 8). Main thread.
    virtual void savePreferences();
    // The value of an audio preference ("Control A Default": the
    // controller number); false while the product does not offer it.
    virtual bool getPreferenceIndex(const char* name, int32_t* index);
    // The current value of an offered preference, or none.
    virtual AudioPrefEnum* findPreference(const char* name);
    // Called after setPreference changed a value; nothing in the base.
    virtual void preferenceChanged(AudioPrefEnum* value) {}
    // The shared audio preferences of the product; none before engage.
    ZT_PreferencesAudio* getAudioPreferences() const;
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

    // ---- values as texts, preset names, state texts (ZT_AudioManState.cpp) ----
    // The name of an enumerated parameter's current value (entry
    // truncate(value - minimum)), "n/a" when it has none.
    virtual std::string getParameterText(int32_t index, bool published);
    // truncate(minimum) + the position of `text` among the value names; 0
    // with a log line when the parameter has no names or not this one.
    virtual int32_t getValueForValueString(int32_t index, const char* text, bool published);
    // "PCore":"PFile" without its preset extension, cut to size - 1
    // characters; "initialize" for an empty name, ".", "..", any name
    // starting with "..", and a dot with one character.
    virtual void getPresetName(char* out, int32_t size);
    virtual void setPresetName(const char* name);
    // "PCore":"PFold" copied into out (at most size - 1 characters); answers
    // the folder's complex value, or none without the parameter.
    virtual const char* getPresetFolder(char* out, int32_t size);
    // The whole state as patch text (mode 1: for a host project), in the
    // parameter manager's buffer, valid until the next state write. Logs
    // "ALERT getStateInfo INTERRUPTS RENDER" when a block renders meanwhile.
    // The caller's thread (main thread).
    virtual const char* getStateInfo(int32_t* length, int32_t mode, const char* extra);
    // The state cache: prepare writes the state now into the cache and
    // answers its length; fetch hands the cached text over once (it stays
    // owned by the audio manager until the next prepare or destruction).
    virtual int32_t prepareStateInfo(const char* extra);
    virtual const char* fetchStateInfo(int32_t* length);
    // Reads a state text (any bytes: they are copied and terminated first)
    // in read mode 0, 1 or 2; the output is muted meanwhile and faded in
    // after one engine reset. A negative length is refused with a log line.
    // The caller's thread (main thread).
    virtual void setStateInfo(const char* bytes, int32_t length, int32_t mode);
    virtual void importStateInfo();
    // Writes the current state and reads it back.
    virtual void reloadState();
    // The number of a modulation source by name (old names accepted); 0 when
    // unknown or before engage numbered the sources.
    virtual int32_t getModSourceIndex(const char* name);

    // ---- set-up of parameters (ZT_AudioManSetup.cpp; main thread, from
    // configureProduct on). Module and parameter are short names; each logs
    // when it finds nothing and then changes nothing. ----
    virtual void makeParameterPresetOnly(const char* module, const char* parameter);
    virtual void hideParameter(const char* module, const char* parameter);
    virtual void hideParameterFromMIDILearn(const char* module, const char* parameter);
    virtual void makeParameterInternal(const char* module, const char* parameter, bool keepMidi);
    virtual void hideModuleParameters(const char* module);
    virtual ZT_parameter* setParameterRevision(const char* module, const char* parameter,
                                               uint32_t revision);
    virtual void setParameterRange(const char* module, const char* parameter, float minimum,
                                   float maximum, float defaultValue);
    virtual void makeAutomatable(const char* module, const char* parameter, uint32_t revision);
    virtual void setDefaultModulation(const char* module, const char* parameter,
                                      const char* source);
    virtual void increaseMaxValue(const char* module, const char* parameter, float amount);
    virtual void setParameterDefault(ZT_AudioObject* module, const char* parameter, float value);
    virtual void setParameterDefault(const char* module, const char* parameter, float value);
    virtual void setParameterDefault(const char* module, const char* parameter, int32_t value);

    // ---- pages and MIDI learn ----
    virtual int32_t getPage() const { return m_page; }
    // A changed page is stored in "PCore":"PAGE" and the host hears codes 1
    // and 0 (even before engage). Main thread.
    virtual void setPage(int32_t page);
    // The learn list: one id (none for a negative id), or one more (at most
    // 8 pending, negative ids ignored).
    virtual void startMidiLearn(int32_t parameterId);
    virtual void stopMidiLearn() { startMidiLearn(-1); }
    virtual void addMidiLearn(int32_t parameterId);
    int32_t getMidiLearnCount() const { return m_learnCount; }
    const int32_t* getMidiLearnTargets() const { return m_learnTargets; }
    // The MIDI assignment map's operations ("MidiC" commands 0 and 4); the
    // controller layer that owns the map overrides them. The base saves the
    // preferences only.
    virtual void deleteMidiAssignments(int32_t parameterId);
    virtual void clearMidiAssignments();
    // The page-layout record `pageId` of the shared map; none with "can't
    // find page %d".
    virtual const ZT_MidiAssignPage* getPageRecord(int32_t pageId);
    // Hooks: a plug-in init state from the editor, messages 32 and 65, and
    // a product state the base does not have.
    virtual void onPluginInitState(const char* body) {}
    virtual void onMessageHook(void* data) {}
    virtual void* getProductStateHook() { return nullptr; }
    // The engine's controller layout for NKS controller pages: pages of
    // `slotsPerPage` places (at most 8) in named sections, each place the
    // published number of a parameter. `pageKind` names the kind of page the
    // caller asks for (the NKS callers ask for 5, pages of eight knobs).
    // The framework's engine has none and leaves `pages` empty; a product
    // publishes its own. Main thread.
    virtual void getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                                     std::vector<ZT_ControllerLayoutPage>& pages);
    // The current value text of a named audio preference; none without the
    // shared preferences (the preference layer overrides it).
    virtual const char* findPreferenceValue(const char* name);
    // A text message addressed to the audio manager (message 8):
    // "COM_SET_AUDIO_PREF", "COM_REQUEST_AUDIO_PREF", "PRESET_CHANGED_VIA_GUI",
    // "SET_PLUGIN_INIT_STATE", "COM_VIEW_INITIALIZED"; others are ignored.
    virtual void receiveText(const char* subject, const char* body);

    // ---- host and editor ----
    // Calls the callback only when one is set and the engine is engaged.
    virtual void callHostCallback(int32_t code, int32_t value);
    // A circuit's routing parameter changed; nothing in the base.
    virtual void routingChanged(ZT_CircuitObject* circuit, int32_t value) {}
    // Message 55 from the main loop circuit; nothing in the base.
    virtual void mainLoopNotice(int32_t argument, void* data) {}
    // A text message for the addressee "Preferences": the shared audio
    // preferences of the instance record handle it. Nothing in this base.
    virtual void deliverToPreferences(const char* subject, const char* body);
    // Posts a text message to the editor through the iCom object ("ZT_AudioMan::
    // messageToInterCom can't send InterCom is NULL" without one).
    virtual void messageToInterCom(const char* addressee, const char* subject, const char* body);
    // Up to 16 objects the audio manager owns and finds by name.
    virtual void addNamedObject(ZT_Object* object);
    virtual ZT_Object* findNamedObject(const char* name);

    // The engine's random generator (shared by the instance's modules, no
    // lock): the next number in [0, 1).
    float nextRandom();

    // Moves whenever what an editor may read of the engine may have
    // changed: each render call (meters, scopes, key states, steps) and
    // each value or state set from outside it. An editor whose controls
    // only show the engine's values skips their polling while it stands
    // still. Any thread; never waits.
    uint64_t getEditorChangeCount() const {
        return m_editorChanges.load(std::memory_order_acquire);
    }

protected:
    // The housekeeping timer's action: timerTick with the interval, then
    // idle; then the cadence: 50 ms while the ticks find something to do,
    // kRestInterval after kTicksBeforeRest ticks that found nothing. A tick
    // at rest counts for the 50 ms ticks it stands for (the latency report
    // of every 20th tick stays once a second).
    void onTimer();
    // The housekeeping routine of every timer tick (render path: latency
    // reports, watchdog, latency changes; ZT_AudioManIdle.cpp).
    virtual void idle();

    // Counts this engine as a user of the process-wide objects (run loop,
    // instance records, preference tables) from before anything is made to
    // after everything is gone: a host that destroys it after static
    // destruction began still finds them (Platform/ZT_ProcessLifetime.h).
    ZT_Platform::ProcessUser m_processUser;
    // Declared first among the other members so that it is destroyed after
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
    int32_t m_matrixSlots = 0;   // M: setMatrixSlots
    int32_t m_circuitCount = 0;  // K
    int32_t m_xyAxes = 0;        // P
    int32_t m_metaTargets = 0;   // T

    // Timer.
    ZT_Platform::RunLoop* m_runLoop = nullptr;
    ZT_Platform::RunLoop::TimerId m_timerId = 0;
    bool m_timerStopped = false;
    uint64_t m_lastTickTime = 0;
    bool m_timerResting = false;
    int32_t m_quietTicks = 0;
    // Set by the timer's idle tick when it found something to do (a latency
    // reported or changed, a reset or transport change, a save or latency
    // emergency from render); timer thread only.
    bool m_idleActivity = false;

    // Host.
    char m_hostName[kNameLength] = {};
    char m_pluginAPI[kNameLength] = {};
    bool m_standardHost = true;
    HostCallback m_hostCallback = nullptr;
    void* m_hostCallbackUser = nullptr;
    ZT_ParameterChangeListener* m_changeListener = nullptr;
    const ZT_PresetReader* m_presetReader = nullptr;
    void* m_standAloneHost = nullptr;

    // Parameter access.
    ZT_parameter* m_bypassParameter = nullptr;
    int32_t m_lastTouchedParameter = -1;
    // Set to 0 when an integer parameter changes, so that the render path
    // refreshes the main loop's active list at the next block.
    int32_t m_activeListCountdown = 0;
    char* m_stateCache = nullptr;  // the state text cache (tracked)
    int32_t m_stateCacheLength = 0;
    int32_t m_stateInfoCachePhase = 0;  // 1 prepared, 0 nothing prepared or fetched
    // MIDI learn and page.
    static constexpr int32_t kMaxLearnTargets = 8;
    int32_t m_page = -1;
    int32_t m_learnTargets[kMaxLearnTargets] = {};
    int32_t m_learnCount = 0;
    // The last learned assignment and when (seconds; -1: no 14-bit pairing
    // pending). Audio thread.
    struct LastMidiLearn {
        uint8_t channel = 0, controller = 0, mode = 0, page = 0, type = 0, textFlag = 0,
                pageOnly = 0;
        int32_t parameter = -1;
        double time = -1.0;
    } m_lastMidiLearn;
    std::atomic<int32_t> m_currentMidiBank{0};
    // A learn changed the map: the next timer tick saves the preferences.
    std::atomic<bool> m_preferencesSavePending{false};
    ZT_Object* m_namedObjects[kNamedObjects] = {};
    ZT_EngineMeters m_meters;

    uint32_t m_randomZ = 0x0056CA39;
    uint32_t m_randomW = 0x03E174BE;

    // ---- render path: MIDI events, render, meters, transport ----
    // The render path's members go below this line. The 2 x 3,072-event
    // double buffer (ZT_MidiEventBuffer) belongs here, constructed with the
    // audio manager.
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
    // A control change (channel 0..15, controller, value 0..127, frame
    // offset; ZT_AudioManMidi.cpp): Control A and B, the fixed controllers,
    // bank select, MIDI learn, 14-bit pairing, then every assignment of the
    // shared map that the controller moves. The thread that delivers MIDI
    // (the audio thread): it never waits for a lock and never touches a
    // file; a completed learn is saved by the next timer tick.
    virtual void handleMidiController(int32_t channel, int32_t controller, int32_t value,
                                      int32_t timestamp);
    // ---- presets and MIDI programs (ZT_AudioManPresets.cpp) ----
    // A program change of the current bank: applies its value snapshot under
    // the output fade and copies its name (a 64-byte field: `name` must
    // hold 64 bytes) when given. False when the bank has no such program.
    // Audio thread: no preset file, no allocation, no lock; one log line.
    virtual bool setMidiProgram(int32_t program, char* name);
    // Rebuilds the program list of the plug-in id from the MIDI-programs
    // folder (bank 0 its preset files, bank n its n-th sub-folder); the
    // engine's state is saved and restored around it. Main thread.
    virtual void createMidiPrograms();
    // Loads one preset file by its extension: a patch text (".vpt") itself,
    // every other kind through the preset reader (".fxp", ".vstpreset",
    // ".nksf", ".nksfx", ".aupreset" with the file layer's); false (logged)
    // when nothing was loaded: unknown extension, missing or broken file.
    // Main thread.
    virtual bool loadPreset(const char* path);
    // The reader of the preset files that are not patch texts (host preset
    // containers, NKS); loadPreset refuses those without one. Not owned; set
    // by the front end before engage, which loads the default preset and the
    // MIDI programs. Main thread.
    void setPresetReader(const ZT_PresetReader* reader) { m_presetReader = reader; }
    // Appends one bank's programs (the preset files among `paths`) to `list`.
    virtual void createMidiBank(const std::vector<std::string>& paths, int32_t bank,
                                std::vector<ZT_MidiProgram>& list);
    // The name of program `program` of the current bank; false when none.
    // Any thread (hosts ask from their own): it reads the shared list under
    // the same count as a program change, so a rebuild never frees it
    // meanwhile.
    virtual bool getMidiProgramName(int32_t program, char* out, int32_t size);
    int32_t getCurrentMidiBank() const { return m_currentMidiBank.load(std::memory_order_relaxed); }
    // Program changes running in the process (the program list is freed
    // only while none runs).
    static std::atomic<int32_t> programSwitchesInProgress;
    // As the head of the MIDI event chain: a delivered event is queued. (The
    // gate chain's handler, which shares the name, stays visible.)
    using ZT_GateEventChain::handleEvent;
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
    // The housekeeping of idle(): the timer's tick (fromTimer) also finishes
    // the switch to the latency buffer that a render had to make
    // (preference, editor message), which render may not do itself (both
    // lock and allocate). Main thread; render runs it once inside the first
    // block in offline mode.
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

    // The level meters behind the core module's meter values.
    const ZT_Meters& getLevelMeters() const { return m_levels; }
    float getOutputFadeGain() const { return m_outputFadeGain.load(std::memory_order_relaxed); }
    int32_t getOutputFadeStage() const { return m_outputFadeStage.load(std::memory_order_relaxed); }
    float getMasterGain() const { return m_masterGain; }
    const ZT_LatencyBuffer& getLatencyBuffer() const { return m_latencyBuffer; }
    const ZT_MidiEventBuffer& getEventBuffer() const { return m_events; }

    // Front-end operations the render path depends on (ZT_AudioManIdle.cpp):
    // engine options, latency reporting and the matrix-target rebuild
    // request. Main thread unless stated.
    // Engine options, EngineOption (the numbers are those of the patch
    // directives and the audio preferences). kOptionLatencyBuffer re-applies
    // the latency; kOptionMidiSmoothing is copied into the render record.
    // Out-of-range indices are ignored.
    enum EngineOption : int32_t {
        kOptionEditor = 0,             // "!EDITOR": the description's editor flag
        kOptionLatencyBuffer = 1,      // render through the 16-sample latency buffer
        kOptionPrintPublicParams = 2,  // "!PRINT_PUBLIC_PARAMS"
        kOptionPrintBinaryState = 3,   // "!PRINT_BINARY_STATE": state texts carry a dump
        kOptionMidiSmoothing = 4,      // MIDI-controller smoothing: 0 off, 1 light, 2 smooth
        kOptionDebugMidiNotes = 5,     // "!DEBUG_SOME_MIDI_NOTE_CASES"
    };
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
    // Bits: 0 every tick, 1 every 20th tick, 2 from reset, 3 after a
    // reset, 4 after a transport start or stop. 1 after construction.
    int32_t getLatencyReportMode() const { return m_latencyReportMode; }
    void setLatencyReportMode(int32_t mode) { m_latencyReportMode = mode; }
    // Asks the next render to rebuild the meta and matrix target tables;
    // any thread. The rebuild itself runs on the audio thread.
    void requestMatrixTargetRebuild() { m_matrixRebuild.store(true, std::memory_order_release); }
    bool isMatrixTargetRebuildRequested() const {
        return m_matrixRebuild.load(std::memory_order_acquire);
    }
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
    float m_masterGain = 1.0f;        // output gain reached by the previous block
    ZT_RoutingRecord m_mainRecord{};  // the main loop circuit's own record
    ZT_LatencyBuffer m_latencyBuffer;
    ZT_ChannelMaps m_maps{};
    ZT_MultiChannelRenderer m_multiChannel;
    ZT_Meters m_levels;  // copied into m_meters after every update
    // Latency housekeeping.
    int32_t m_tickCountdown = 20;
    int32_t m_reportedTotalLatency = 0;
    // A block whose length is no multiple of 16 arrived with the latency
    // buffer off: render switched to the buffer for good; the idle routine
    // stores the preference and tells the editor.
    std::atomic<bool> m_latencyBufferForced{false};
    // Front-end operations.
    static constexpr int32_t kOptions = 6;
    std::atomic<int32_t> m_options[kOptions] = {};  // render reads them while the host sets them
    int32_t m_latencyReportMode = 1;
    int32_t m_latencySamples = 0;  // the module tree's, without the buffer
    std::atomic<bool> m_latencyChanged{false};
    std::atomic<bool> m_matrixRebuild{false};
    std::atomic<int32_t> m_latencyEmergencyFrames{0};
    std::atomic<uint64_t> m_editorChanges{0};  // getEditorChangeCount
    void noteEditorChange() { m_editorChanges.fetch_add(1, std::memory_order_release); }

private:
    // addMidiEvent's work; `relativeStep` marks a relative encoder's event.
    void queueMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1, float field2,
                        bool relativeStep);
    // The phases of handleMidiController(), in order. The first is true when
    // the controller ends with its event; the rest run with the shared map.
    // `relative`: an assignment reads the controller as a relative encoder,
    // so its events are steps (ZT_MidiEventBuffer::queue).
    bool dispatchMidiControllerEvents(int32_t channel, int32_t controller, int32_t value,
                                      int32_t timestamp, bool relative);
    void learnMidiController(MidiAssignMap* map, int32_t channel, int32_t controller, double now);
    void pairMidiController14Bit(MidiAssignMap& map, int32_t channel, int32_t controller,
                                 double now);
    void applyMidiAssignments(MidiAssignMap& map, int32_t channel, int32_t controller,
                              int32_t value);
    // The phases of engage(), in order.
    void engageProductKind();
    // The parameter manager under the main loop, with the message object
    // and, for a stand-alone host, its parameters.
    ZT_ParaMan* engageParameterManager();
    // Numbering, the arena, the render record's areas, state and data.
    void engageRenderArena();
    // Module table, event chains, module records, transport defaults.
    void engageModuleTables();
    // The stop watch and the housekeeping timer; the engine is engaged.
    void engageTimer();
};
