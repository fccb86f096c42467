#include "Platform/VST2/ZT_Vst2AudioEffectX.h"

#include "Platform/VST2/ZT_Vst2Text.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ZT_VST2 {

AEffEditor::~AEffEditor() = default;

namespace {

// Writes silence to every output channel a host handed over.
template <class Sample>
void silence(Sample** outputs, int32 channels, int32 frames) {
    if (outputs == nullptr || frames < 1) return;
    for (int32 c = 0; c < channels; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, std::size_t(frames) * sizeof(Sample));
}

}  // namespace

// The C functions in the AEffect record. Each finds its object, refuses a
// record that is not ours, and keeps exceptions from reaching the host.
struct AEffectThunks {
    static AudioEffectX* self(AEffect* e) {
        if (e == nullptr || e->magic != kEffectMagic) return nullptr;
        return static_cast<AudioEffectX*>(e->object);
    }

    static intptr dispatcher(AEffect* e, int32 opcode, int32 index, intptr value, void* ptr,
                             float opt) {
        AudioEffectX* effect = self(e);
        if (effect == nullptr) return 0;
        try {
            return effect->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) {
            return 0;
        }
    }

    static void processReplacing(AEffect* e, float** inputs, float** outputs, int32 frames) {
        AudioEffectX* effect = self(e);
        if (effect == nullptr || frames < 1) return;
        try {
            effect->processReplacing(inputs, outputs, frames);
        } catch (...) {
            silence(outputs, e->numOutputs, frames);
        }
    }

    static void process(AEffect* e, float** inputs, float** outputs, int32 frames) {
        AudioEffectX* effect = self(e);
        if (effect == nullptr || frames < 1) return;
        try {
            effect->process(inputs, outputs, frames);
        } catch (...) {
            // Accumulating: leaving the outputs alone adds silence.
        }
    }

    static void processDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                       int32 frames) {
        AudioEffectX* effect = self(e);
        if (effect == nullptr || frames < 1) return;
        try {
            effect->processDoubleReplacing(inputs, outputs, frames);
        } catch (...) {
            silence(outputs, e->numOutputs, frames);
        }
    }

    static void setParameter(AEffect* e, int32 index, float value) {
        AudioEffectX* effect = self(e);
        if (effect == nullptr || !std::isfinite(value)) return;
        try {
            effect->setParameter(index, value);
        } catch (...) {
        }
    }

    static float getParameter(AEffect* e, int32 index) {
        AudioEffectX* effect = self(e);
        if (effect == nullptr) return 0.0f;
        try {
            return effect->getParameter(index);
        } catch (...) {
            return 0.0f;
        }
    }
};

AudioEffectX::AudioEffectX(audioMasterCallback host, int32 numPrograms, int32 numParams)
    : m_host(host) {
    m_aeffect.magic = kEffectMagic;
    m_aeffect.dispatcher = &AEffectThunks::dispatcher;
    m_aeffect.process = &AEffectThunks::process;
    m_aeffect.setParameter = &AEffectThunks::setParameter;
    m_aeffect.getParameter = &AEffectThunks::getParameter;
    m_aeffect.processReplacing = &AEffectThunks::processReplacing;
    m_aeffect.processDoubleReplacing = &AEffectThunks::processDoubleReplacing;
    m_aeffect.numPrograms = numPrograms;
    m_aeffect.numParams = numParams;
    m_aeffect.numInputs = 1;
    m_aeffect.numOutputs = 1;
    m_aeffect.ioRatio = 1.0f;
    m_aeffect.object = this;
    m_aeffect.uniqueID = fourCC('N', 'o', 'E', 'f');
    m_aeffect.version = 1;
}

AudioEffectX::~AudioEffectX() = default;

namespace {

// A host's text of at most AudioEffectX::kTextCapacity - 1 bytes,
// terminated, in a buffer of ours.
struct HostText {
    explicit HostText(const void* ptr) {
        copyString(text, sizeof(text), static_cast<const char*>(ptr));
    }
    char text[AudioEffectX::kTextCapacity];
};

// The product's text, written into a zeroed buffer of ours, then copied
// to the host's buffer bounded by what the opcode allows.
template <class F>
intptr textOut(void* ptr, std::size_t hostCapacity, F&& fill) {
    if (ptr == nullptr) return 0;
    char text[AudioEffectX::kTextCapacity] = {};
    const intptr answer = fill(text);
    text[sizeof(text) - 1] = '\0';
    copyString(static_cast<char*>(ptr), hostCapacity, text);
    return answer;
}

void terminateLabels(VstPinProperties& record) {
    record.label[sizeof(record.label) - 1] = '\0';
    record.shortLabel[sizeof(record.shortLabel) - 1] = '\0';
}

void terminateLabels(VstParameterProperties& record) {
    record.label[sizeof(record.label) - 1] = '\0';
    record.shortLabel[sizeof(record.shortLabel) - 1] = '\0';
    record.categoryLabel[sizeof(record.categoryLabel) - 1] = '\0';
}

// A zeroed record for the product to fill, copied to the host's only when
// the product answers true, with its labels terminated.
template <class Record, class F>
intptr recordOut(void* ptr, F&& fill) {
    if (ptr == nullptr) return 0;
    Record record{};
    if (!fill(&record)) return 0;
    terminateLabels(record);
    std::memcpy(ptr, &record, sizeof(record));
    return 1;
}

bool fitsInt32(intptr value) {
    return value >= std::numeric_limits<int32>::min() && value <= std::numeric_limits<int32>::max();
}

}  // namespace

