// ZT_View_Interface: the editor's one door to the engine. Controls, the
// view manager and the preset views reach parameters, modules, state,
// messages and presets only through it; each plug-in format derives its
// own and overrides where its parameter records come from, how a value
// reaches the engine and the host, gestures, host preset names and host
// preset files.
//
// The base keeps the connection table (8 places per parameter, each a
// control's port record; the table owns none of them), copies of the
// module records, the first parameter of each module, the meta-parameter
// and modulation-source tables, the editor's preset lists, and the
// preset format and extension. Parameter lookups, the value flow to the
// bound controls, the modulation-usage marks and the inter-object
// messages work the same in every format.
//
// Where the operations are: parameters and the value flow in
// ZT_View_Interface.cpp; modules, meta targets, modulation and messages
// in ZT_View_InterfaceModules.cpp; presets and state in
// ZT_View_InterfacePresets.cpp.
//
// Thread contract: the editor's main thread, the door's owner thread: the
// thread of the editor that opened on it, else the one that made it (debug
// builds check it at the entries, ZT_AssertOwnerThread), with two
// exceptions that
// any thread may call, the host's audio thread included:
// extern_setParameter and presentPresetChanged. Called off the main
// thread they only note the change in a fixed-capacity queue (one entry
// per parameter, the newest value wins; nothing allocates, locks or
// waits) and the view manager's frame timer delivers it on the main
// thread (processQueuedChanges).
#pragma once

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/Interface/ZT_ParameterChangeQueue.h"
#include "ZT_View/Interface/ZT_View_Modulation.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ModulePresetList;
class ZT_View_PresetListModel;
class PresetDBFolder;
class ZT_AudioMan;
class ZT_ViewMan;
struct ZT_ProcessDescription;
struct ZT_ViewControl_PortInstance;
struct ZT_parameter;

class ZT_View_Interface : public ZT_IParameterProvider {
public:
    static constexpr int32_t kConnectionsPerParameter = 8;
    static constexpr int32_t kMaxMetaTargets = 16;
    static constexpr int32_t kModulatorNameSize = 32;
    // The inter-object message text: at most this many bytes, its zero
    // included; the addressee list and the subject at most 32 characters.
    static constexpr int32_t kMessageSize = 1024;
    static constexpr int32_t kMessageFieldSize = 32;
    static constexpr int32_t kMaxAddressees = 8;

    // Logs "CONNECTIONS_PER_PARAMETER: %d"; the thread that makes the door
    // owns it until an editor opens on it (initialize).
    ZT_View_Interface();
    // Frees the tables and releases the preset lists.
    ~ZT_View_Interface() override;
    ZT_View_Interface(const ZT_View_Interface&) = delete;
    ZT_View_Interface& operator=(const ZT_View_Interface&) = delete;

    // --- ZT_IParameterProvider ---
    // The engine's record (getAudioMan), or null without engine.
    ZT_parameter* getParamInfo(int32_t index, bool published) override;
    // The engine's count; without engine logs
    // "ZT_View_Interface::getNumParameters() failed..." and answers 0.
    int32_t getNumParameters() override;
    int32_t getNumParameters(bool published) override;
    // The engine's count; without engine the copied module records.
    int32_t getNumModules() override;
    // The copied record whose index field is `index`, or null.
    ZT_parameterModuleInfo* getModuleInfo(int32_t index) override;
    ZT_parameterModuleInfo* findModuleInfo(const char* shortName) override {
        return findModule(shortName);
    }
    // The copied record whose short name (or alias) is `shortName`.
    virtual ZT_parameterModuleInfo* findModule(const char* shortName);
    bool hasBypassParameter() override { return false; }
    // The float behind getParameterValue(index), 0 without one.
    float getParameterValue(int32_t index, bool published) override;
    // Controls set values through view_setParameter.
    void setParameterValue(int32_t index, bool published, float value) override {}

    // --- Inter-object messages (ZT_View_InterfaceModules.cpp) ---
    // Composes "\@addressees\#subject\+body" and sends it to the engine as
    // the value of "iCom" "iMSG". An addressee list or a subject longer
    // than 32 characters is refused (logged); a body that would not fit
    // the 1024-byte text is cut.
    virtual void sendInterComMessage(const char* addressees, const char* subject, const char* body);
    // Polled once per frame tick: takes the engine's queued messages for
    // the editor and delivers them (ZT_ViewMan::receiveCom for "ViewMan",
    // message 8 to the objects of the type names, receiveCom of named
    // objects). Looks at the queue (its lock, its count) only when a
    // message was posted since the last look.
    virtual void processInterComMessages();
    virtual const char* getInterComMessageBody() { return m_messageBody; }
    virtual const char* getInterComMessageSubject() { return m_messageSubject; }

