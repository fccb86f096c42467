// The VST 2.4 effect's life cycle, parameters, program, chunks, buses and
// identity; the render and MIDI input are in ZT_VST_baseRender.cpp.
//
// Design rules:
// - The layer below has refused what no effect can use (null records,
//   non-finite values, negative sizes); this class checks what depends on
//   the engine (index spaces, chunk contents) and never hands the engine
//   an index outside its tables.
// - A chunk is taken whole or not at all: every check runs before the
//   first change.
// - The host's main-thread requests check in debug builds that they do not
//   run inside a render (ZT_AssertNotInRender); the engine's callback may
//   arrive inside one, so what it reaches checks nothing.
#include "ZT_VST/common/ZT_VST_base.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "Platform/VST2/ZT_Vst2Text.h"
#include "Platform/ZT_Housekeeping.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZT_VST/common/ZT_VST_Editor.h"
#include "ZT_VST/common/ZT_VST_View_Interface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

using namespace ZT_VST2;

namespace {

constexpr std::size_t kText = AudioEffectX::kTextCapacity;
constexpr char kProgramPrefix[] = "#pgm=";
constexpr int32 kProgramPrefixLength = 5;
// The longest program name a chunk's "#pgm=" line may carry.
constexpr int32 kMaxHeaderName = 255;
// Chunks that arrive this soon after creation belong to a project the host
// is opening; the engine reads them in its project mode.
constexpr double kProjectLoadSeconds = 1.5;
constexpr int32_t kPlainRead = 0;
constexpr int32_t kProjectRead = 1;
// The engine's state mode for the whole instance as a host keeps it.
constexpr int32_t kWholeState = 1;
// Program names longer than this are shown cut to 20 characters and "...".
constexpr std::size_t kShownProgramName = 23;
// GUI scale factors in percent for the steps -3 to 10 of "GScale"; whole
// numbers, so that a size times a factor truncates to the pixel that was
// meant (840 for 0.7 x 1200, not 839).
constexpr int32 kScalePercent[] = {70,  80,  90,  100, 110, 120, 130,
                                   140, 150, 160, 170, 180, 190, 200};

// The process's own name, for hosts that do not give their product string.
const char* hostProcessName() {
    return program_invocation_short_name ? program_invocation_short_name : "";
}

bool hostNameIs(ZT_AudioMan* engine, const char* name) {
    return engine && std::strcmp(engine->getHostName(), name) == 0;
}

// A speaker arrangement type for a channel count.
int32 arrangementType(int32 channels) {
    if (channels <= 1) return kSpeakerArrMono;
    if (channels <= 8) {
        constexpr int32 kTypes[] = {kSpeakerArrMono,    kSpeakerArrStereo, kSpeakerArr30Music,
                                    kSpeakerArr40Music, kSpeakerArr50,     kSpeakerArr51,
                                    kSpeakerArr70Music, kSpeakerArr71Music};
        return kTypes[channels - 1];
    }
    return channels <= 11 ? kSpeakerArr81Music : kSpeakerArr102;
}

// A text field of `size` bytes that may not be terminated, as a text.
void copyField(char* text, const char* field, std::size_t size) {
    const std::size_t n = strnlen(field, size);
    const std::size_t kept = std::min(n, kText - 1);
    std::memcpy(text, field, kept);
    text[kept] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- creation

ZT_VST_base::ZT_VST_base(audioMasterCallback host) : AudioEffectX(host, 1, 1) {}

void ZT_VST_base::configure(const ZT_EngineFactory& makeEngine) {
    ZT_AssertNotInRender();
    ZT_STD::printv("preset=%s", m_programName);

    // The definition: the first, unless a later one asks to stand in for it
    // ("PulsemireANTICOLLIDE", a build that must not collide with the
    // installed product).
    const ZT_PluginDefinition* table = ZT_PluginDefinitions::table();
    if (table[0].pluginCode == 0) throw std::runtime_error("no plug-in definition");
    const ZT_PluginDefinition* definition = &table[0];
    constexpr char kStandIn[] = "PulsemireANTICOLLIDE";
    if (!definition->name || std::strcmp(definition->name, kStandIn) != 0) {
        for (int i = 1; i < ZT_PluginDefinitions::kTableSize && table[i].pluginCode != 0; ++i) {
            if (table[i].name && std::strcmp(table[i].name, kStandIn) == 0) {
                definition = &table[i];
                break;
            }
        }
    }
    const int32 pluginCode = definition->pluginCode;
    m_isInstrument = definition->flags == 0;
    // The definition's two trailing numbers are the editor's size.
    m_editorWidth = definition->unused2;
    m_editorHeight = definition->unused3;
    ZT_STD::printv("Setting plugin's unique ID to %d", pluginCode);
    setUniqueID(pluginCode);

    if (makeEngine) m_audioMan = makeEngine(pluginCode);
    if (!m_audioMan) throw std::runtime_error("no engine");
    ZT_AudioMan& engine = *m_audioMan;
    // Hosts run no loop of ours: the engine's timer goes on a loop that the
    // process's housekeeping thread serves, and an open editor while it is
    // open (unless the engine's maker chose a loop).
    if (engine.getRunLoop() == nullptr) {
        m_housekeeping = std::make_unique<ZT_Platform::HousekeepingRelay>();
        engine.setRunLoop(&m_housekeeping->loop());
        m_housekeeping->relayOnThread();
    }

    char hostName[ZT_AudioMan::kNameLength] = {};
    engine.setHostName(getHostProductString(hostName, sizeof hostName) ? hostName
                                                                       : hostProcessName());
    if (hostNameIs(&engine, "vornStandAlone")) engine.setHostData(nullptr);
    engine.setPluginAPI("VST2");
    engine.setPresetReader(&ZT_PresetFileReader::instance());
    engine.engage();
    // Hosts may render before they tell a sample rate: the record starts at
    // the layer's default.
    setSampleRate(getSampleRate());

    ZT_ProcessDescription& description = *engine.getProcessDescription();
    if (m_isInstrument && hostNameIs(&engine, "Digital Performer")) {
        ZT_STD::printv("fix for Digital Performer VST2 (no inputs)");
        description.inputBusses = 0;
    }
    setNumParams(engine.getNumParameters(true));

    if (hasHost()) {
        const int32 inputBuses = int32(description.inputBusses);
        const int32 outputBuses = int32(description.outputBusses);
        const int32 channels = int32(description.channelsPerBus);
        ZT_STD::printv("setNumInputs ( %d );\n", inputBuses * channels);
        ZT_STD::printv("setNumOutputs ( %d );\n", outputBuses * channels);
        ZT_STD::printv("allocateArrangement ( &plugInput, %d );\n", channels);
        ZT_STD::printv("allocateArrangement ( &plugOutput, %d );\n", channels);
        setNumInputs(inputBuses * channels);
        setNumOutputs(outputBuses * channels);
        // Without input buses the effect still hands out an (empty)
        // arrangement: hosts read the one they ask for.
        if (inputBuses != 0)
            m_plugInput.allocate(channels, kSpeakerArrStereo);
        else
            m_plugInput.allocate(0, kSpeakerArrEmpty);
        m_plugOutput.allocate(channels, kSpeakerArrStereo);
        m_inputChannels.store(m_plugInput.numChannels());
        m_outputChannels.store(m_plugOutput.numChannels());
        m_surroundAware.store(false);
        canProcessReplacing();
        ZT_STD::printv("LATENCY %s:%d", description.name, int32(description.latencySamples));
        setInitialDelay(int32(description.latencySamples));
        isSynth(m_isInstrument);
        noTail(false);
        programsAreChunks(true);
    }

    setEditor(std::make_unique<ZT_VST_Editor>(this));
    suspend();
    m_creationTime = now();
    engine.setHostCallback(&ZT_VST_base::hostCallback, this);
    m_keyStateParameterId = engine.getParameterID("VCC", "KeyP");
    if (m_keyStateParameterId <= 0) m_keyStateParameterId = engine.getParameterID("MIDI", "KeyP");
}

ZT_VST_base::~ZT_VST_base() {
    ZT_AssertNotInRender();
    const ZT_Platform::HousekeepingLock lock;
    ZT_STD::printv("ZT_VST_base::~ZT_VST_base ()");
    setEditor(nullptr);
    if (m_audioMan) {
        // Nothing the engine reports from now on may reach a half-destroyed
        // effect.
        m_audioMan->setHostCallback(nullptr, nullptr);
        // The last instance saves the shared preferences, which exist only
        // once the engine is engaged.
        if (m_audioMan->getRenderInfo() && m_audioMan->getInstanceCount() == 1)
            m_audioMan->savePreferences();
        m_audioMan->stopTimer();
        m_audioMan.reset();
    }
    m_housekeeping.reset();
    m_plugInput.release();
    m_plugOutput.release();
    ZT_STD::printv("done ZT_VST_base::~ZT_VST_base () %s", "Pulsemire");
}

double ZT_VST_base::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ZT_VST_base::hostCallback(int32_t code, int32_t value, void* user) {
    if (!user) return;
    // The engine calls from its timer and its render as well as from inside
    // host calls: nothing may unwind into it.
    try {
        static_cast<ZT_VST_base*>(user)->handleHostCallback(code, value);
    } catch (...) {
        ZT_STD::printv("ERROR: ZT_VST_base::hostCallback code %d failed", code);
    }
}

// ---------------------------------------------------------------- dispatcher

namespace {

// Opcodes hosts send from the audio thread (or around it): they take no
// lock.
bool audioThreadOpcode(int32 opcode) {
    switch (opcode) {
        case effProcessEvents:
        case effProcessVarIo:
        case effSetBypass:
        case effGetTailSize:
        case effIdle:
        case effStartProcess:
        case effStopProcess:
        case effSetTotalSampleToProcess:
            return true;
        default:
            return false;
    }
}

}  // namespace

intptr ZT_VST_base::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (audioThreadOpcode(opcode)) return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    const ZT_Platform::HousekeepingLock lock;
    if (m_entryDepth == 0) {
        // What the engine raised meanwhile goes out first, on this thread.
        ++m_entryDepth;
        try {
            deliverHostCalls();
        } catch (...) {
            ZT_STD::printv("ERROR: ZT_VST_base::dispatcher could not deliver host calls");
        }
        --m_entryDepth;
    }
    if (opcode == effClose) return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    ++m_entryDepth;
    struct Leave {
        int32& depth;
        ~Leave() { --depth; }
    } leave{m_entryDepth};
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

bool ZT_VST_base::onHostMainThread() const {
    return m_processThread.load(std::memory_order_acquire) != std::this_thread::get_id() &&
           !ZT_Platform::Housekeeping::onHousekeepingThread();
}

void ZT_VST_base::requestHostCall(int32 call) {
    m_pendingHostCalls.fetch_or(call, std::memory_order_acq_rel);
    if (onHostMainThread()) deliverHostCalls();
}

void ZT_VST_base::deliverHostCalls() {
    const int32 calls = m_pendingHostCalls.exchange(0, std::memory_order_acq_rel);
    if (calls & kHostIoChanged) ioChanged();
    if (calls & kHostUpdateDisplay) updateDisplay();
}

// ---------------------------------------------------------------- life cycle

void ZT_VST_base::suspend() {
    ZT_AssertNotInRender();
    ZT_STD::printv("ZT_VST_base::suspend ()");
    m_recheckProcessLevel.store(true);
    ZT_STD::printv("done ZT_VST_base::suspend ()");
}

void ZT_VST_base::resume() {
    ZT_AssertNotInRender();
    wantEvents(1);
    ZT_STD::printv("ZT_VST_base::resume ()");
    if (m_audioMan) m_audioMan->reset();
    m_recheckProcessLevel.store(true);
    ZT_STD::printv("done ZT_VST_base::resume ()");
}

int32 ZT_VST_base::startProcess() {
    m_recheckProcessLevel.store(true);
    return 1;
}

int32 ZT_VST_base::stopProcess() {
    m_recheckProcessLevel.store(true);
    return 1;
}

void ZT_VST_base::setSampleRate(float sampleRate) {
    ZT_AssertNotInRender();
    AudioEffectX::setSampleRate(sampleRate);
    if (!m_audioMan) return;
    ZT_RenderInfo* r = m_audioMan->getRenderInfo();
    if (!r) return;
    r->sampleRate = sampleRate;
    r->invSampleRate = 1.0f / sampleRate;
    r->sampleRateD = double(sampleRate);
    r->invSampleRateD = 1.0 / double(sampleRate);
    r->intSampleRate = int32(sampleRate);
    m_audioMan->reset();
}

// ---------------------------------------------------------------- parameters

ZT_VST_base::HostParameter ZT_VST_base::hostParameter(int32 hostIndex) {
    HostParameter p;
    if (!m_audioMan || hostIndex < 0) return p;
    const bool published = hostIndex < kInternalIndexBase;
    const int32 index = published ? hostIndex : hostIndex - kInternalIndexBase;
    // Checked here, so that a host probing past the end costs nothing (the
    // engine would log the miss with a call stack).
    if (index >= m_audioMan->getNumParameters(published)) return p;
    p.record = m_audioMan->getParamInfo(index, published);
    if (p.record) {
        p.index = index;
        p.published = published;
    }
    return p;
}

void ZT_VST_base::setParameter(int32 index, float value) {
    const HostParameter p = hostParameter(index);
    if (!p.record) return;
    const ZT_parameter& r = *p.record;
    float plain = r.minValue + (r.maxValue - r.minValue) * value;
    if (r.type == k_integer || r.type == k_target) plain = std::floor(plain + 0.5f);
    m_audioMan->setParameterValue(r.ParamID, false, plain);
    if (ZT_VST_View_Interface* view = getViewInterface())
        view->extern_setParameter(r.ParamID, &plain, false);
}

float ZT_VST_base::getParameter(int32 index) {
    const HostParameter p = hostParameter(index);
    if (!p.record) return 0.0f;
    const ZT_parameter& r = *p.record;
    const float value = m_audioMan->getParameterValue(p.index, p.published);
    if (r.maxValue == r.minValue) return r.minValue;
    return (value - r.minValue) / (r.maxValue - r.minValue);
}

void ZT_VST_base::getParameterLabel(int32 index, char* text) {
    const HostParameter p = hostParameter(index);
    if (!p.record) {
        ZT_STD::printv(
            "Warning: ZT_VST_base::getParameterLabel paramInfo is null. That's unexpected!");
        copyString(text, kText, "unit");
        return;
    }
    const ZT_parameter& r = *p.record;
    if (r.unitText[0] != '\0') {
        copyField(text, r.unitText, sizeof r.unitText);
    } else if ((r.minValue == 0.0f || r.minValue == -100.0f) && r.maxValue == 100.0f) {
        copyString(text, kText, "%");
    } else {
        text[0] = '\0';
    }
}

void ZT_VST_base::getParameterDisplay(int32 index, char* text) {
    if (!m_audioMan) {
        copyString(text, kText, "empty");
        return;
    }
    const HostParameter p = hostParameter(index);
    const float value = p.record ? m_audioMan->getParameterValue(p.index, p.published) : 0.0f;
    if (p.record && p.record->type == k_integer) {
        const ZT_ValueName* names = nullptr;
        const int32 count = m_audioMan->getParameterValueStrings(p.index, names, p.published);
        const float step = std::trunc(value - p.record->minValue);
        if (names && step >= 0.0f && step < float(count)) {
            copyField(text, names[int32(step)], sizeof(ZT_ValueName));
            return;
        }
    }
    ZT_STD::snprintv(text, kText, "%.2f", double(value));
}

void ZT_VST_base::getParameterName(int32 index, char* text) {
    if (!m_audioMan) {
        copyString(text, kText, "empty");
        return;
    }
    const HostParameter p = hostParameter(index);
    if (!p.record) return;
    const ZT_parameter& r = *p.record;
    char module[sizeof(ZT_parameterModuleInfo::shortName) + 1] = {};
    if (const ZT_parameterModuleInfo* info = m_audioMan->getModuleInfo(r.moduleIndex))
        copyString(module, sizeof module, info->shortName);
    char longName[sizeof r.longName + 1] = {};
    char shortName[sizeof r.shortName + 1] = {};
    std::memcpy(longName, r.longName, sizeof r.longName);
    std::memcpy(shortName, r.shortName, sizeof r.shortName);
    // Hosts show about 24 characters of a name: a long one falls back to
    // the parameter's short name.
    if (ZT_STD::snprintv(text, kText, "%s: %s", module, longName) > 23)
        ZT_STD::snprintv(text, kText, "%s: %s", module, shortName);
}

// ---------------------------------------------------------------- program

void ZT_VST_base::setProgramNameInternal(const char* name) {
    copyString(m_programName, sizeof m_programName, name);
    requestHostCall(kHostUpdateDisplay);
}

void ZT_VST_base::setProgramName(const char* name) {
    if (!name || std::strcmp(name, m_programName) == 0) return;
    setProgramNameInternal(name);
    if (ZT_VST_View_Interface* view = getViewInterface()) view->externSetPresetName(name);
}

void ZT_VST_base::getProgramName(char* name) {
    if (std::strlen(m_programName) <= kShownProgramName) {
        copyString(name, kText, m_programName);
    } else {
        // 20 bytes, cut at a character boundary, and "...".
        const std::size_t n = copyString(name, 21, m_programName);
        std::memcpy(name + n, "...", 4);
    }
    if (hostNameIs(m_audioMan.get(), "Traktion")) {
        for (char* c = name; *c; ++c)
            if (static_cast<unsigned char>(*c) == 0xAB) *c = '_';
    }
}

bool ZT_VST_base::getProgramNameIndexed(int32 category, int32 index, char* text) {
    getProgramName(text);
    return true;
}

// ---------------------------------------------------------------- chunks

int32 ZT_VST_base::getChunk(void** data, bool isPreset) {
    ZT_AssertNotInRender();
    if (!m_audioMan) return 0;
    int32_t size = 0;
    const char* state = nullptr;
    if (isPreset) {
        state = m_audioMan->getStateInfo(&size, kWholeState, nullptr);
    } else {
        // The whole program name (not the shortened one hosts are shown), so
        // that a project gives back the name it saved; a line break inside
        // it would end the header early.
        char header[kProgramPrefixLength + kProgramNameCapacity] = {};
        std::memcpy(header, kProgramPrefix, kProgramPrefixLength);
        copyString(header + kProgramPrefixLength, kProgramNameCapacity, m_programName);
        for (char* c = header + kProgramPrefixLength; *c; ++c)
            if (*c == '\n' || *c == '\r') *c = ' ';
        state = m_audioMan->getStateInfo(&size, kWholeState, header);
    }
    if (!state || size <= 0) return 0;
    *data = const_cast<char*>(state);
    return size;
}

int32 ZT_VST_base::setChunk(void* data, int32 byteSize, bool isPreset) {
    ZT_AssertNotInRender();
    if (!m_audioMan) return 0;
    if (!data || byteSize < 9) {
        ZT_STD::printv("ERROR: ZT_VST_base::setChunk refuses a chunk of %d bytes", byteSize);
        return 0;
    }
    if (byteSize > kMaxChunkBytes) {
        ZT_STD::printv("ERROR: ZT_VST_base::setChunk refuses a chunk of %d bytes (at most %d)",
                       byteSize, kMaxChunkBytes);
        return 0;
    }
    const char* bytes = static_cast<const char*>(data);

    // The program name of a bank chunk: its "#pgm=" line, read inside the
    // chunk only. A line that does not end within 255 characters is not a
    // header but a broken chunk.
    char name[kMaxHeaderName + 1] = {};
    const bool hasName = std::memcmp(bytes, kProgramPrefix, kProgramPrefixLength) == 0;
    if (hasName) {
        const char* at = bytes + kProgramPrefixLength;
        const int32 limit = std::min(byteSize - kProgramPrefixLength, kMaxHeaderName + 1);
        int32 length = 0;
        while (length < limit && at[length] != '\n' && at[length] != '\r') ++length;
        if (length == limit) {
            ZT_STD::printv(
                "ERROR: ZT_VST_base::setChunk refuses a chunk whose #pgm= line does "
                "not end within %d characters",
                kMaxHeaderName);
            return 0;
        }
        std::memcpy(name, at, std::size_t(length));
    }

    const double age = now() - m_creationTime;
    const bool projectLoad = age < kProjectLoadSeconds;
    // The engine reads the description's flag to tell a session being
    // opened from a preset the user picked.
    if (projectLoad) m_audioMan->getProcessDescription()->stored = 1;
    if (hasName) {
        setProgramName(name);
        updateDisplay();
    }
    m_audioMan->setStateInfo(bytes, byteSize, projectLoad ? kProjectRead : kPlainRead);

    if (ZT_VST_View_Interface* view = getViewInterface()) {
        view->presentPresetChanged();
        if (hasName) {
            if (std::strcmp(m_programName, "...") == 0)
                ZT_STD::printv("Program Name is ...");
            else
                view->externSetPresetName(m_programName);
        }
    }
    m_audioMan->sendMessage(0, ZT_Message_HostStateApplied, int32(age), nullptr);
    return 1;
}

// ---------------------------------------------------------------- engine callback

int32 ZT_VST_base::handleHostCallback(int32_t code, int32_t value) {
    if (!m_audioMan) return 0;
    ZT_AudioMan& engine = *m_audioMan;
    switch (code) {
        case ZT_AudioMan::kHostLatencyChanged: {
            const ZT_ProcessDescription& d = *engine.getProcessDescription();
            ZT_STD::printv("%s VST telling %s about %d samples latency", d.sub,
                           engine.getHostName(), int32(d.latencySamples));
            setInitialDelay(int32(d.latencySamples));
            requestHostCall(kHostIoChanged);
            break;
        }
        case ZT_AudioMan::kHostProgramNameChanged: {
            char name[kProgramNameCapacity] = {};
            engine.getPresetName(name, int32(sizeof name));
            if (name[0] != '\0') setProgramName(name);
            break;
        }
        case ZT_AudioMan::kHostParameterChanged: {
            if (value < 0 || value >= engine.getNumParameters(false)) break;
            const ZT_parameter* r = engine.getParamInfo(value, false);
            if (!r) break;
            if (r->isComplex()) {
                if (ZT_VST_View_Interface* view = getViewInterface())
                    view->extern_setParameter(r->ParamID, engine.getParameterValueComplex(value),
                                              false);
                break;
            }
            const float plain = engine.getParameterValue(value, false);
            const int32 hostIndex =
                r->publishedIndex >= 0 ? r->publishedIndex : value + kInternalIndexBase;
            float normalised = 0.0f;
            if (r->maxValue != r->minValue)
                normalised =
                    std::clamp((plain - r->minValue) / (r->maxValue - r->minValue), 0.0f, 1.0f);
            setParameter(hostIndex, normalised);
            break;
        }
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- buses

namespace {

// The short label is the product's first 6 characters and one digit; a
// stereo flag on every channel of a description with pairs.
void fillPin(VstPinProperties& pin, const ZT_ProcessDescription& d, char digit) {
    copyString(pin.shortLabel, 7, d.sub);
    const std::size_t n = strnlen(pin.shortLabel, 7);
    pin.shortLabel[n] = digit;
    pin.shortLabel[n + 1] = '\0';
    pin.flags = kVstPinIsActive | (d.channelsPerBus != 1 ? kVstPinIsStereo : 0);
}

}  // namespace

bool ZT_VST_base::getInputProperties(int32 index, VstPinProperties* properties) {
    if (!m_audioMan) return true;
    const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();
    if (index < 0 || index >= int32(d.inputBusses * d.channelsPerBus)) return false;
    char sub[sizeof d.sub + 1] = {};
    std::memcpy(sub, d.sub, sizeof d.sub);
    if (d.inputBusses == 2 && index == 2 && d.outputBusses == 1)
        ZT_STD::snprintv(properties->label, sizeof properties->label, "%s External Sidechain", sub);
    else
        ZT_STD::snprintv(properties->label, sizeof properties->label, "%s-In%d", sub, index);
    fillPin(*properties, d, char('0' + index));
    return true;
}

bool ZT_VST_base::getOutputProperties(int32 index, VstPinProperties* properties) {
    if (!m_audioMan) return true;
    const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();
    if (index < 0 || index >= int32(d.outputBusses * d.channelsPerBus)) return false;
    char sub[sizeof d.sub + 1] = {};
    std::memcpy(sub, d.sub, sizeof d.sub);
    ZT_STD::snprintv(properties->label, sizeof properties->label, "%s-Out%d", sub, index + 1);
    fillPin(*properties, d, char('1' + index));
    return true;
}

bool ZT_VST_base::setSpeakerArrangement(VstSpeakerArrangement* input,
                                        VstSpeakerArrangement* output) {
    ZT_AssertNotInRender();
    if (!m_audioMan) return true;
    if (!input || !output) return false;
    m_surroundAware.store(true);
    const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();
    const int32 channels = int32(d.channelsPerBus);
    const int32 inputs = int32(d.inputBusses) * channels;
    const int32 outputs = int32(d.outputBusses) * channels;
    ZT_STD::printv(
        "ZT_VST_base::setSpeakerArrangement, pluginInput->numChannels = %d, "
        "ProcessDescription->channelsPerBus * ProcessDescription->inputBusses = %d",
        input->numChannels, inputs);
    // A proposal beyond the description (or one the copy refuses) is
    // answered with the arrangement of one bus.
    bool fitted = true;
    if (input->numChannels > inputs || !m_plugInput.match(input)) {
        m_plugInput.allocate(channels, arrangementType(channels));
        fitted = false;
    }
    if (output->numChannels > outputs || !m_plugOutput.match(output)) {
        m_plugOutput.allocate(channels, arrangementType(channels));
        fitted = false;
    }
    m_inputChannels.store(m_plugInput.numChannels());
    m_outputChannels.store(m_plugOutput.numChannels());
    ZT_STD::printv(
        "resulting in SpeakerArrangement plugInput->numChannels %d - "
        "plugOutput->numChannels %d",
        m_plugInput.numChannels(), m_plugOutput.numChannels());
    return fitted;
}

bool ZT_VST_base::getSpeakerArrangement(VstSpeakerArrangement** input,
                                        VstSpeakerArrangement** output) {
    *input = m_plugInput.get();
    *output = m_plugOutput.get();
    m_surroundAware.store(true);
    return true;
}

void ZT_VST_base::inputConnected(int32 index, bool state) {
    ZT_STD::printv("inputConnected %d %d", index, int32(state));
    if (index >= 1 && index <= 15) m_inputConnected[index] = state ? 1 : 0;
}

void ZT_VST_base::outputConnected(int32 index, bool state) {
    if (index >= 1 && index <= 15) m_outputConnected[index] = state ? 1 : 0;
}

// ---------------------------------------------------------------- identity

bool ZT_VST_base::getEffectName(char* name) {
    return descriptionText(name, &ZT_ProcessDescription::sub, "empty fx");
}

bool ZT_VST_base::getVendorString(char* text) {
    ZT_STD::printv("ZT_VST_base::getVendorString (char* text)");
    descriptionText(text, &ZT_ProcessDescription::manufacturer, "Vorn fx");
    ZT_STD::printv("/ ZT_VST_base::getVendorString (char* text)");
    return true;
}

bool ZT_VST_base::getProductString(char* text) {
    return descriptionText(text, &ZT_ProcessDescription::name, "empty fx");
}

bool ZT_VST_base::descriptionText(char* text, char (ZT_ProcessDescription::*field)[32],
                                  const char* fallback) {
    if (!m_audioMan) {
        copyString(text, kText, fallback);
    } else {
        const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();
        copyField(text, d.*field, sizeof(d.*field));
    }
    return true;
}

int32 ZT_VST_base::getVendorVersion() {
    return m_audioMan ? int32(m_audioMan->getProcessDescription()->Version) : 0;
}

int32 ZT_VST_base::canDo(const char* text) {
    static const char* const kCanDo[] = {"receiveVstEvents",    "receiveVstMidiEvent",
                                         "receiveVstTimeInfo",  "2in2out",
                                         "plugAsChannelInsert", "plugAsSend"};
    for (const char* yes : kCanDo)
        if (std::strcmp(text, yes) == 0) return 1;
    return 0;
}

VstPlugCategory ZT_VST_base::getPlugCategory() {
    return m_isInstrument ? kPlugCategSynth : kPlugCategEffect;
}

int32 ZT_VST_base::getNextShellPlugin(char* name) {
    return 0;
}

// ---------------------------------------------------------------- editor

void ZT_VST_base::editorOpened() {
    if (m_housekeeping) m_housekeeping->takeOver();
}

void ZT_VST_base::editorClosed() {
    if (m_housekeeping) m_housekeeping->handBack();
}

void ZT_VST_base::editorTick() {
    if (m_housekeeping) m_housekeeping->runDue();
}

// ---------------------------------------------------------------- editor size

float ZT_VST_base::guiScale() {
    if (!m_audioMan) return 1.0f;
    const ZT_parameter* r = m_audioMan->findParameter("PCore", "GScale");
    if (!r) return 1.0f;
    const float step = m_audioMan->getParameterValue(r->ParamID, false);
    const float slot = step + 3.0f;
    if (step == 0.0f || !(slot >= 0.0f && slot < float(std::size(kScalePercent)))) return 1.0f;
    return float(kScalePercent[int32(slot)]) / 100.0f;
}

int32 ZT_VST_base::getSizedWidth() {
    const float factor = guiScale();
    const int32 width = int32(std::lround(factor * 100.0f)) * m_editorWidth / 100;
    ZT_STD::printv("ZT_VST_base::getSizedWidth GUIScale %f -> %d", double(factor), width);
    return width;
}

int32 ZT_VST_base::getSizedHeight() {
    return int32(std::lround(guiScale() * 100.0f)) * m_editorHeight / 100;
}
