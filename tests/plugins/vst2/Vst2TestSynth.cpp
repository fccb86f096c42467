/*
 * A one-voice sine synth with two outputs that gives a VST2 host something predictable to drive.
 * Incoming notes are queued by frame, and the next processReplacing call applies them at their
 * frames and empties the queue. Its lasting state is two parameters from 0 to 1 and a program
 * name, saved and loaded as a short text chunk. Through the vendor-specific call a test reads back
 * what the synth got from the host, or makes it call the host.
 */
#include "tests/plugins/vst2/Vst2TestSynth.h"

#include "Platform/VST2/ZT_Vst2Events.h"
#include "Platform/VST2/ZT_Vst2Text.h"
#include "tests/plugins/vst2/Vst2TestSynthCodes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ZT_Test {

using namespace ZT_VST2;

namespace {

// getChunk writes this header and parseChunk requires it. Its sizeof includes the closing zero,
// hence the - 1 wherever the length is used.
constexpr char kChunkHeader[] = "ZtSynth\n";

// Maps 0..1 to -12..+12 in whole semitones: 0.5 gives 12 - 12 = 0, and 0.75 gives 18 - 12 = +6.
int tuneSemitones(float tune) {
    return int(std::lround(tune * 24.0f)) - 12;
}

// "key=value" lines after the header; false for anything else.
bool parseChunk(const char* text, float* gain, float* tune, char* name, std::size_t nameSize) {
    if (std::strncmp(text, kChunkHeader, sizeof(kChunkHeader) - 1) != 0) return false;
    bool haveGain = false, haveTune = false;
    // The text must end in a zero byte, and each line in a newline, so a chunk cut off in mid-line
    // is refused. Results are written as lines are read and may be half filled on failure, so
    // callers should pass temporaries.
    for (const char* line = text + sizeof(kChunkHeader) - 1; *line;) {
        const char* end = std::strchr(line, '\n');
        if (end == nullptr) return false;
        const std::string entry(line, end);
        line = end + 1;
        char* stop = nullptr;
        if (entry.rfind("gain=", 0) == 0) {
            *gain = std::strtof(entry.c_str() + 5, &stop);
            // Requiring the parse to stop at the closing zero refuses trailing text such as
            // "0.5x". NaN fails the range test because its comparisons are false.
            haveGain = *stop == '\0' && *gain >= 0.0f && *gain <= 1.0f;
            if (!haveGain) return false;
        } else if (entry.rfind("tune=", 0) == 0) {
            *tune = std::strtof(entry.c_str() + 5, &stop);
            haveTune = *stop == '\0' && *tune >= 0.0f && *tune <= 1.0f;
            if (!haveTune) return false;
        } else if (entry.rfind("name=", 0) == 0) {
            copyString(name, nameSize, entry.c_str() + 5);
        } else {
            return false;
        }
    }
    // The name is optional: a preset chunk has none, and the caller's name buffer then stays as it
    // was.
    return haveGain && haveTune;
}

}  // namespace

AudioEffectX* Vst2TestSynth::create(audioMasterCallback host) {
    return new Vst2TestSynth(host);
}

Vst2TestSynth::Vst2TestSynth(audioMasterCallback host) : AudioEffectX(host, 1, kNumParams) {
    setUniqueID(fourCC('Z', 't', 'S', 'n'));
    setVersion(1000);
    setNumInputs(0);
    setNumOutputs(2);
    isSynth();
    canProcessReplacing();
    programsAreChunks();
    // These match the pin counts set above, no inputs and two outputs, and are what
    // getSpeakerArrangement hands out.
    m_input.allocate(0, kSpeakerArrEmpty);
    m_output.allocate(2, kSpeakerArrStereo);
    // Asked once and kept, so the kHostName code later reports what the host answered during
    // construction.
    getHostProductString(m_hostName, sizeof(m_hostName));
}

void Vst2TestSynth::resume() {
    wantEvents();
}