    // --- Life cycle ---
    // Resizes the native view (pixels).
    virtual void setSize(int32_t width, int32_t height) {}
    // Called before the editor is torn down.
    virtual void editorWillClose() {}
    // Editors this door made before (the view manager's constructor counts
    // itself in): with the engine's "UI_op" the number of earlier
    // openings, kept here so that opening an editor changes no state.
    uint32_t countEditorOpening() { return m_editorOpenings++; }
    virtual void buildNativeConnections();
    virtual void removeNativeConnections();
    // The frame timer does nothing while this is false.
    virtual bool isConnected() { return true; }
    // A count that moves whenever what the editor reads of the engine may
    // have changed (ZT_AudioMan::getEditorChangeCount): the frame timer
    // leaves the controls that only show engine values alone while it
    // stands still. A door without the engine at hand cannot tell: every
    // look counts as a change there.
    virtual uint64_t getEngineChangeCount();
    // Called by the view manager's constructor: stores it, builds the
    // connection table, the modules' first parameters, the meta and
    // modulation-usage ids. A format copies its tables first, then calls
    // this.
    virtual void initialize(ZT_ViewMan* viewMan);
    ZT_ViewMan* getViewMan() const { return m_viewMan; }
    // The engine for direct calls, or null.
    virtual ZT_AudioMan* getAudioMan() { return nullptr; }

    // --- Modules (ZT_View_InterfaceModules.cpp) ---
    // The record whose long name is `key` cut at its first '/'.
    virtual ZT_parameterModuleInfo* findModuleByLongName(const char* key);
    // Sets or clears the in-use mark (0x100) of a record by short name.
    virtual void setModuleInUse(const char* shortName, bool inUse);
    virtual void setModuleInUseByLongName(const char* longName, bool inUse);
    virtual bool isModuleInUse(const char* shortName);

    // --- Parameters and the value flow (ZT_View_Interface.cpp) ---
    virtual void updateAllControls() { updateModuleControls(-1); }
    // Every connected parameter of the module (-1: all) to its controls,
    // except meters, type 260 and flag 0x10000000.
    virtual void updateModuleControls(int32_t moduleIndex);
    // An edit from the editor. A format first sends the value to the
    // engine and the host, then calls this: every bound control shows it,
    // the first bound control writes the info line, and flag 0x2000 asks
    // for a refresh of every control.
    virtual void view_setParameter(int32_t index, void* value);
    // A value changed outside the editor: every bound control shows it.
    // Any thread: off the main thread the change is queued for the next
    // frame tick (the value pointer is read at once).
    virtual void extern_setParameter(int32_t index, void* value, bool published);
    // True when the front end takes the press itself.
    virtual bool handleParameterClick(int32_t index, uint32_t modifiers) { return false; }
    // Pointer to the current value (a float, or a complex parameter's
    // bytes), or null; the base has none.
    virtual void* getParameterValue(int32_t index) { return nullptr; }
    // The value as text: "%.2f" for types 2 and 3 (and unknown records),
    // else the truncated integer; "void" without a value. `size` bytes.
    virtual void getParameterValue(int32_t index, void* value, char* text, size_t size = 32);
    // Host gestures around mouse edits; nothing in the base.
    virtual void setParameterGesture(int32_t index, bool begin) {}
    // Puts the port into (connect) or takes it out of the parameter's 8
    // places; false (logged) when all 8 are taken.
    virtual bool connect(ZT_ViewControl_PortInstance* port, int32_t index, bool connectFlag);
    // (module short name, parameter short name, alias names included) ->
    // record or null.
    virtual ZT_parameter* findParameter(const char* moduleName, const char* parameterName);
    // Logs every automatable parameter that no control shows.
    virtual void checkAutomatableConnections();
    virtual bool isParameterConnected(int32_t index);

