// An in-tree VST 2.4 host for one effect: loads a module the way a Linux
// host does (HostModule), creates the effect through its entry point with
// a host callback of ours, and drives it through its dispatcher and
// function pointers. Tests use it against our modules; the render host
// can use it to play one.
//
// The callback answers what an effect asks of a plain host: its version
// (2400), product and vendor strings, transport (a VstTimeInfo the caller
// sets; timeInfo()), process level, sample rate and block size, can-do
// from a list, and records automation, gestures, ioChanged, display
// updates, event requests and window sizes (record()). Vendor-specific
// calls go to a function the caller may install.
//
// Texts from the effect are read from zeroed 256-byte buffers of ours and
// never past them, whatever the effect writes.
//
// Thread contract: single-threaded. One thread creates, drives and
// destroys the object; the effect's calls back into the host must arrive on
// that thread (this host has no separate audio thread): calls from any
// other are counted (callsFromOtherThreads) and otherwise ignored. Not
// real-time safe: it allocates while sending events.
#pragma once

#include "Platform/VST2/Host/ZT_Vst2HostModule.h"
#include "Platform/VST2/ZT_Vst2Abi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ZT_VST2 {

struct HostSettings {
    // audioMasterVersion; an answer of 0 tells the module that this host
    // does not speak VST 2.
    int32 version = kVstVersion;
    std::string productString = "ZT VST2 Host";
    std::string vendorString = "Zentrix";
    int32 vendorVersion = 1;
    int32 processLevel = kVstProcessLevelRealtime;
    // audioMasterGetTime answers null when false.
    bool provideTimeInfo = true;
    // audioMasterCanDo answers 1 for these texts and 0 for any other.
    std::vector<std::string> canDo = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                      "sizeWindow",    "acceptIOChanges",  "startStopProcess"};
    // audioMasterVendorSpecific; answers 0 when empty.
    std::function<intptr(int32 index, intptr value, void* ptr, float opt)> vendorSpecific;
};

// What the effect asked of the host, in order of arrival per kind.
struct HostRecord {
    struct Automation {
        int32 index;
        float value;
    };
    std::vector<Automation> automated;
    std::vector<int32> beginEdits;
    std::vector<int32> endEdits;
    std::vector<std::pair<int32, int32>> windowSizes;
    std::vector<std::string> canDoQueries;
    int ioChanged = 0;
    int updateDisplay = 0;
    int wantEvents = 0;
    int timeInfoRequests = 0;
    int32 lastTimeInfoFilter = 0;
    int processLevelRequests = 0;
    int productStringRequests = 0;
};

// One channel-voice MIDI message at a frame offset of the next block.
struct HostMidiEvent {
    int32 deltaFrames;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2 = 0;
};

class HostedEffect {
public:
    // Loads the module at `path` and creates one effect from it; null with
    // the reason in *error when the module does not load, its entry point
    // answers null, or the answer is not a VST 2.4 effect record.
    static std::unique_ptr<HostedEffect> load(const std::string& path, HostSettings settings,
                                              std::string* error);
    // Creates one more effect from a loaded module.
    static std::unique_ptr<HostedEffect> create(std::shared_ptr<HostModule> module,
                                                HostSettings settings, std::string* error);
    // Suspends a resumed effect, then closes it (effClose: the effect
    // frees itself) before the module may unload.
    ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    // ---- Life cycle -----------------------------------------------------
    void open();
    void setSampleRate(float rate);  // also the transport's sample rate
    void setBlockSize(int32 frames);
    void resume();   // effMainsChanged 1
    void suspend();  // effMainsChanged 0
    intptr startProcess();
    intptr stopProcess();
    bool isResumed() const { return m_resumed; }

    // ---- The effect's record --------------------------------------------
    int32 numPrograms() const;
    int32 numParams() const;
    int32 numInputs() const;
    int32 numOutputs() const;
    int32 flags() const;
    int32 uniqueID() const;
    int32 version() const;
    int32 initialDelay() const;
    bool hasProcessReplacing() const;

    // ---- Texts and identity ---------------------------------------------
    std::string effectName();
    std::string vendorString();
    std::string productString();
    int32 vendorVersion();
    int32 plugCategory();
    int32 vstVersion();
    intptr canDo(const std::string& text);

