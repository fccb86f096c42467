// ZT_ParaMan "PCore: Core": the engine's parameter manager, and at the same
// time its core module.
//
// One per engine. At engage it copies every module's parameter records into
// one table (params_Info), numbers them (the id is the position, in tree
// order of the modules), finds where each module reads each value, builds
// the modulation-source lists, publishes the automatable parameters and sets
// every parameter to its default. From then on every value change of the
// engine ends here (setParam): clamped to the record's range, integers
// rounded, written where the module reads it, the module's hooks run, and
// smoothed parameters ramped in 50 blocks of 2 % instead of jumping. Its
// per-block function advances the ramps and adds the XY meta offsets; once
// per report interval the meters are compared and changes are pushed to the
// front end's listener.
//
// Its own parameters, by local index: W XY axes, 3·W·X meta triples (target,
// up, down), "ModU1" and "ModU2" (the modulation-source usage words), 5·Z
// matrix slot members (target, source, depth, via source, via depth; their
// values live in the render record's matrix records), then the 48 core
// parameters (song swing, patch file and folder, skin, channel layout,
// meters, MIDI learn, controllers A and B, ...).
//
// Non-finite values (NaN, infinities) from hosts, scripts or snapshots are
// refused with a log line and never reach a module (setParam, the engine's
// NaN guard): a NaN would pass every range comparison and then sit in a
// filter's state for good.
//
// Thread contract:
//   main thread   construction, createParameterTables (engage), destruction,
//                 lookups by name, snapshots and complex values from the
//                 editor, presets and state;
//   caller        setParam / queueParameterChange: the audio thread for
//                 automation and MIDI, the main thread for editor, presets
//                 and state. No lock: ramps are plain integers and floats;
//   audio thread  process (the per-block function) and
//                 reportChangedParameters, inside render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ZentrixFrame/ZT_ParamValueTable.h"
#include "ZentrixFrame/ZT_ParameterInterface.h"
#include "ZentrixFrame/ZT_parameter.h"

class CustomParamTable;
class ZT_ParameterChangeListener;
class ZT_PatchDecoder;
class ZT_PatchEncoder;
class ZT_PatchReader;
class ZT_PatchScript;
class ZT_ParaMan;

// The patch writer's line callback: one line (with its newline) or one
// multi-line block of the text, in order.
typedef void (*ZT_ParamReportProc)(ZT_ParaMan* manager, const char* line, void* user);

class ZT_ParaMan : public ZT_ParameterInterface {
public:
    static constexpr int32_t kCoreParameters = 48;
    static constexpr int32_t kMaxAxes = 8;
    // Matrix slots: the generated short names ("MMVS%d") and the paired
    // names ("MMVD%d", 8 bytes with their end) hold three digits.
    static constexpr int32_t kMaxMatrixSlots = 999;
    static constexpr int32_t kMatrixMembers = 5;
    static constexpr int32_t kComplexRingSlots = 32;
    static constexpr int32_t kUsageCounters = 64;
    static constexpr int32_t kUsedPermanently = 255;
    static constexpr int32_t kSmoothingSteps = 50;
    static constexpr float kSmoothingFactor = 0.02f;
    static constexpr int32_t kDefaultReportInterval = 2048;
    static constexpr int32_t kPatchRevision = 12001;
    static constexpr int32_t kInitialLoadedRevision = 6001;
    // Patch-text reads nest at most this deep with their own decode buffers.
    static constexpr int32_t kReadLevels = 8;

    // Core indices (local index = core index + coreBase()).
    enum CoreIndex : int32_t {
        kSBase,
        kSwing,
        kSLite,
        kSTrig,
        kSelMod,
        kPForm,
        kPComp,
        kPName,
        kPFold,
        kPFile,
        kGFile,
        kGScale,
        kMetaA,
        kMetaD,
        kMetaH,
        kChLay,
        kSurrO,
        kLevels,
        kMidiLed,
        kChanMet,
        kRev,
        kLED,
        kPAGE,
        kMidiL,
        kMidiT,
        kMidiC,
        kPagesOn,
        kSlice,
        kUI_op,
        kInVU,
        kInPeak,
        kOutVU,
        kOutPeak,
        kMidiA,
        kMidiP,
        kUpdCplx,
        kCPU,
        kMetaCat,
        kMetaF,
        kMetaCha,
        k0Instnc,
        kOutDtd,
        kDFold,
        kAPI,
        kArch,
        kCtrlA,
        kCtrlB,
        kMetaB
    };
    static_assert(kMetaB == kCoreParameters - 1);