intptr AudioEffectX::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    switch (opcode) {
        case effOpen:
            open();
            return 0;
        case effClose:
            close();
            delete this;
            return 1;

        case effSetProgram:
        case effGetProgram:
        case effSetProgramName:
        case effGetProgramName:
        case effGetProgramNameIndexed:
        case effBeginSetProgram:
        case effEndSetProgram:
            return dispatchProgram(opcode, index, value, ptr);

        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
        case effCanBeAutomated:
        case effString2Parameter:
        case effGetParameterProperties:
            return dispatchParameter(opcode, index, ptr);

        case effSetSampleRate:
        case effSetBlockSize:
        case effMainsChanged:
        case effStartProcess:
        case effStopProcess:
        case effSetBypass:
        case effSetProcessPrecision:
        case effSetTotalSampleToProcess:
        case effGetChunk:
        case effSetChunk:
        case effProcessEvents:
            return dispatchProcessing(opcode, index, value, ptr, opt);

        case effGetInputProperties:
        case effGetOutputProperties:
        case effSetSpeakerArrangement:
        case effGetSpeakerArrangement:
            return dispatchBusses(opcode, index, value, ptr);

        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
        case effGetVendorVersion:
        case effCanDo:
        case effGetPlugCategory:
        case effShellGetNextPlugin:
        case effGetTailSize:
        case effGetVstVersion:
        case effGetNumMidiInputChannels:
        case effGetNumMidiOutputChannels:
        case effVendorSpecific:
        case effIdentify:
            return dispatchInfo(opcode, index, value, ptr, opt);

        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
        case effEditKeyDown:
        case effEditKeyUp:
        case effSetEditKnobMode:
            return dispatchEditor(opcode, index, value, ptr, opt);

        default:
            return 0;
    }
}

intptr AudioEffectX::dispatchProgram(int32 opcode, int32 index, intptr value, void* ptr) {
    switch (opcode) {
        case effSetProgram:
            if (value >= 0 && value < m_aeffect.numPrograms) setProgram(int32(value));
            return 0;
        case effGetProgram:
            return getProgram();
        case effSetProgramName:
            if (ptr == nullptr) return 0;
            setProgramName(HostText(ptr).text);
            return 0;
        case effGetProgramName:
            return textOut(ptr, kVstMaxProgNameLen, [&](char* t) {
                getProgramName(t);
                return 0;
            });
        case effGetProgramNameIndexed:
            return textOut(ptr, kVstMaxProgNameLen, [&](char* t) {
                return getProgramNameIndexed(int32(value), index, t) ? 1 : 0;
            });
        case effBeginSetProgram:
            return beginSetProgram() ? 1 : 0;
        case effEndSetProgram:
            return endSetProgram() ? 1 : 0;
        default:
            return 0;
    }
}

intptr AudioEffectX::dispatchParameter(int32 opcode, int32 index, void* ptr) {
    switch (opcode) {
        case effGetParamLabel:
            return textOut(ptr, kParameterTextCapacity, [&](char* t) {
                getParameterLabel(index, t);
                return 0;
            });
        case effGetParamDisplay:
            return textOut(ptr, kParameterTextCapacity, [&](char* t) {
                getParameterDisplay(index, t);
                return 0;
            });
        case effGetParamName:
            return textOut(ptr, kParameterTextCapacity, [&](char* t) {
                getParameterName(index, t);
                return 0;
            });
        case effCanBeAutomated:
            return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter:
            if (ptr == nullptr) return string2parameter(index, nullptr) ? 1 : 0;
            return string2parameter(index, HostText(ptr).text) ? 1 : 0;
        case effGetParameterProperties:
            return recordOut<VstParameterProperties>(
                ptr, [&](VstParameterProperties* p) { return getParameterProperties(index, p); });
        default:
            return 0;
    }
}

