// ZT_VST_base: the instrument's VST 2.4 effect.
//
// One effect owns one engine from creation to destruction and turns every
// host request into ZT_AudioMan operations; the VST 2.4 layer below
// (ZT_VST2::AudioEffectX) has already checked the request's arguments.
// The factory always makes the subclass ZT_VST_Edit (ZT_VST_edit.h), which
// adds the NKS host extension.
//
// What the host sees:
// - Parameters: an index below 10000 is a published parameter's number, an
//   index of 10000 or more addresses internal parameter index - 10000.
//   numParams is the published count. Values cross normalised,
//   (plain - minimum) / (maximum - minimum).
// - One program, whose state travels as a chunk: a program chunk is the
//   engine's state text; a bank chunk is the line "#pgm=<program name>"
//   followed by that text.
// - Buses and speaker arrangements from the engine's process description.
//
// Chunks from the host are checked before anything changes: a null chunk,
// one shorter than 9 bytes, one larger than kMaxChunkBytes, and one whose
// "#pgm=" line does not end within 255 characters are refused (answer 0)
// and leave the effect and the engine as they were.
//
// Thread contract (the host's): processReplacing, process and
// processEvents on the audio thread while resumed; setParameter and
// getParameter on any thread; everything else on the main thread. The
// engine's callback (handleHostCallback) arrives on the thread the engine
// reports from. The flags the audio thread reads and the main thread writes
// are atomics.
//
// Housekeeping: hosts run no loop of ours, so the engine's 50 ms timer runs
// on the process's housekeeping thread (ZT_Platform::Housekeeping); every
// dispatcher call the host makes on its main thread holds the housekeeping
// lock, so timer work and host calls never overlap (the audio thread's
// opcodes take no lock). Calls back into the host that the engine raises
// inside a block or on the housekeeping thread (audioMasterIOChanged,
// audioMasterUpdateDisplay) wait for the start of the next main-thread
// dispatcher call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "Platform/VST2/ZT_Vst2AudioEffectX.h"
#include "Platform/VST2/ZT_Vst2SpeakerArrangement.h"
#include "Platform/ZT_HousekeepingRelay.h"
#include "ZentrixFrame/ZT_EngineFactory.h"
#include "ZentrixFrame/ZT_EventOffsetClamp.h"

class ZT_AudioMan;
class ZT_VST_View_Interface;
struct ZT_ProcessDescription;
struct ZT_parameter;

class ZT_VST_base : public ZT_VST2::AudioEffectX {
public:
    using int32 = ZT_VST2::int32;

    // Published numbers are below this, internal indices from it on.
    static constexpr int32 kInternalIndexBase = 10000;
    // Chunks beyond this are refused. The patch text of an instance is tens
    // of kilobytes, and even a complex value of a megabyte (the largest the
    // engine's state benchmark writes) stays far below it; the engine's
    // copy of a chunk stays bounded whatever size a host claims.
    static constexpr int32 kMaxChunkBytes = 64 * 1024 * 1024;
    static constexpr int32 kProgramNameCapacity = 64;

    // The module's factory: the effect with the product's engine. Null when
    // it cannot be made (the layer's entry point then answers null).
    static ZT_VST2::AudioEffectX* createPlugin(ZT_VST2::audioMasterCallback host);
    // The same with the engine `makeEngine` makes.
    static ZT_VST2::AudioEffectX* createPlugin(ZT_VST2::audioMasterCallback host,
                                               const ZT_EngineFactory& makeEngine);
    // The engine's callback (code, value, this effect); see handleHostCallback.
    static void hostCallback(int32_t code, int32_t value, void* user);

    ~ZT_VST_base() override;

    // The layer's dispatcher with the housekeeping lock and the delivery of
    // waiting host calls around main-thread opcodes.
    ZT_VST2::intptr dispatcher(int32 opcode, int32 index, ZT_VST2::intptr value, void* ptr,
                               float opt) override;

    // ---- life cycle [main thread] ----
    void suspend() override;
    void resume() override;
    void setSampleRate(float sampleRate) override;
    int32 startProcess() override;
    int32 stopProcess() override;

    // ---- audio [audio thread] (ZT_VST_baseRender.cpp) ----
    void processReplacing(float** inputs, float** outputs, int32 frames) override;
    // The accumulating call of VST 1: logs once per process, then renders
    // like processReplacing.
    void process(float** inputs, float** outputs, int32 frames) override;
    int32 processEvents(const ZT_VST2::VstEvents* events) override;
    // The render of one block, exported from the module.
    void processReplacing12001(float** inputs, float** outputs, int32 frames);

    // ---- parameters [any thread; texts on the main thread] ----
    void setParameter(int32 index, float value) override;
    float getParameter(int32 index) override;
    void getParameterLabel(int32 index, char* text) override;
    void getParameterDisplay(int32 index, char* text) override;
    void getParameterName(int32 index, char* text) override;