    // The seven meta texts, in the order reserveMetaTexts takes their sizes.
    enum MetaText : int32_t {
        kTextA,
        kTextD,
        kTextH,
        kTextCat,
        kTextF,
        kTextCha,
        kTextB,
        kMetaTexts
    };

    // "PCore: Core" with W XY axes (at most 8), X meta targets per axis and
    // Z matrix slots (at most 999). Own parameter count W + 3·W·X + 2 + 5·Z
    // + 48, type bits 0x2 | 0x8. Logs "Starting REVISION %d" with 12001;
    // "PFile" is "initialize.vpt", "PForm" 1, "CtrlA" 2, "CtrlB" 11; the
    // meta text buffers get their first sizes.
    ZT_ParaMan(ZT_AudioMan* audioMan, int32_t axes, int32_t targetsPerAxis,
               int32_t matrixSlots = 0);
    ~ZT_ParaMan() override;

    // ---- set-up by engage (main thread, before the data size is asked) ----
    // The "API" text: the plug-in API name, or "AU" when it contains "AU".
    void setPluginFormat(const char* pluginAPI);
    // The "Arch" text ("Mac x64").
    void setArchitecture(const char* text);
    // The names "CtrlA" and "CtrlB" offer: copied, `count` 32-byte names.
    void setControllerNames(const ZT_ValueName* names, int32_t count);