intptr AudioEffectX::dispatchProcessing(int32 opcode, int32 index, intptr value, void* ptr,
                                        float opt) {
    switch (opcode) {
        case effSetSampleRate:
            if (std::isfinite(opt) && opt > 0.0f) setSampleRate(opt);
            return 0;
        case effSetBlockSize:
            if (value > 0 && fitsInt32(value)) setBlockSize(int32(value));
            return 0;
        case effMainsChanged:
            if (value)
                resume();
            else
                suspend();
            return 0;
        case effStartProcess:
            return startProcess();
        case effStopProcess:
            return stopProcess();
        case effSetBypass:
            return setBypass(value != 0) ? 1 : 0;
        case effSetProcessPrecision:
            return setProcessPrecision(int32(value)) ? 1 : 0;
        case effSetTotalSampleToProcess:
            return setTotalSampleToProcess(int32(value));

        case effGetChunk: {
            if (ptr == nullptr) return 0;
            void** data = static_cast<void**>(ptr);
            *data = nullptr;
            const int32 size = getChunk(data, index != 0);
            if (size <= 0 || *data == nullptr) {
                *data = nullptr;
                return 0;
            }
            return size;
        }
        case effSetChunk:
            if (value < 0 || !fitsInt32(value)) return 0;
            return setChunk(ptr, int32(value), index != 0);

        case effProcessEvents:
            if (ptr == nullptr) return 0;
            return processEvents(static_cast<const VstEvents*>(ptr));
        default:
            return 0;
    }
}

intptr AudioEffectX::dispatchBusses(int32 opcode, int32 index, intptr value, void* ptr) {
    switch (opcode) {
        case effGetInputProperties:
            return recordOut<VstPinProperties>(
                ptr, [&](VstPinProperties* p) { return getInputProperties(index, p); });
        case effGetOutputProperties:
            return recordOut<VstPinProperties>(
                ptr, [&](VstPinProperties* p) { return getOutputProperties(index, p); });
        case effSetSpeakerArrangement:
            return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                         static_cast<VstSpeakerArrangement*>(ptr))
                       ? 1
                       : 0;
        case effGetSpeakerArrangement: {
            auto* input = reinterpret_cast<VstSpeakerArrangement**>(value);
            auto* output = static_cast<VstSpeakerArrangement**>(ptr);
            if (input == nullptr || output == nullptr) return 0;
            return getSpeakerArrangement(input, output) ? 1 : 0;
        }
        default:
            return 0;
    }
}

intptr AudioEffectX::dispatchInfo(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    switch (opcode) {
        case effGetEffectName:
            return textOut(ptr, kVstMaxEffectNameLen,
                           [&](char* t) { return getEffectName(t) ? 1 : 0; });
        case effGetVendorString:
            return textOut(ptr, kVstMaxVendorStrLen,
                           [&](char* t) { return getVendorString(t) ? 1 : 0; });
        case effGetProductString:
            return textOut(ptr, kVstMaxProductStrLen,
                           [&](char* t) { return getProductString(t) ? 1 : 0; });
        case effGetVendorVersion:
            return getVendorVersion();
        case effCanDo:
            if (ptr == nullptr) return 0;
            return canDo(HostText(ptr).text);
        case effGetPlugCategory:
            return getPlugCategory();
        case effShellGetNextPlugin:
            return textOut(ptr, kVstMaxProductStrLen,
                           [&](char* t) { return getNextShellPlugin(t); });
        case effGetTailSize:
            return getGetTailSize();
        case effGetVstVersion:
            return getVstVersion();
        case effGetNumMidiInputChannels:
            return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels:
            return getNumMidiOutputChannels();
        case effVendorSpecific:
            return vendorSpecific(index, value, ptr, opt);
        case effIdentify:
            // Old hosts check this to tell a VST effect.
            return fourCC('N', 'v', 'E', 'f');
        default:
            return 0;
    }
}

intptr AudioEffectX::dispatchEditor(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    AEffEditor* editor = m_editor.get();
    if (editor == nullptr) {
        if (opcode == effEditGetRect && ptr != nullptr) *static_cast<ERect**>(ptr) = nullptr;
        return 0;
    }
    switch (opcode) {
        case effEditGetRect: {
            if (ptr == nullptr) return 0;
            ERect** rect = static_cast<ERect**>(ptr);
            *rect = nullptr;
            return editor->getRect(rect) && *rect != nullptr ? 1 : 0;
        }
        case effEditOpen:
            return editor->open(ptr) ? 1 : 0;
        case effEditClose:
            editor->close();
            return 1;
        case effEditIdle:
            editor->idle();
            return 0;
        case effEditKeyDown:
        case effEditKeyUp: {
            // The modifier mask travels as a float; one outside 0..255 is
            // none (converting it to a byte would be undefined).
            const bool maskFits = std::isfinite(opt) && opt >= 0.0f && opt <= 255.0f;
            VstKeyCode key{index, static_cast<unsigned char>(value),
                           static_cast<unsigned char>(maskFits ? opt : 0.0f)};
            const bool used =
                opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            return used ? 1 : 0;
        }
        case effSetEditKnobMode:
            return editor->setKnobMode(int32(value)) ? 1 : 0;
        default:
            return 0;
    }
}