    // ---- program and chunks [main thread] ----
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32 category, int32 index, char* text) override;
    int32 getChunk(void** data, bool isPreset) override;
    int32 setChunk(void* data, int32 byteSize, bool isPreset) override;

    // ---- buses [main thread] ----
    bool getInputProperties(int32 index, ZT_VST2::VstPinProperties* properties) override;
    bool getOutputProperties(int32 index, ZT_VST2::VstPinProperties* properties) override;
    bool setSpeakerArrangement(ZT_VST2::VstSpeakerArrangement* input,
                               ZT_VST2::VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(ZT_VST2::VstSpeakerArrangement** input,
                               ZT_VST2::VstSpeakerArrangement** output) override;

    // ---- identity [main thread] ----
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32 getVendorVersion() override;
    int32 canDo(const char* text) override;
    ZT_VST2::VstPlugCategory getPlugCategory() override;
    int32 getNextShellPlugin(char* name) override;

    // ---- the effect's own operations ----
    // The engine's callback: 1 parameter changed (value = internal index),
    // 2 program name changed, 3 latency changed; answers 0.
    virtual int32 handleHostCallback(int32_t code, int32_t value);
    // Takes at most 63 characters of `name` as the program name and asks
    // the host to refresh its display (on its main thread: see above).
    virtual void setProgramNameInternal(const char* name);
    // Connection states of channels 1 to 15 (others are ignored).
    virtual void inputConnected(int32 index, bool state);
    virtual void outputConnected(int32 index, bool state);
    // The editor size before and after the GUI scale ("PCore" "GScale":
    // factors 0.7 to 2.0 for the steps -3 to 10, 1.0 without the parameter).
    virtual int32 getEditorWidth() const { return m_editorWidth; }
    virtual int32 getEditorHeight() const { return m_editorHeight; }
    virtual int32 getSizedWidth();
    virtual int32 getSizedHeight();
    // The editor's unscaled size as its GUI script gives it (the editor
    // learns it when it is first built); until then the definition's.
    void setEditorSize(int32 width, int32 height) {
        if (width > 0 && height > 0) {
            m_editorWidth = width;
            m_editorHeight = height;
        }
    }
    // The GUI scale factor the patch holds now (see guiScale).
    float currentGuiScale() { return guiScale(); }

    // The engine (null only when construction failed half way).
    ZT_AudioMan* getAudioMan() const { return m_audioMan.get(); }
    bool isInstrument() const { return m_isInstrument; }
    bool isSurroundAware() const { return m_surroundAware.load(std::memory_order_relaxed); }
    // The editor's view interface while an editor is open, else null (any
    // thread: the object lives as long as the editor object).
    ZT_VST_View_Interface* getViewInterface() const {
        return m_openView.load(std::memory_order_acquire);
    }

    // ---- what the editor calls [main thread, housekeeping lock held] ----
    void setOpenViewInterface(ZT_VST_View_Interface* view) {
        m_openView.store(view, std::memory_order_release);
    }
    // While an editor is open effEditIdle runs the engine's housekeeping
    // (editorTick) in place of the housekeeping thread; closed, the thread
    // takes it back, without a lost or doubled tick.
    void editorOpened();
    void editorClosed();
    void editorTick();

protected:
    explicit ZT_VST_base(ZT_VST2::audioMasterCallback host);

    // The record a host index addresses and whether the index is a published
    // number; null for an index in neither space.
    struct HostParameter {
        ZT_parameter* record = nullptr;
        int32 index = -1;  // in the space `published` selects
        bool published = false;
    };
    HostParameter hostParameter(int32 hostIndex);
    // The GUI scale factor (1.0 without the parameter or at step 0).
    float guiScale();
    // One of the description's names into a text, `fallback` without
    // engine; answers true.
    bool descriptionText(char* text, char (ZT_ProcessDescription::*field)[32],
                         const char* fallback);

    // The engine's housekeeping loop (before the engine, which leaves it
    // first); none when the engine's maker chose a loop.
    std::unique_ptr<ZT_Platform::HousekeepingRelay> m_housekeeping;
    std::unique_ptr<ZT_AudioMan> m_audioMan;
    char m_programName[kProgramNameCapacity] = "initialize";
    int32 m_editorWidth = 1200;
    int32 m_editorHeight = 600;
    bool m_isInstrument = false;
    int32 m_keyStateParameterId = -1;
    uint8_t m_keyState[16] = {};

private:
    // The steps of createPlugin after construction; throws on failure.
    void configure(const ZT_EngineFactory& makeEngine);
    // Seconds on a steady clock (project loads are told by their distance
    // from creation, which a wall-clock change must not stretch).
    static double now();
    // Channel pointers of one block into the render record.
    void mapChannels(float** inputs, float** outputs);
    // Reads the host's transport into the render record.
    void readTransport();
    // Calls back into the host: at once on the host's main thread, else
    // queued (kHostIoChanged, kHostUpdateDisplay) for deliverHostCalls.
    static constexpr int32 kHostIoChanged = 1;
    static constexpr int32 kHostUpdateDisplay = 2;
    void requestHostCall(int32 call);
    void deliverHostCalls();
    bool onHostMainThread() const;

    ZT_VST2::SpeakerArrangement m_plugInput;
    ZT_VST2::SpeakerArrangement m_plugOutput;
    // The arrangements' channel counts, for the audio thread, which must
    // not follow the records while the host renegotiates them.
    std::atomic<int32> m_inputChannels{0};
    std::atomic<int32> m_outputChannels{0};
    std::atomic<bool> m_surroundAware{false};
    std::atomic<bool> m_recheckProcessLevel{false};
    // The host's event offsets brought into the block they come with (the
    // block size the host announced), reported by the next render.
    ZT_EventOffsetClamp m_eventOffsets;
    int32 m_inputConnected[16] = {};
    int32 m_outputConnected[16] = {};
    double m_creationTime = 0.0;
    // The thread inside processReplacing, or none.
    std::atomic<std::thread::id> m_processThread{};
    std::atomic<int32> m_pendingHostCalls{0};
    std::atomic<ZT_VST_View_Interface*> m_openView{nullptr};
    int32 m_entryDepth = 0;  // main-thread dispatcher calls (under the lock)
};