    // ---- ZT_AudioObject ----
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // The value table for the whole engine; counts N, S, M over the module
    // tree on the first call and asks the audio manager for G.
    int32_t getDataSize() override;
    int32_t getStateSize() override { return 0; }
    ZT_parameter* getParameterInfo(int32_t index) override;
    // Engine-wide id (called through the audio manager for any parameter).
    int32_t getValueStrings(int32_t id, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    // Core "Levels" (16 level bytes) and "updCplx" (next changed complex id).
    void* getParameterData(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override { return nullptr; }
    // "lock Parameter" / "unlock Parameter" with a decimal id.
    void receiveInterCom(const char* subject, const char* body) override;

    // ---- ZT_ParameterInterface ----
    void queueParameterChange(int32_t id, bool immediate, float value, float sampleRate) override;
    void setParameterValueComplex(int32_t id, const char* bytes, int32_t size) override;
    // The whole state as patch text (ZT_ParaManWriter.cpp): the text, zero
    // padding to a multiple of four, then the data section of the complex
    // values when there is one. The buffer is the manager's and stays valid
    // until the next write or snapshot. `prefix` (or none) becomes the first
    // line. Main thread (the caller's thread; never the audio thread).
    const char* writeState(int32_t* length, bool project, const char* prefix) override;
    // Applies a patch text in read mode 0 (preset, host state), 1 (project
    // load: locks and instance settings too) or 2 (one module's state, with
    // the selected module set). The text is untrusted: it is read only
    // inside text[0 .. length) and up to its first NUL; whatever it holds,
    // the engine stays in a defined state and the problems are logged
    // (Patch/ZT_PatchReader.h). Main thread; reads may nest.
    void readState(const char* text, int32_t length, int32_t readMode) override;
    // Snapshot into the state buffer: entries {uint16 length, uint16 id,
    // value bytes padded to 4}, ended by a length of 0; 0xFFFF carries the
    // patch version. None when there is no state buffer of 16 bytes or more.
    const uint8_t* getSnapshot(int32_t* length) override;
    void setSnapshot(const uint8_t* bytes) override;

    // ---- value setting (caller's thread) ----
    virtual void setParam(int32_t id, bool immediate, float value, float sampleRate);
    virtual void markComplexChanged(int32_t id);
    // Published: the index is a published number. Smoothed parameters answer
    // their target, integers with storage their stored int, meters the float
    // at their storage; 0 without a value table.
    virtual float getValue(int32_t index, bool published);
    virtual void* getValueAddress(int32_t id);
    virtual void setValueAddress(int32_t id, void* address);
    // Engage, once: builds every table (see the file comment).
    virtual void createParameterTables(ZT_RenderInfo* renderInfo);
    // "PFile" = "initialize.vpt", loaded-patch revision 6001.
    virtual void resetPatchName();
    virtual void clearMetaTargets();
    // Writes each modulatable parameter's table value back into its storage.
    virtual void restoreModulatedValues();
    // Axis `axis`, slot `slot`: target id, -1 to remove, -2 to recompute.
    virtual void setMetaTarget(int32_t axis, int32_t slot, int32_t target);
    virtual ZT_MetaEntry* getMetaEntry(int32_t axis, int32_t slot);
    virtual const int32_t* getPublishedMap() const;
    // Installs a published-parameter table: published number i maps to the
    // table's internal id for i, and a non-empty display name becomes that
    // parameter's long name (its first 22 characters). Numbers beyond the
    // table point at parameter 0 (logged). Main thread, after engage.
    virtual void getInternalIDFromPublished(const CustomParamTable* table);
    virtual void setModSourceAlwaysUsed(int32_t source);
    virtual void countModSourceUse(int32_t source, bool used);
    virtual void updateModSourceUsage(bool resetInactive);
    virtual void setPatchVersion(int32_t version, bool fromMessage);
    // Long names; "Current" and "Selected" answer the writer's module.
    virtual int32_t findModuleByName(const char* name);
    virtual int32_t findParameterByName(int32_t moduleIndex, const char* longName);
    virtual int32_t getLastFoundParameter() const { return m_lastFoundParameter; }
    virtual void setLastFoundParameter(int32_t id) { m_lastFoundParameter = id; }
    // Meta text capacities (MetaA, D, H, Cat, F, Cha, B); buffers only grow.
    virtual void reserveMetaTexts(const int32_t sizes[kMetaTexts]);
    virtual void setDirectivesEnabled(bool on) { m_directivesEnabled = on; }
    virtual void createMeterList();
    // Render entry, after each block (audio thread).
    virtual void reportChangedParameters(int32_t frames);
    virtual void setReportInterval(int32_t frames);
    virtual void setCpuLoad(float percent) { m_cpuLoad = percent; }

    // The per-block function (audio thread): ramps, then meta offsets.
    static void processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                          ZT_RenderInfo* renderInfo);
    // The body of process on this manager.
    void processBlock();

    // ---- patch text ----
    // Calls `proc` once per line or block of the patch text, in order
    // (with none it logs "ZT_ParaMan::createSetting: inParamReportProc is
    // NULL!" and does nothing). Counts the complex values it meets into the
    // chunk total and marks them for collectBinaryChunks. Main thread.
    virtual void createSetting(ZT_ParamReportProc proc, void* user);
    // Appends the chunk of every marked complex parameter (in id order) at
    // out[0 .. capacity), clearing the marks; answers the bytes written. A
    // parameter whose module gives no data ("dataPtr == NULL") gets a chunk
    // of length 0, so that the chunks behind it keep their numbers. The
    // core's "Slice" (the render position, not state) is written as zeros.
    virtual int32_t collectBinaryChunks(uint8_t* out, size_t capacity);
    // Bytes the chunks of the last createSetting pass take (16 + size each).
    int32_t getChunkByteTotal() const { return m_chunkByteTotal; }
    // The script machine of one read, with its own keyword manager over
    // this engine's modules and parameters.
    virtual std::unique_ptr<ZT_PatchScript> createPatchScript();
    // The decoder of reading level 0 to kReadLevels - 1 (made on first use).
    ZT_PatchDecoder& decoderForLevel(int32_t level);

    // ---- state for the patch layer and the audio manager ----
    // The buffer writeState fills and getSnapshot reuses; grows, never
    // shrinks (main thread).
    char* reserveStateBuffer(int32_t bytes);
    char* getStateBuffer() const { return m_stateBuffer; }
    int32_t getStateBufferSize() const { return m_stateBufferSize; }
    void setChangeListener(ZT_ParameterChangeListener* listener) { m_listener = listener; }
    void setLoading(bool on) { m_loading = on; }
    bool isLoading() const { return m_loading; }
    // True while a patch text is being read (the host hears no program-name
    // change from "PFile" then).
    bool isReading() const { return m_reading; }
    int32_t getStateInfoLevel() const { return m_stateInfoLevel; }
    void setStateInfoLevel(int32_t level) { m_stateInfoLevel = level; }
    int32_t getPatchVersion() const { return m_patchVersion; }
    int32_t getLoadedRevision() const { return m_loadedRevision; }
    bool areDirectivesEnabled() const { return m_directivesEnabled; }
    int32_t getCurrentModule() const { return m_currentModule; }
    void setCurrentModule(int32_t moduleIndex) { m_currentModule = moduleIndex; }

    // ---- tables ----
    int32_t getParameterCount() const { return m_counts.parameters; }
    int32_t getPublishedCount() const { return m_publishedCount; }
    int32_t getSourceCount() const { return m_counts.sources; }
    ZT_parameter* getRecord(int32_t id) const;
    ZT_ParamValueTable* getValueTable() const { return m_table; }
    const ZT_ModSourceInfo* getSourceList() const { return m_sources; }
    const ZT_ModSourceInfo* getSubsetList() const { return m_subsetSources; }
    int32_t getAxisCount() const { return m_axes; }
    int32_t getTargetsPerAxis() const { return m_targetsPerAxis; }
    int32_t getMatrixSlots() const { return m_matrixSlots; }
    // Local index of the first matrix slot member.
    int32_t matrixBase() const { return m_axes + 3 * m_axes * m_targetsPerAxis + 2; }
    // Local index of core parameter `core`.
    int32_t coreBase() const { return matrixBase() + kMatrixMembers * m_matrixSlots; }
    // Engine-wide id of core parameter `core` (after set-up).
    int32_t coreId(int32_t core) const { return m_firstParameterID + coreBase() + core; }
    const char* getMetaText(int32_t which) const { return m_metaTexts[which]; }
    int32_t getMetaTextCapacity(int32_t which) const { return m_metaCapacity[which]; }
    const int32_t* getComplexRing() const { return m_complexRing; }
    const int32_t* getUsageCounters() const { return m_usageCounters; }
    int32_t getMeterCount() const { return m_meterCount; }
    int32_t getReportInterval() const { return m_reportInterval; }

    // Where the core parameters live that the manager itself holds.
    struct CoreStorage {
        int32_t selectedModule = 0;  // SelMod
        int32_t patchFormat = 1;     // PForm
        int32_t patchCompression = 0;
        int32_t patchNamed = 0;
        char patchFolder[256] = {};  // PFold
        char patchFile[64] = {};     // PFile
        char guiFile[64] = {};       // GFile
        int32_t guiScale = 0;
        float led = 0.0f;
        int32_t page = 0;
        int32_t midiLearnMode = 0;
        int32_t midiLearnType = 0;
        int32_t midiCommand[2] = {};  // MidiC: argument, command
        int32_t pagesOn = 0;
        int32_t guiOpens = 0;            // UI_op
        char midiAssignText[256] = {};   // MidiA
        char midiProgramText[128] = {};  // MidiP
        int32_t doNotSaveInstance = 0;   // 0Instnc
        float outDated = 0.0f;
        char displayFolder[256] = {};  // DFold
        int32_t controllerA = 2;
        int32_t controllerB = 11;
    };
    const CoreStorage& getCoreStorage() const { return m_core; }

private:
    friend class ZT_PatchReader;

    // Patch writer steps (ZT_ParaManWriter.cpp).
    void noteAuthor();
    void writeParameterLine(ZT_parameter& record, ZT_ParamReportProc proc, void* user);
    void dumpBinaryState(const char* state, int32_t length);
    // The end of a state load: every running ramp jumps to its target
    // (storage included), then every change is immediate until the next
    // block. The load's output fade hides the jumps.
    void finishRamps();

    void countTables();
    void buildSourceLists();
    void registerParameter(int32_t id, ZT_AudioObject* owner, int32_t localIndex);
    void configureSelector(ZT_parameter& record, ZT_AudioObject* module);
    void publishParameters();
    void applyDefaults();
    void applyControllerDefaults();
    bool isModuleActive(int32_t moduleIndex);
    ZT_AudioObject* moduleAt(int32_t moduleIndex) const;
    void* coreAddress(int32_t core);
    ZT_parameter* coreRecord(int32_t core, int32_t localIndex);
    ZT_parameter* xyRecord(int32_t localIndex);
    // Matrix slot members (ZT_ParaManXY.cpp): local index from matrixBase().
    ZT_parameter* matrixRecord(int32_t localIndex);
    void* matrixAddress(int32_t localIndex);
    void matrixChanged(int32_t localIndex, float& value);
    void writeStorage(int32_t id, float value);
    void setUsageBit(int32_t source, bool on);
    void smoothStep();
    void applyMetaOffsets();
    const uint8_t* levelBytes();
    float meterValue(int32_t id) const;

    int32_t m_axes;
    int32_t m_targetsPerAxis;
    int32_t m_matrixSlots;
    ZT_ParamValueCounts m_counts;
    bool m_counted = false;
    ZT_parameter* m_records = nullptr;  // params_Info
    ZT_ParamValueTable* m_table = nullptr;
    ZT_RenderInfo* m_renderInfo = nullptr;
    ZT_AudioObject** m_modules = nullptr;
    int32_t m_moduleCount = 0;
    ZT_ModSourceInfo* m_sources = nullptr;  // G entries
    ZT_ModSourceInfo* m_subsetSources = nullptr;
    int32_t m_publishedCount = 0;
    int32_t m_slotCount = 0;  // smoothing slots handed out
    int32_t m_categoryDefault[16] = {};
    int32_t m_markedSource = 0;  // first source (above 0) marked 0x800000
    uint32_t m_kind14Sources[4] = {};

    ZT_parameter m_scratch{};  // getParameterInfo's record for generated ones
    float m_axisValues[kMaxAxes] = {};

    int32_t m_patchVersion = 0;
    int32_t m_loadedRevision = kInitialLoadedRevision;
    int32_t m_stateInfoLevel = -1;
    bool m_loading = false;
    bool m_reading = false;
    // A source changed during a patch read; the read's end recounts.
    bool m_modSourceRecountPending = false;
    bool m_directivesEnabled = false;
    int32_t m_currentModule = -1;
    int32_t m_foundModule = 0;
    int32_t m_foundParameter = 0;
    int32_t m_lastFoundParameter = 0;
    int32_t m_complexRing[kComplexRingSlots] = {};
    int32_t m_ringAnswer = 0;
    int32_t m_usageCounters[kUsageCounters + 1] = {};  // by source number 1 to 64

    int32_t* m_meterIds = nullptr;
    float* m_meterValues = nullptr;
    int32_t m_meterCount = 0;
    int32_t m_reportInterval = 0;
    int32_t m_reportCounter = 0;
    ZT_ParameterChangeListener* m_listener = nullptr;

    CoreStorage m_core;
    char* m_metaTexts[kMetaTexts] = {};
    int32_t m_metaCapacity[kMetaTexts] = {};
    float m_cpuLoad = 0.0f;
    uint8_t m_levels[16] = {};
    ZT_ValueName m_apiName{};
    ZT_ValueName m_archName{};
    ZT_ValueName* m_controllerNames = nullptr;
    int32_t m_controllerCount = 0;

    char* m_stateBuffer = nullptr;
    int32_t m_stateBufferSize = 0;

    // Patch writer and reader.
    int32_t m_chunkByteTotal = 0;  // of the current createSetting pass
    int32_t m_chunkCounter = 0;
    std::vector<uint8_t> m_chunkWork;  // the collected chunks; grows, kept
    std::unique_ptr<ZT_PatchEncoder> m_encoder;
    std::unique_ptr<ZT_PatchDecoder> m_decoders[kReadLevels];
};