    // --- Meta parameters, modulation (ZT_View_InterfaceModules.cpp) ---
    // Also sets the name cursor to 0.
    virtual int32_t getNumMetaParameters();
    virtual int32_t getNumMetaTargets() { return m_numMetaTargets; }
    // The long name of the next meta parameter (type 2), cyclically;
    // "NoMeta" when there is none.
    virtual const char* getNextMetaParameterName();
    // Assigns parameter p to target slot t of meta parameter m (t -1: the
    // first free slot, or unassigns p where it is already assigned).
    virtual void setMetaTarget(int32_t meta, int32_t parameter, int32_t slot);
    // The parameter index in the slot, -1 when the slot does not exist.
    virtual int32_t getMetaTarget(int32_t meta, int32_t slot);
    // Sets or clears the lock flag (0x800) and tells the engine.
    virtual void lockParameter(ZT_parameter* record, bool lock);
    // The value texts of the parameter from its minimum to its maximum,
    // 32 bytes each, ended by one zero byte; the caller owns the array.
    virtual std::unique_ptr<char[]> createValueStringList(ZT_parameter* record);
    // The modulation-source names from the selector parameter's texts.
    virtual void createModulatorList(ZT_parameter* selector);
    // The names (32 bytes each, entry k = source k) and their count.
    virtual const char* getModulatorList(int32_t* count = nullptr);
    // Re-reads the usage masks "ModU1"/"ModU2" and tells the modulation
    // displays (message 35) what changed (all: every source).
    virtual void updateModulatorUsage(bool all);
    virtual bool isModulationParameter(const ZT_parameter* record);
    // The modulation matrices (modules "MM" + digits), built once.
    ZT_View_Modulation::Interface& getModulationInterface();

    // --- Process, pages, selection ---
    virtual void getProcessDescription(ZT_ProcessDescription* description) {}
    // The platform view of the format.
    virtual void* getNativeView() = 0;
    // Sets "PCore" "PAGE" through view_setParameter.
    virtual void selectPage(int32_t page);
    virtual void resetMidiLearnSelection();
    virtual void setSelectedModule(const char* moduleName, uint64_t value);
    int32_t getSelectedModuleId() const { return m_selectedModuleId; }
    const std::string& getSelectedModuleName() const { return m_selectedModuleName; }
    uint64_t getSelectedModuleValue() const { return m_selectedModuleValue; }

    // --- Presets and state (ZT_View_InterfacePresets.cpp) ---
    // Tells the host that the preset name changed.
    virtual void nativePresetChanged(const char* name) = 0;
    // The host changed the preset: a placeholder name of the "Presets"
    // list ("...") is replaced by the name the patch stores, handed to the
    // list for its next tick. Any thread: off the main thread the notice
    // is queued for the next frame tick.
    virtual void presentPresetChanged();
    // The state text of the engine (for a list of kind 2, of the module it
    // names, selected through "PCore" "SelMod").
    virtual std::vector<uint8_t> getStateInfo(const char* moduleName);
    // Loads a state.
    virtual void setStateInfo(const void* data, int32_t size, const char* moduleName,
                              int32_t flags = 0) = 0;
    // Asks the preset manager for a list model and keeps it; a list that
    // cannot be made adds nothing.
    virtual void addModulePresetList(const char* listName, const char* folder, int32_t kind,
                                     int32_t option);
    virtual const char* getTuningPresetListName(ZT_parameter* tuningParameter);
    // The first kept list of that name; null for an empty name.
    virtual ModulePresetList* findModulePresetList(const char* listName);
    // The model of that list the info display and the init routine use
    // (ZT_View_PresetListModel.h), or null.
    virtual ZT_View_PresetListModel* findPresetListModel(const char* listName);
    virtual const char* getPresetExtension() { return m_presetExtension.c_str(); }
    // The current state as a preset file of the host's format.
    virtual std::vector<uint8_t> createNativePreset() = 0;
    virtual std::vector<uint8_t> createJukeboxPatch();
    virtual void setPresetFormat(int32_t format) { m_presetFormat = format; }
    virtual int32_t getPresetFormat() { return m_presetFormat; }
    virtual bool isNKSFormatAvailable() { return false; }
    // Releases every kept list, the last first.
    virtual void clearModulePresetLists();
    int32_t getNumModulePresetLists() const {
        return static_cast<int32_t>(m_modulePresetLists.size());
    }

