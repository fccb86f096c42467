/*
 * Drives one VST 2.4 effect from the host side. Calls go out through the effect's dispatcher and
 * function pointers; the effect's own calls come back through the static callback, which finds the
 * object and lets answer reply and note what was asked. create runs the entry point and checks the
 * record before it hands out an object, so the other methods use m_effect without a null check.
 * Sample rate, block size and m_timeInfo are shared state: the setters change them,
 * processReplacing moves the time on, and answer reports them to the effect.
 */
#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"

#include "Platform/VST2/ZT_Vst2Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZT_VST2 {

namespace {

// The effect being created: its calls from inside the entry point arrive
// before we know its record (and so before its `user` field holds us).
thread_local HostedEffect* t_creating = nullptr;

constexpr std::size_t kTextBuffer = 256;

// Names the host for calls made during the entry point and clears it on every way out. Creations
// must not nest on one thread, since the destructor stores null and not the earlier value.
struct CreatingScope {
    explicit CreatingScope(HostedEffect* host) { t_creating = host; }
    ~CreatingScope() { t_creating = nullptr; }
};

}  // namespace

HostedEffect::HostedEffect(std::shared_ptr<HostModule> module, HostSettings settings)
    : m_module(std::move(module)), m_settings(std::move(settings)) {
    m_timeInfo.sampleRate = m_sampleRate;
    m_timeInfo.tempo = 120.0;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
    m_timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
}

std::unique_ptr<HostedEffect> HostedEffect::load(const std::string& path, HostSettings settings,
                                                 std::string* error) {
    std::shared_ptr<HostModule> module = HostModule::load(path, error);
    if (!module) return nullptr;
    return create(std::move(module), std::move(settings), error);
}

std::unique_ptr<HostedEffect> HostedEffect::create(std::shared_ptr<HostModule> module,
                                                   HostSettings settings, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return std::unique_ptr<HostedEffect>();
    };
    if (!module) return fail("no module");
    std::unique_ptr<HostedEffect> host(new HostedEffect(module, std::move(settings)));
    AEffect* effect = nullptr;
    {
        CreatingScope creating(host.get());
        effect = module->entry()(&HostedEffect::callback);
    }
    // On this failure and the next m_effect is still null, so the host's destructor sends nothing
    // to the record.
    if (effect == nullptr)
        return fail(module->entryName() + " of " + module->path() + " answered no effect");
    // A record that is not a VST 2.4 effect cannot be closed either: it is
    // left alone.
    if (effect->magic != kEffectMagic || effect->dispatcher == nullptr)
        return fail(module->path() + " answered a record that is not a VST 2.4 effect");
    effect->user = host.get();
    host->m_effect = effect;
    return host;
}

HostedEffect::~HostedEffect() {
    if (m_effect == nullptr) return;
    // The effect is switched off before it is closed, and the record is not touched after
    // effClose, which ends its life. The module is a member, so it is released only after this
    // body has run.
    if (m_resumed) suspend();
    dispatch(effClose);
    m_effect = nullptr;
}

