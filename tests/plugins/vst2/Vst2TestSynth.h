// A small sine instrument on the VST 2.4 layer, built as a module only to
// prove the layer and the module machinery in a real host and in our own:
// two parameters, one program with a name, text chunks, MIDI notes at
// frame offsets, two outputs, speaker arrangements and pin properties.
//
// The tests reach a few host requests through effVendorSpecific with the
// codes in Vst2TestSynthCodes.h.
//
// Thread contract: the host's (see AudioEffectX); the note list is
// written by processEvents and read by processReplacing, both on the
// audio thread.
#pragma once

#include "Platform/VST2/ZT_Vst2AudioEffectX.h"
#include "Platform/VST2/ZT_Vst2SpeakerArrangement.h"

namespace ZT_Test {

class Vst2TestSynth : public ZT_VST2::AudioEffectX {
public:
    static ZT_VST2::AudioEffectX* create(ZT_VST2::audioMasterCallback host);

    explicit Vst2TestSynth(ZT_VST2::audioMasterCallback host);

    void resume() override;
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, ZT_VST2::int32 frames) override;
    ZT_VST2::int32 processEvents(const ZT_VST2::VstEvents* events) override;

    void setParameter(ZT_VST2::int32 index, float value) override;
    float getParameter(ZT_VST2::int32 index) override;
    void getParameterLabel(ZT_VST2::int32 index, char* text) override;
    void getParameterDisplay(ZT_VST2::int32 index, char* text) override;
    void getParameterName(ZT_VST2::int32 index, char* text) override;

    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(ZT_VST2::int32 category, ZT_VST2::int32 index, char* text) override;
    ZT_VST2::int32 getChunk(void** data, bool isPreset) override;
    ZT_VST2::int32 setChunk(void* data, ZT_VST2::int32 byteSize, bool isPreset) override;

    bool getOutputProperties(ZT_VST2::int32 index, ZT_VST2::VstPinProperties* properties) override;
    bool setSpeakerArrangement(ZT_VST2::VstSpeakerArrangement* input,
                               ZT_VST2::VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(ZT_VST2::VstSpeakerArrangement** input,
                               ZT_VST2::VstSpeakerArrangement** output) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    ZT_VST2::int32 getVendorVersion() override;
    ZT_VST2::int32 canDo(const char* text) override;
    ZT_VST2::VstPlugCategory getPlugCategory() override;
    ZT_VST2::intptr vendorSpecific(ZT_VST2::int32 index, ZT_VST2::intptr value, void* ptr,
                                   float opt) override;

    static constexpr ZT_VST2::int32 kNumParams = 2;  // 0 gain, 1 tune
    static constexpr int kMaxNotes = 64;             // per block; more are dropped

private:
    struct Note {
        ZT_VST2::int32 frame;
        int key;  // -1: note off
    };

    float m_gain = 0.5f;
    float m_tune = 0.5f;  // -12 .. +12 semitones
    char m_programName[ZT_VST2::kVstMaxProgNameLen] = "Init";
    char m_hostName[ZT_VST2::kVstMaxProductStrLen] = {};
    char m_chunk[256] = {};
    ZT_VST2::SpeakerArrangement m_input;
    ZT_VST2::SpeakerArrangement m_output;
    Note m_notes[kMaxNotes] = {};
    int m_numNotes = 0;
    int m_key = -1;
    double m_phase = 0.0;
    double m_lastTempo = 0.0;
    double m_lastPpq = -1.0;
};

}  // namespace ZT_Test
