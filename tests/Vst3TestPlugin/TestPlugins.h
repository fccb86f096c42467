// A small VST3 module for testing the interface layer and the in-tree host
// against each other and against real hosts' scanners. It offers:
// - "ZT Test Sine": an instrument whose component and controller are
//   separate classes (connected by the host, state handed across), one
//   monophonic sine voice played by note events at their sample offsets;
// - "ZT Test Gain": an effect whose component and controller are one object,
//   as the product's front end is.
// Not installed: it lives in the build's test folder only.
#pragma once

#include "Platform/VST3/ZT_Vst3AudioEffect.h"
#include "Platform/VST3/ZT_Vst3EditController.h"

namespace ZtTestPlugins {

inline constexpr ZT_Vst3::Uid kSineProcessorUid =
    ZT_Vst3::Uid::make(0x5A54536E, 0x53696E65, 0x50726F63, 0x00000001);
inline constexpr ZT_Vst3::Uid kSineControllerUid =
    ZT_Vst3::Uid::make(0x5A54536E, 0x53696E65, 0x43747269, 0x00000001);
inline constexpr ZT_Vst3::Uid kGainUid =
    ZT_Vst3::Uid::make(0x5A54536E, 0x4761696E, 0x45666678, 0x00000001);

// Parameter ids of the sine instrument.
enum SineParam : ZT_Vst3::ParamID {
    kSineGain = 0,        // output gain, plain 0..1
    kSineBypass = 1,      // silences the output
    kSineLevel = 2,       // read-only: peak of the last block, reported by the processor
    kSineSampleRate = 3,  // read-only: sample rate / 192000, sent by the processor on activation
};
// Parameter ids of the gain effect.
enum GainParam : ZT_Vst3::ParamID { kGainGain = 0, kGainBypass = 1 };

ZT_Vst3::Object* createSineProcessor(void*);
ZT_Vst3::Object* createSineController(void*);
ZT_Vst3::Object* createGainEffect(void*);

}  // namespace ZtTestPlugins