void Vst2TestSynth::setSampleRate(float rate) {
    AudioEffectX::setSampleRate(rate);
    // The phase is an angle and does not depend on the rate; the step is worked out per sample
    // from getSampleRate. Zeroing it makes the sound after a rate change start from a known point.
    m_phase = 0.0;
}

ZT_VST2::int32 Vst2TestSynth::processEvents(const VstEvents* events) {
    for (const VstEvent& event : EventRange(events)) {
        const VstMidiEvent* midi = asMidiEvent(event);
        // Once the queue is full, further notes are dropped until the next block empties it.
        if (midi == nullptr || m_numNotes == kMaxNotes) continue;
        // The mask removes the channel, so 0x93 is handled as 0x90 and all channels share the one
        // voice.
        const int status = midi->midiData[0] & 0xF0;
        const int key = midi->midiData[1] & 0x7F;
        const int velocity = midi->midiData[2] & 0x7F;
        // Negative offsets count as frame 0. The -2 is a placeholder that never reaches the queue:
        // each branch below sets the key or skips the event.
        Note note{midi->deltaFrames < 0 ? 0 : midi->deltaFrames, -2};
        // By MIDI convention a note-on with velocity 0 is a note-off. Both kinds are stored as key
        // -1, without the released key, so a release silences whichever note is sounding.
        if (status == 0x90 && velocity > 0)
            note.key = key;
        else if (status == 0x80 || status == 0x90)
            note.key = -1;
        else
            continue;
        // Keep the list ordered by frame; equal frames in arrival order.
        int i = m_numNotes++;
        // An insertion step: with frames 0 and 64 queued, an event at 32 moves 64 up one place and
        // lands between them.
        for (; i > 0 && m_notes[i - 1].frame > note.frame; --i) m_notes[i] = m_notes[i - 1];
        m_notes[i] = note;
    }
    return 1;
}

void Vst2TestSynth::processReplacing(float** inputs, float** outputs, ZT_VST2::int32 frames) {
    if (const VstTimeInfo* time = getTimeInfo(kVstTempoValid | kVstPpqPosValid)) {
        // The host may supply one field and not the other, so each is checked by its own flag.
        // Tempo 0 and position -1 stand for "not given".
        m_lastTempo = (time->flags & kVstTempoValid) ? time->tempo : 0.0;
        m_lastPpq = (time->flags & kVstPpqPosValid) ? time->ppqPos : -1.0;
    } else {
        m_lastTempo = 0.0;
        m_lastPpq = -1.0;
    }
    const double twoPi = 6.283185307179586;
    int next = 0;
    for (ZT_VST2::int32 f = 0; f < frames; ++f) {
        // Applies all events due by this frame before its sample is computed. If several share a
        // frame, the last one decides the key.
        for (; next < m_numNotes && m_notes[next].frame <= f; ++next) {
            m_key = m_notes[next].key;
            m_phase = 0.0;
        }
        float sample = 0.0f;
        if (m_key >= 0) {
            // Key 69 at centre tune gives 440 Hz. Key 57 with tune at 1.0 gives the same, as 57 -
            // 69 + 12 = 0.
            const double frequency = 440.0 * std::exp2((m_key - 69 + tuneSemitones(m_tune)) / 12.0);
            sample = m_gain * float(std::sin(m_phase));
            // Wrapping at a full turn keeps the phase small, so a long note does not lose
            // precision.
            m_phase = std::fmod(m_phase + twoPi * frequency / getSampleRate(), twoPi);
        }
        outputs[0][f] = sample;
        outputs[1][f] = sample;
    }
    // Events at or past the block's end take effect at its end.
    for (; next < m_numNotes; ++next) m_key = m_notes[next].key;
    // Frame offsets count from the start of their own block, so leftover entries would fire again
    // in the next one.
    m_numNotes = 0;
}

void Vst2TestSynth::setParameter(ZT_VST2::int32 index, float value) {
    if (index == 0) m_gain = value;
    if (index == 1) m_tune = value;
}

