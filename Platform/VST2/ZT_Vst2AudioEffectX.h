// The base class of a VST 2.4 effect: it owns the AEffect record the host
// sees, turns every dispatcher opcode and every AEffect function pointer
// into a virtual call, and wraps the host callback in named requests.
//
// Design rules of this layer:
// - The ABI record never leaves the class: product code sees virtual
//   operations with checked arguments and never an AEffect pointer. Only
//   the module entry (ZT_Vst2Entry.h) hands the record to the host.
// - Every way in from the host is a C function that catches all
//   exceptions: a throwing operation answers 0 (or silence for audio),
//   nothing unwinds into the host.
// - Host buffers are never written by product code: text operations fill
//   a zeroed buffer of kTextCapacity bytes owned by the layer, which then
//   copies at most the documented size for that opcode into the host's
//   buffer (parameter texts: kParameterTextCapacity, more than the
//   documented 8).
// - Arguments no effect can use are refused here, for every effect on the
//   layer: null pointers where a record is required, non-finite parameter
//   values and sample rates, negative sizes (an engine behind the effect
//   may keep its own NaN guard; this check comes before it). Everything else
//   reaches the virtual unchanged (parameter indices are not bounded: an
//   effect may publish index spaces beyond numParams).
//
// Thread contract (the host's): the operations under "audio thread" are
// called from the host's audio thread, while the effect is resumed;
// parameter get/set from any thread; everything else from the host's main
// thread. The layer takes no lock and allocates nothing on any path.
#pragma once

#include "Platform/VST2/ZT_Vst2Abi.h"
#include "Platform/VST2/ZT_Vst2Editor.h"

#include <cstddef>
#include <memory>

namespace ZT_VST2 {

class AudioEffectX {
public:
    // Size of the zeroed buffer every text operation writes into; a
    // product writes at most kTextCapacity - 1 characters and a terminator.
    static constexpr std::size_t kTextCapacity = 256;

    // Bytes copied to the host for effGetParamLabel, effGetParamDisplay
    // and effGetParamName, terminator included. The interface documents 8,
    // which no real parameter name fits; hosts pass far more (Ardour 7
    // passes 64 bytes, several hosts 256). 32 keeps a 31-character value
    // text whole and stays inside every host buffer we know of.
    static constexpr std::size_t kParameterTextCapacity = 32;

    // The SDK's defaults: 44100 Hz, 1024 frames, one input, one output,
    // unique id 'NoEf', version 1, no flags. Without a host callback every
    // host request answers 0.
    AudioEffectX(audioMasterCallback host, int32 numPrograms, int32 numParams);
    virtual ~AudioEffectX();
    AudioEffectX(const AudioEffectX&) = delete;
    AudioEffectX& operator=(const AudioEffectX&) = delete;

    // ---- Dispatcher ---------------------------------------------------
    // Maps every opcode to the operations below. An override must call
    // this one for the opcodes it does not answer, and must not touch the
    // object after this one has handled effClose (which deletes it).
    virtual intptr dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt);

    // ---- Life cycle [main thread] ---------------------------------------
    virtual void open() {}
    // Called by effClose just before the object deletes itself.
    virtual void close() {}
    virtual void suspend() {}  // effMainsChanged 0
    virtual void resume() {}   // effMainsChanged 1
    // Rates that are not finite and above 0 never arrive here.
    virtual void setSampleRate(float sampleRate) { m_sampleRate = sampleRate; }
    // Sizes below 1 never arrive here.
    virtual void setBlockSize(int32 blockSize) { m_blockSize = blockSize; }
    virtual int32 startProcess() { return 0; }
    virtual int32 stopProcess() { return 0; }
    virtual bool setBypass(bool onOff) { return false; }
    virtual bool setProcessPrecision(int32 precision) { return false; }
    virtual int32 setTotalSampleToProcess(int32 value) { return value; }