    // ---- Parameters -----------------------------------------------------
    float getParameter(int32 index);
    void setParameter(int32 index, float value);
    std::string parameterName(int32 index);
    std::string parameterDisplay(int32 index);
    std::string parameterLabel(int32 index);

    // ---- Programs and chunks --------------------------------------------
    int32 program();
    void setProgram(int32 program);
    std::string programName();
    void setProgramName(const std::string& name);
    std::string programNameIndexed(int32 index, int32 category = -1);
    // The effect's chunk, copied; empty when it gives none.
    std::vector<std::uint8_t> getChunk(bool preset);
    // The dispatcher's answer.
    intptr setChunk(const void* data, std::size_t size, bool preset);

    // ---- Buses ----------------------------------------------------------
    std::optional<VstPinProperties> inputProperties(int32 index);
    std::optional<VstPinProperties> outputProperties(int32 index);
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output);
    // The effect's own arrangements (valid until they change), or false.
    bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);

    // ---- Editor ---------------------------------------------------------
    // effEditGetRect: the rectangle the effect hands out, none without.
    std::optional<ERect> editorRect();
    // effEditOpen with the host's window (an X11 window id); its answer.
    bool openEditor(std::uint64_t window);
    // effEditIdle, as hosts call it from their GUI loop.
    void idleEditor();
    void closeEditor();

    // ---- Anything else --------------------------------------------------
    intptr vendorSpecific(int32 index, intptr value, void* ptr, float opt);
    // The dispatcher, unchanged: for calls the operations above do not
    // make (null pointers and other careless-host cases included).
    intptr dispatch(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr,
                    float opt = 0.0f);

    // ---- Audio ----------------------------------------------------------
    // effProcessEvents with the events as VstMidiEvents; answers its answer.
    intptr sendMidi(const std::vector<HostMidiEvent>& events);
    // processReplacing with numInputs and numOutputs channel pointers,
    // then the transport moves on by `frames`.
    void processReplacing(float** inputs, float** outputs, int32 frames);
    // sendMidi then processReplacing: one block as a host plays it.
    void processBlock(const std::vector<HostMidiEvent>& events, float** inputs, float** outputs,
                      int32 frames);

    // The effect's record, for a test that hosts an effect of its own
    // process and reaches the object behind it (AEffect::object).
    AEffect* effect() const { return m_effect; }

    // ---- Host side ------------------------------------------------------
    // The transport audioMasterGetTime hands out. Starts at sample 0,
    // 120 BPM, 4/4, stopped, with tempo, time signature, position and bar
    // flags valid. processReplacing advances samplePos and, while
    // kVstTransportPlaying is set, ppqPos.
    VstTimeInfo& timeInfo() { return m_timeInfo; }
    HostSettings& settings() { return m_settings; }
    const HostRecord& record() const { return m_record; }
    void clearRecord() { m_record = HostRecord(); }
    // Calls the effect made on another thread than the one that made this
    // host (a plug-in may call only from the host's threads, and this host
    // has one); they are answered 0 and not recorded.
    int callsFromOtherThreads() const { return m_callsFromOtherThreads.load(); }

private:
    HostedEffect(std::shared_ptr<HostModule> module, HostSettings settings);
    static intptr callback(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr,
                           float opt);
    intptr answer(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    std::string textOf(int32 opcode, int32 index, intptr value = 0);
    std::optional<VstPinProperties> pinProperties(int32 opcode, int32 index);

    std::shared_ptr<HostModule> m_module;
    const std::thread::id m_thread = std::this_thread::get_id();
    std::atomic<int> m_callsFromOtherThreads{0};
    AEffect* m_effect = nullptr;
    HostSettings m_settings;
    HostRecord m_record;
    VstTimeInfo m_timeInfo{};
    float m_sampleRate = 44100.0f;
    int32 m_blockSize = 1024;
    bool m_resumed = false;
    std::vector<VstMidiEvent> m_midi;
    // A VstEvents record followed by its event pointers, as hosts build it.
    std::vector<std::uint64_t> m_eventBlock;
};

}  // namespace ZT_VST2