float Vst2TestSynth::getParameter(ZT_VST2::int32 index) {
    return index == 0 ? m_gain : index == 1 ? m_tune : 0.0f;
}

void Vst2TestSynth::getParameterLabel(ZT_VST2::int32 index, char* text) {
    copyString(text, kTextCapacity, index == 0 ? "%" : index == 1 ? "semitones" : "");
}

void Vst2TestSynth::getParameterDisplay(ZT_VST2::int32 index, char* text) {
    // A gain of 0.5 reads "50", with the percent sign coming from the label. The tune always
    // carries a sign, so its centre reads "+0".
    if (index == 0) std::snprintf(text, kTextCapacity, "%.0f", m_gain * 100.0f);
    if (index == 1) std::snprintf(text, kTextCapacity, "%+d", tuneSemitones(m_tune));
}

void Vst2TestSynth::getParameterName(ZT_VST2::int32 index, char* text) {
    // Past the published two: a name longer than any host buffer takes,
    // with a two-byte character across the layer's cut at 31 bytes.
    copyString(text, kTextCapacity,
               index == 0   ? "Gain"
               : index == 1 ? "Tune"
                            : "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xC3\xA9 and much more text after it");
}

void Vst2TestSynth::setProgramName(const char* name) {
    copyString(m_programName, sizeof(m_programName), name);
    updateDisplay();
}

void Vst2TestSynth::getProgramName(char* name) {
    copyString(name, kTextCapacity, m_programName);
}

bool Vst2TestSynth::getProgramNameIndexed(ZT_VST2::int32, ZT_VST2::int32 index, char* text) {
    if (index != 0) return false;
    copyString(text, kTextCapacity, m_programName);
    return true;
}

ZT_VST2::int32 Vst2TestSynth::getChunk(void** data, bool isPreset) {
    // The returned size leaves out the closing zero: gain 0.5 and tune 0.75 give 8 + 14 + 14 = 36
    // bytes for a preset. The host gets a pointer to the synth's own buffer, which the next
    // getChunk overwrites.
    int n = std::snprintf(m_chunk, sizeof(m_chunk), "%sgain=%.6f\ntune=%.6f\n", kChunkHeader,
                          double(m_gain), double(m_tune));
    if (!isPreset)
        n += std::snprintf(m_chunk + n, sizeof(m_chunk) - std::size_t(n), "name=%s\n",
                           m_programName);
    *data = m_chunk;
    return n;
}

ZT_VST2::int32 Vst2TestSynth::setChunk(void* data, ZT_VST2::int32 byteSize, bool) {
    // The size must cover the header yet stay below the buffer size, so that the zeroed copy below
    // keeps a closing zero; the host's data need not have one.
    if (data == nullptr || byteSize < ZT_VST2::int32(sizeof(kChunkHeader) - 1) ||
        byteSize >= ZT_VST2::int32(sizeof(m_chunk)))
        return 0;
    char text[sizeof(m_chunk)] = {};
    std::memcpy(text, data, std::size_t(byteSize));
    float gain = 0, tune = 0;
    char name[sizeof(m_programName)];
    // Starts from the current name so that a chunk without a name line leaves it unchanged.
    copyString(name, sizeof(name), m_programName);
    if (!parseChunk(text, &gain, &tune, name, sizeof(name))) return 0;
    // Nothing is stored until the whole chunk has parsed, so a refused chunk leaves sound and name
    // as they were.
    m_gain = gain;
    m_tune = tune;
    copyString(m_programName, sizeof(m_programName), name);
    return 1;
}