    // ---- Audio [audio thread] -------------------------------------------
    // Never called with frames < 1. inputs and outputs hold numInputs and
    // numOutputs channel pointers.
    virtual void processReplacing(float** inputs, float** outputs, int32 frames) = 0;
    // Only hosts told canDoubleReplacing call it; the default is silence.
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32 frames);
    // The accumulating process of VST 1, deprecated; the default does nothing.
    virtual void process(float** inputs, float** outputs, int32 frames) {}
    // The host's events for the next block, never null; read them with
    // EventRange (ZT_Vst2Events.h).
    virtual int32 processEvents(const VstEvents* events) { return 0; }

    // ---- Parameters [any thread] ----------------------------------------
    // `value` is finite (the layer drops NaN and infinities).
    virtual void setParameter(int32 index, float value) {}
    virtual float getParameter(int32 index) { return 0.0f; }
    // [main thread] Texts into kTextCapacity bytes; the host gets at most
    // kParameterTextCapacity of them.
    virtual void getParameterLabel(int32 index, char* text) {}
    virtual void getParameterDisplay(int32 index, char* text) {}
    virtual void getParameterName(int32 index, char* text) {}
    virtual bool canParameterBeAutomated(int32 index) { return true; }
    // `text` is null when the host only asks whether text input works.
    virtual bool string2parameter(int32 index, const char* text) { return false; }
    // `properties` is zero-filled; it reaches the host only on true.
    virtual bool getParameterProperties(int32 index, VstParameterProperties* properties) {
        return false;
    }

    // ---- Programs and chunks [main thread] ------------------------------
    // Numbers outside 0 .. numPrograms - 1 never arrive here.
    virtual void setProgram(int32 program) { m_curProgram = program; }
    virtual int32 getProgram() { return m_curProgram; }
    // At most kTextCapacity - 1 characters of the host's name.
    virtual void setProgramName(const char* name) {}
    // The host gets at most kVstMaxProgNameLen bytes (23 characters).
    virtual void getProgramName(char* name) {}
    virtual bool getProgramNameIndexed(int32 category, int32 index, char* text) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    // Sets *data to the effect's own buffer (valid until the next call)
    // and answers its size; 0 for none. isPreset: one program, else the
    // bank.
    virtual int32 getChunk(void** data, bool isPreset) { return 0; }
    // `data` may be null and `byteSize` small: the effect decides what
    // it accepts. byteSize is never negative.
    virtual int32 setChunk(void* data, int32 byteSize, bool isPreset) { return 0; }

    // ---- Buses [main thread] --------------------------------------------
    // `properties` is zero-filled; it reaches the host only on true, with
    // both labels terminated.
    virtual bool getInputProperties(int32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(int32 index, VstPinProperties* properties) { return false; }
    // The host's proposal; either may be null. Keep copies, not pointers.
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* input,
                                       VstSpeakerArrangement* output) {
        return false;
    }
    // Hands out the effect's own arrangements (SpeakerArrangement::get()),
    // which must stay valid until they change. Both pointers are non-null.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input,
                                       VstSpeakerArrangement** output) {
        *input = nullptr;
        *output = nullptr;
        return false;
    }

    // ---- Identity and capabilities [main thread] ------------------------
    // The host gets at most kVstMaxEffectNameLen, kVstMaxVendorStrLen and
    // kVstMaxProductStrLen bytes.
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual int32 getVendorVersion() { return 0; }
    // 1 yes, -1 no, 0 don't know. `text` is terminated.
    virtual int32 canDo(const char* text) { return 0; }
    // Synth for an effect flagged isSynth, else unknown.
    virtual VstPlugCategory getPlugCategory();
    // A shell's next plug-in: its unique id, 0 when there is none.
    virtual int32 getNextShellPlugin(char* name) { return 0; }
    virtual int32 getGetTailSize() { return 0; }
    virtual int32 getNumMidiInputChannels() { return 0; }
    virtual int32 getNumMidiOutputChannels() { return 0; }
    virtual int32 getVstVersion() { return kVstVersion; }
    // effVendorSpecific, unchanged: its arguments are the vendor's.
    virtual intptr vendorSpecific(int32 index, intptr value, void* ptr, float opt) { return 0; }

    // ---- What the host reads from the AEffect record --------------------
    // Changes after effOpen reach the host after ioChanged().
    void setNumInputs(int32 inputs);
    void setNumOutputs(int32 outputs);
    void setNumParams(int32 params);
    void setUniqueID(int32 id);
    void setVersion(int32 version);
    void setInitialDelay(int32 delay);
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }

    int32 getNumInputs() const;
    int32 getNumOutputs() const;
    int32 getNumParams() const;
    int32 getNumPrograms() const;
    int32 getUniqueID() const;
    int32 getInitialDelay() const;
    bool hasFlag(int32 flag) const;
    float getSampleRate() const { return m_sampleRate; }
    int32 getBlockSize() const { return m_blockSize; }

    // Takes the editor (null removes it) and sets or clears the has-editor
    // flag. The previous editor is deleted here.
    void setEditor(std::unique_ptr<AEffEditor> editor);
    AEffEditor* getEditor() const { return m_editor.get(); }

    // ---- Requests to the host -------------------------------------------
    // Each answers 0 / false / null when there is no host or the host
    // does not answer.
    bool hasHost() const { return m_host != nullptr; }
    // The host's VST version; 1 when it does not say.
    int32 getMasterVersion();
    // [audio thread] The host's transport for the current block with at
    // least the fields `filter` asks for (VstTimeInfoFlags); null when it
    // has none. Valid during the current process call.
    const VstTimeInfo* getTimeInfo(int32 filter);
    // VstProcessLevels.
    int32 getCurrentProcessLevel();
    // The host's name into text (at most capacity bytes, terminated);
    // false when the host gives none.
    bool getHostProductString(char* text, std::size_t capacity);
    // 1 yes, -1 no, 0 don't know.
    int32 canHostDo(const char* text);
    // Asks for MIDI events (from resume: not during construction).
    void wantEvents(int32 filter = 1);
    bool sizeWindow(int32 width, int32 height);
    bool updateDisplay();
    // numInputs, numOutputs or initialDelay changed.
    bool ioChanged();
    // A gesture on a published parameter begins or ends.
    bool beginEdit(int32 index);
    bool endEdit(int32 index);
    // Sets the parameter through setParameter, then tells the host the
    // normalised value (audioMasterAutomate).
    void setParameterAutomated(int32 index, float value);
    // audioMasterVendorSpecific, unchanged.
    intptr hostVendorSpecific(int32 index, intptr value, void* ptr, float opt);

private:
    friend AEffect* pluginMain(audioMasterCallback, AudioEffectX* (*)(audioMasterCallback));
    friend struct AEffectThunks;

    void setFlag(int32 flag, bool state);
    intptr callHost(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    // The dispatcher's opcodes by group; 0 for an opcode outside the group.
    intptr dispatchProgram(int32 opcode, int32 index, intptr value, void* ptr);
    intptr dispatchParameter(int32 opcode, int32 index, void* ptr);
    intptr dispatchProcessing(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    intptr dispatchBusses(int32 opcode, int32 index, intptr value, void* ptr);
    intptr dispatchInfo(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    intptr dispatchEditor(int32 opcode, int32 index, intptr value, void* ptr, float opt);

    AEffect m_aeffect{};
    audioMasterCallback m_host;
    std::unique_ptr<AEffEditor> m_editor;
    float m_sampleRate = 44100.0f;
    int32 m_blockSize = 1024;
    int32 m_curProgram = 0;
};

}  // namespace ZT_VST2