intptr HostedEffect::callback(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr,
                              float opt) {
    // The entry point may call with a null effect, or with one whose user field is still null;
    // then the host being created on this thread answers.
    HostedEffect* host =
        effect && effect->user ? static_cast<HostedEffect*>(effect->user) : t_creating;
    // t_creating is per thread, so a call from another thread during creation finds no host. The
    // version is still answered, since an effect may give up when it gets 0.
    if (host == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
    // This host has one thread; a call from another is counted (and then
    // only counted: the record is not touched from there).
    if (std::this_thread::get_id() != host->m_thread) {
        host->m_callsFromOtherThreads.fetch_add(1);
        return opcode == audioMasterVersion ? kVstVersion : 0;
    }
    return host->answer(opcode, index, value, ptr, opt);
}

intptr HostedEffect::answer(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    switch (opcode) {
        case audioMasterVersion:
            return m_settings.version;
        case audioMasterAutomate:
            m_record.automated.push_back({index, opt});
            return 0;
        case audioMasterWantMidi:
            ++m_record.wantEvents;
            return 1;
        case audioMasterGetTime:
            ++m_record.timeInfoRequests;
            // The value tells which time fields the effect wants; it is only noted, and the same
            // m_timeInfo is answered whatever it asks. The pointer leads to the member itself, so
            // its contents move on with later blocks.
            m_record.lastTimeInfoFilter = int32(value);
            return m_settings.provideTimeInfo ? reinterpret_cast<intptr>(&m_timeInfo) : 0;
        case audioMasterIOChanged:
            ++m_record.ioChanged;
            return 1;
        case audioMasterSizeWindow:
            m_record.windowSizes.emplace_back(index, int32(value));
            return 1;
        case audioMasterGetSampleRate:
            return intptr(m_sampleRate);
        case audioMasterGetBlockSize:
            return m_blockSize;
        case audioMasterGetCurrentProcessLevel:
            ++m_record.processLevelRequests;
            return m_settings.processLevel;
        case audioMasterGetVendorString:
            copyString(static_cast<char*>(ptr), kVstMaxVendorStrLen,
                       m_settings.vendorString.c_str());
            return ptr ? 1 : 0;
        case audioMasterGetProductString:
            ++m_record.productStringRequests;
            copyString(static_cast<char*>(ptr), kVstMaxProductStrLen,
                       m_settings.productString.c_str());
            return ptr ? 1 : 0;
        case audioMasterGetVendorVersion:
            return m_settings.vendorVersion;
        case audioMasterVendorSpecific:
            return m_settings.vendorSpecific ? m_settings.vendorSpecific(index, value, ptr, opt)
                                             : 0;
        case audioMasterCanDo: {
            const char* text = static_cast<const char*>(ptr);
            // Reads at most 255 characters. The query is noted even when the answer is 0, and it
            // must match a list entry exactly, case included.
            std::string query(text ? text : "", boundedLength(text, kTextBuffer - 1));
            m_record.canDoQueries.push_back(query);
            const auto& list = m_settings.canDo;
            return std::find(list.begin(), list.end(), query) != list.end() ? 1 : 0;
        }
        case audioMasterGetLanguage:
            return 1;  // English
        case audioMasterUpdateDisplay:
            ++m_record.updateDisplay;
            return 1;
        case audioMasterBeginEdit:
            m_record.beginEdits.push_back(index);
            return 1;
        case audioMasterEndEdit:
            m_record.endEdits.push_back(index);
            return 1;
        default:
            return 0;
    }
}

intptr HostedEffect::dispatch(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
}

// ---- Life cycle -------------------------------------------------------

void HostedEffect::open() {
    dispatch(effOpen);
}

void HostedEffect::setSampleRate(float rate) {
    // Stored before the dispatch, so an effect that asks for the rate or the time from inside
    // effSetSampleRate gets the new value.
    m_sampleRate = rate;
    m_timeInfo.sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void HostedEffect::setBlockSize(int32 frames) {
    m_blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void HostedEffect::resume() {
    dispatch(effMainsChanged, 0, 1);
    m_resumed = true;
}

void HostedEffect::suspend() {
    dispatch(effMainsChanged, 0, 0);
    m_resumed = false;
}

intptr HostedEffect::startProcess() {
    return dispatch(effStartProcess);
}
intptr HostedEffect::stopProcess() {
    return dispatch(effStopProcess);
}

// ---- Record -----------------------------------------------------------

int32 HostedEffect::numPrograms() const {
    return m_effect->numPrograms;
}
int32 HostedEffect::numParams() const {
    return m_effect->numParams;
}
int32 HostedEffect::numInputs() const {
    return m_effect->numInputs;
}
int32 HostedEffect::numOutputs() const {
    return m_effect->numOutputs;
}
int32 HostedEffect::flags() const {
    return m_effect->flags;
}
int32 HostedEffect::uniqueID() const {
    return m_effect->uniqueID;
}
int32 HostedEffect::version() const {
    return m_effect->version;
}
int32 HostedEffect::initialDelay() const {
    return m_effect->initialDelay;
}
bool HostedEffect::hasProcessReplacing() const {
    return (m_effect->flags & effFlagsCanReplacing) && m_effect->processReplacing;
}

// ---- Texts ------------------------------------------------------------

std::string HostedEffect::textOf(int32 opcode, int32 index, intptr value) {
    // Zeroed, so an effect that ignores the opcode yields an empty string; the result of dispatch
    // is not looked at. The last byte is left out of the search, which caps the text at 255
    // characters.
    char text[kTextBuffer] = {};
    dispatch(opcode, index, value, text);
    return std::string(text, boundedLength(text, sizeof(text) - 1));
}

std::string HostedEffect::effectName() {
    return textOf(effGetEffectName, 0);
}
std::string HostedEffect::vendorString() {
    return textOf(effGetVendorString, 0);
}
std::string HostedEffect::productString() {
    return textOf(effGetProductString, 0);
}
int32 HostedEffect::vendorVersion() {
    return int32(dispatch(effGetVendorVersion));
}
int32 HostedEffect::plugCategory() {
    return int32(dispatch(effGetPlugCategory));
}
int32 HostedEffect::vstVersion() {
    return int32(dispatch(effGetVstVersion));
}

intptr HostedEffect::canDo(const std::string& text) {
    // The dispatcher takes a plain void*, hence the cast; the effect is expected only to read the
    // text. By VST convention 1 means yes, -1 no and 0 don't know.
    return dispatch(effCanDo, 0, 0, const_cast<char*>(text.c_str()));
}

// ---- Parameters -------------------------------------------------------

float HostedEffect::getParameter(int32 index) {
    return m_effect->getParameter(m_effect, index);
}

void HostedEffect::setParameter(int32 index, float value) {
    m_effect->setParameter(m_effect, index, value);
}

std::string HostedEffect::parameterName(int32 index) {
    return textOf(effGetParamName, index);
}
std::string HostedEffect::parameterDisplay(int32 index) {
    return textOf(effGetParamDisplay, index);
}
std::string HostedEffect::parameterLabel(int32 index) {
    return textOf(effGetParamLabel, index);
}

// ---- Programs and chunks ----------------------------------------------

int32 HostedEffect::program() {
    return int32(dispatch(effGetProgram));
}
void HostedEffect::setProgram(int32 program) {
    dispatch(effSetProgram, 0, program);
}
std::string HostedEffect::programName() {
    return textOf(effGetProgramName, 0);
}

void HostedEffect::setProgramName(const std::string& name) {
    dispatch(effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
}

std::string HostedEffect::programNameIndexed(int32 index, int32 category) {
    return textOf(effGetProgramNameIndexed, index, category);
}

std::vector<std::uint8_t> HostedEffect::getChunk(bool preset) {
    void* data = nullptr;
    // Index 1 asks for the current program and 0 for the whole bank. The effect keeps ownership of
    // the memory it points data to, so the bytes are copied out at once.
    const intptr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

intptr HostedEffect::setChunk(const void* data, std::size_t size, bool preset) {
    return dispatch(effSetChunk, preset ? 1 : 0, intptr(size), const_cast<void*>(data));
}

// ---- Buses ------------------------------------------------------------

std::optional<VstPinProperties> HostedEffect::pinProperties(int32 opcode, int32 index) {
    VstPinProperties properties{};
    if (dispatch(opcode, index, 0, &properties) == 0) return std::nullopt;
    // The effect fills the labels and may leave them without a NUL; ending them here keeps later
    // string reads inside the arrays.
    properties.label[sizeof(properties.label) - 1] = '\0';
    properties.shortLabel[sizeof(properties.shortLabel) - 1] = '\0';
    return properties;
}

std::optional<VstPinProperties> HostedEffect::inputProperties(int32 index) {
    return pinProperties(effGetInputProperties, index);
}

std::optional<VstPinProperties> HostedEffect::outputProperties(int32 index) {
    return pinProperties(effGetOutputProperties, index);
}

bool HostedEffect::setSpeakerArrangement(VstSpeakerArrangement* input,
                                         VstSpeakerArrangement* output) {
    // The opcode needs two pointers but the dispatcher has one pointer parameter, so the input
    // arrangement travels as an integer in the value.
    return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr>(input), output) != 0;
}

bool HostedEffect::getSpeakerArrangement(VstSpeakerArrangement** input,
                                         VstSpeakerArrangement** output) {
    // Here both are addresses of pointers, which the effect sets to arrangements of its own.
    return dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<intptr>(input), output) != 0;
}

intptr HostedEffect::vendorSpecific(int32 index, intptr value, void* ptr, float opt) {
    return dispatch(effVendorSpecific, index, value, ptr, opt);
}

// ---- Audio ------------------------------------------------------------

intptr HostedEffect::sendMidi(const std::vector<HostMidiEvent>& events) {
    const std::size_t n = events.size();
    // The events and the block are members because the effect may keep the pointers until the
    // following processReplacing. The list is sized in one go, as growth after the pointers are
    // taken would leave them dangling. The next sendMidi replaces both.
    m_midi.assign(n, VstMidiEvent{});
    for (std::size_t i = 0; i < n; ++i) {
        VstMidiEvent& e = m_midi[i];
        e.type = kVstMidiType;
        e.byteSize = int32(sizeof(VstMidiEvent));
        e.deltaFrames = events[i].deltaFrames;
        e.midiData[0] = char(events[i].status);
        e.midiData[1] = char(events[i].data1);
        e.midiData[2] = char(events[i].data2);
    }
    // numEvents and reserved take the first two words, the pointers follow;
    // never fewer than the two pointers the record declares.
    m_eventBlock.assign(2 + std::max<std::size_t>(n, 2), 0);
    // One event gives 2 + 2 = 4 words with the second pointer left null; five events give 7 words.
    auto* block = reinterpret_cast<VstEvents*>(m_eventBlock.data());
    block->numEvents = int32(n);
    VstEvent** list = block->events;
    for (std::size_t i = 0; i < n; ++i) list[i] = reinterpret_cast<VstEvent*>(&m_midi[i]);
    return dispatch(effProcessEvents, 0, 0, block);
}

void HostedEffect::processReplacing(float** inputs, float** outputs, int32 frames) {
    if (m_effect->processReplacing) m_effect->processReplacing(m_effect, inputs, outputs, frames);
    if (frames <= 0) return;
    // Time moves after the effect has run, so during the call it sees the position of the block's
    // first frame. samplePos moves even with the transport stopped, and also when the effect has
    // no processReplacing.
    m_timeInfo.samplePos += frames;
    if ((m_timeInfo.flags & kVstTransportPlaying) && m_sampleRate > 0) {
        // Seconds times quarters per second: 24000 frames at 48000 Hz and tempo 120 give 0.5 * 120
        // / 60 = 1 quarter.
        m_timeInfo.ppqPos += frames / double(m_sampleRate) * m_timeInfo.tempo / 60.0;
        if (m_timeInfo.timeSigDenominator > 0) {
            // In 6/8 a bar has 6 * 4 / 8 = 3 quarters, so at position 7.5 the bar began at
            // floor(2.5) * 3 = 6. Bars are counted from position 0 as if the time signature had
            // held since then.
            const double quartersPerBar =
                m_timeInfo.timeSigNumerator * 4.0 / m_timeInfo.timeSigDenominator;
            if (quartersPerBar > 0)
                m_timeInfo.barStartPos =
                    std::floor(m_timeInfo.ppqPos / quartersPerBar) * quartersPerBar;
        }
    }
}

void HostedEffect::processBlock(const std::vector<HostMidiEvent>& events, float** inputs,
                                float** outputs, int32 frames) {
    // Events go first, since their deltaFrames count from the start of the block that follows.
    if (!events.empty()) sendMidi(events);
    processReplacing(inputs, outputs, frames);
}

std::optional<ERect> HostedEffect::editorRect() {
    ERect* rect = nullptr;
    if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return std::nullopt;
    // The rectangle belongs to the effect, so a copy is answered.
    return *rect;
}

bool HostedEffect::openEditor(std::uint64_t window) {
    // The window is a number, not an address; it only travels in the pointer parameter.
    return dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window))) !=
           0;
}

void HostedEffect::idleEditor() {
    dispatch(effEditIdle);
}

void HostedEffect::closeEditor() {
    dispatch(effEditClose);
}

}  // namespace ZT_VST2