bool Vst2TestSynth::getOutputProperties(ZT_VST2::int32 index, VstPinProperties* properties) {
    if (index < 0 || index >= 2) return false;
    std::snprintf(properties->label, sizeof(properties->label), "ZtSynth Out %d", int(index + 1));
    std::snprintf(properties->shortLabel, sizeof(properties->shortLabel), "Out%d", int(index + 1));
    // Only the first pin of the pair carries the stereo flag. The labels count from 1, so index 0
    // is "Out1".
    properties->flags = kVstPinIsActive | (index == 0 ? kVstPinIsStereo : 0);
    properties->arrangementType = kSpeakerArrStereo;
    return true;
}

bool Vst2TestSynth::setSpeakerArrangement(VstSpeakerArrangement* input,
                                          VstSpeakerArrangement* output) {
    if (output == nullptr || output->numChannels != 2) return false;
    // A missing input arrangement is as good as an empty one, since the synth has no inputs.
    if (input != nullptr && input->numChannels != 0) return false;
    return m_output.match(output);
}

bool Vst2TestSynth::getSpeakerArrangement(VstSpeakerArrangement** input,
                                          VstSpeakerArrangement** output) {
    *input = m_input.get();
    *output = m_output.get();
    return true;
}

bool Vst2TestSynth::getEffectName(char* name) {
    return copyString(name, kTextCapacity, "ZT Test Synth") > 0;
}

bool Vst2TestSynth::getVendorString(char* text) {
    return copyString(text, kTextCapacity, "Zentrix Tests") > 0;
}

bool Vst2TestSynth::getProductString(char* text) {
    return copyString(text, kTextCapacity, "ZT VST2 Test Synth") > 0;
}

ZT_VST2::int32 Vst2TestSynth::getVendorVersion() {
    return 1000;
}

ZT_VST2::int32 Vst2TestSynth::canDo(const char* text) {
    // Follows the VST2 convention: 1 means yes, -1 means no and 0 means don't know.
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
        if (std::strcmp(text, yes) == 0) return 1;
    if (std::strcmp(text, "sendVstEvents") == 0) return -1;
    return 0;
}

VstPlugCategory Vst2TestSynth::getPlugCategory() {
    return kPlugCategSynth;
}

intptr Vst2TestSynth::vendorSpecific(ZT_VST2::int32 index, intptr value, void* ptr, float opt) {
    namespace Codes = Vst2TestSynthCodes;
    switch (index) {
        case Codes::kLastTransport:
            if (ptr == nullptr) return 0;
            // The caller's buffer must hold two doubles, tempo first. They describe the most
            // recent block.
            static_cast<double*>(ptr)[0] = m_lastTempo;
            static_cast<double*>(ptr)[1] = m_lastPpq;
            return 1;
        case Codes::kAutomate:
            // The begin and end calls bracket the change so that the host can treat it as one
            // edit. The new value travels in opt.
            beginEdit(ZT_VST2::int32(value));
            setParameterAutomated(ZT_VST2::int32(value), opt);
            endEdit(ZT_VST2::int32(value));
            return 1;
        case Codes::kHostName:
            if (ptr == nullptr) return 0;
            copyString(static_cast<char*>(ptr), kVstMaxProductStrLen, m_hostName);
            return 1;
        case Codes::kLatency:
            setInitialDelay(ZT_VST2::int32(value));
            return ioChanged() ? 1 : 0;
        case Codes::kCanHostDo:
            return canHostDo(static_cast<const char*>(ptr));
        case Codes::kHostVendor:
            return hostVendorSpecific(ZT_VST2::int32(value), 0, ptr, opt);
        case Codes::kProcessLevel:
            return getCurrentProcessLevel();
        case Codes::kSizeWindow:
            // The width comes in value and the height in opt. The display update is requested only
            // if the host accepted the resize.
            return sizeWindow(ZT_VST2::int32(value), ZT_VST2::int32(opt)) && updateDisplay() ? 1
                                                                                             : 0;
        case Codes::kThrow:
            // Nothing in this class catches this, so the exception reaches whichever layer made
            // the call.
            throw std::runtime_error("vendor-specific test throw");
        default:
            return 0;
    }
}

}  // namespace ZT_Test