void AudioEffectX::processDoubleReplacing(double** inputs, double** outputs, int32 frames) {
    silence(outputs, m_aeffect.numOutputs, frames);
}

VstPlugCategory AudioEffectX::getPlugCategory() {
    return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

// ---- AEffect fields ---------------------------------------------------

void AudioEffectX::setNumInputs(int32 inputs) {
    m_aeffect.numInputs = inputs;
}
void AudioEffectX::setNumOutputs(int32 outputs) {
    m_aeffect.numOutputs = outputs;
}
void AudioEffectX::setNumParams(int32 params) {
    m_aeffect.numParams = params;
}
void AudioEffectX::setUniqueID(int32 id) {
    m_aeffect.uniqueID = id;
}
void AudioEffectX::setVersion(int32 version) {
    m_aeffect.version = version;
}
void AudioEffectX::setInitialDelay(int32 delay) {
    m_aeffect.initialDelay = delay;
}
int32 AudioEffectX::getNumInputs() const {
    return m_aeffect.numInputs;
}
int32 AudioEffectX::getNumOutputs() const {
    return m_aeffect.numOutputs;
}
int32 AudioEffectX::getNumParams() const {
    return m_aeffect.numParams;
}
int32 AudioEffectX::getNumPrograms() const {
    return m_aeffect.numPrograms;
}
int32 AudioEffectX::getUniqueID() const {
    return m_aeffect.uniqueID;
}
int32 AudioEffectX::getInitialDelay() const {
    return m_aeffect.initialDelay;
}
bool AudioEffectX::hasFlag(int32 flag) const {
    return (m_aeffect.flags & flag) == flag;
}

void AudioEffectX::setFlag(int32 flag, bool state) {
    if (state)
        m_aeffect.flags |= flag;
    else
        m_aeffect.flags &= ~flag;
}

void AudioEffectX::setEditor(std::unique_ptr<AEffEditor> editor) {
    m_editor = std::move(editor);
    setFlag(effFlagsHasEditor, m_editor != nullptr);
}

// ---- Host requests ----------------------------------------------------

intptr AudioEffectX::callHost(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    return m_host ? m_host(&m_aeffect, opcode, index, value, ptr, opt) : 0;
}

int32 AudioEffectX::getMasterVersion() {
    const intptr version = callHost(audioMasterVersion, 0, 0, nullptr, 0.0f);
    return version != 0 && fitsInt32(version) ? int32(version) : 1;
}

const VstTimeInfo* AudioEffectX::getTimeInfo(int32 filter) {
    return reinterpret_cast<const VstTimeInfo*>(
        callHost(audioMasterGetTime, 0, filter, nullptr, 0.0f));
}

int32 AudioEffectX::getCurrentProcessLevel() {
    return int32(callHost(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
}

bool AudioEffectX::getHostProductString(char* text, std::size_t capacity) {
    if (text == nullptr || capacity == 0) return false;
    // The host writes up to kVstMaxProductStrLen; a buffer of ours four
    // times that keeps a careless host out of the caller's.
    char answer[4 * kVstMaxProductStrLen] = {};
    const bool given = callHost(audioMasterGetProductString, 0, 0, answer, 0.0f) != 0;
    answer[sizeof(answer) - 1] = '\0';
    copyString(text, capacity, given ? answer : "");
    return given;
}

int32 AudioEffectX::canHostDo(const char* text) {
    if (text == nullptr) return 0;
    return int32(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f));
}

void AudioEffectX::wantEvents(int32 filter) {
    callHost(audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}

bool AudioEffectX::sizeWindow(int32 width, int32 height) {
    return callHost(audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::ioChanged() {
    return callHost(audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::beginEdit(int32 index) {
    return callHost(audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::endEdit(int32 index) {
    return callHost(audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0;
}

void AudioEffectX::setParameterAutomated(int32 index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

intptr AudioEffectX::hostVendorSpecific(int32 index, intptr value, void* ptr, float opt) {
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

}  // namespace ZT_VST2