    // Copies `text` into a zero-filled block of the record's maximum bytes
    // (at most maximum - 1 characters) and sends it through `provider`'s
    // view_setParameter. A record whose maximum is below 1 is left alone.
    static void setComplexParameterText(ZT_View_Interface* provider, ZT_parameter* record,
                                        const char* text);
    // "PCore" "PFile" of the view manager's door into `out` (size bytes),
    // without its extension unless keepExtension; `out` unchanged when the
    // parameter is missing.
    static void getPresetnameFromState(ZT_ViewMan* viewMan, char* out, size_t size,
                                       bool keepExtension);
    // The database-backed root folder of one preset domain, or null
    // (logged) when the folder cannot be found.
    static void scanPresetFolders(PresetDBFolder** folder, int32_t folderType, int32_t domain,
                                  const char* displayName, const char* makerName,
                                  const char* productName, const char* alternativeProductName,
                                  const char* moduleName);

    // --- Changes queued off the main thread ---
    // Delivers the queued values and preset notices (the frame timer's
    // first step); the main thread.
    void processQueuedChanges();
    // True on the door's owner thread: the thread of the editor that opened
    // on it (initialize), else the one that made it. Debug builds check the
    // door's main-thread entry points against it (ZT_AssertOwnerThread).
    bool isOwnerThread() const { return m_ownerThread.isCurrent(); }

protected:
    // The main-thread part of extern_setParameter.
    void deliverExternValue(int32_t index, void* value);
    // The main-thread part of presentPresetChanged.
    virtual void applyPresentPresetChanged();
    // The value text of a door over the engine (getAudioMan): an integer
    // parameter shows the engine's value name at its value (truncated, or
    // rounded with `round`) minus its minimum, else "%d" of it; other
    // parameters and a door without engine as the base.
    void engineValueText(int32_t index, void* value, char* text, size_t size, bool round);
    // The bound controls of `index` get `value` (setParameterValue).
    void callConnectedControls(int32_t index, void* value);
    ZT_ViewControl_PortInstance** placesOf(int32_t index);

    // The door is a user of the process-wide objects (ZT_ProcessLifetime.h)
    // for its whole life, first made and last gone: an editor on it, torn
    // down by a host after the module's static destructors or after its
    // engine, still finds them.
    ZT_Platform::ProcessUser m_processUser;
    ZT_ViewMan* m_viewMan = nullptr;
    std::unique_ptr<ZT_ViewControl_PortInstance*[]> m_connections;
    int32_t m_numConnectionParameters = 0;
    std::vector<ModulePresetList*> m_modulePresetLists;
    // The model of each list that was asked for one, made on first use.
    std::vector<std::pair<ModulePresetList*, std::shared_ptr<ZT_View_PresetListModel>>>
        m_presetListModels;
    int32_t m_numModules = 0;
    std::unique_ptr<ZT_parameterModuleInfo[]> m_modules;
    std::unique_ptr<int32_t[]> m_moduleFirstParameter;
    int32_t m_numModuleFirstParameters = 0;
    int32_t m_selectedModuleId = -1;
    std::string m_selectedModuleName;
    uint64_t m_selectedModuleValue = 0;
    int32_t m_presetFormat = 1;
    std::string m_presetExtension = "vpt";
    int32_t m_numMetaParameters = 0;
    int32_t m_numMetaTargets = 0;
    int32_t m_metaCursor = 0;
    int32_t m_numModSources = 0;
    std::unique_ptr<char[]> m_modulatorList;
    int32_t m_modUsage1Id = -1, m_modUsage2Id = -1;
    uint32_t m_lastModUsage1 = 0x8FFFFFFF, m_lastModUsage2 = 0x8FFFFFFF;
    int32_t m_numPublished = 0;
    std::unique_ptr<int32_t[]> m_publishedToIndex;
    int32_t m_ledId = -1, m_pageId = -1, m_pagesOnId = -1, m_guiScaleId = -1;
    const char* m_messageSubject = nullptr;
    const char* m_messageBody = nullptr;
    // The engines' posted-message count at the last look at the queue.
    uint64_t m_messagesSeen = ~uint64_t{0};
    uint64_t m_unknownEngineChanges = 0;
    uint32_t m_editorOpenings = 0;
    std::recursive_mutex m_mutex;
    std::optional<ZT_View_Modulation::Interface> m_modulationInterface;
    ZT_OwnerThread m_ownerThread;
    // Off-main-thread changes, sized by initialize.
    ZT_ParameterChangeQueue m_queue;
    std::atomic<bool> m_presetChangeQueued{false};
};
