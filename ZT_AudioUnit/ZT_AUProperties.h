// The private Audio Unit properties between the music effect or music
// device and its editor, which reaches the engine only through them, and
// the records they carry.
//
// All are global-scope properties of element 0 (ids from 200000 and from
// 300000 are ranges over the internal parameter index i):
//
//   100000 engine address          8 bytes, read-only
//   100001 parameter records       224 x all parameters, internal order, read-only
//   100002 module records          68 x modules, module order, read-only
//   100003 value text              40 bytes (ZT_AUValueTextRequest) answered in place
//   100004 process description     1240 bytes, read-only
//   100005 MIDI-learn controller   not answered (the editor listens to it)
//   100006 module state            as long as the state the information request
//                                  produced; writable (the state of the module the
//                                  core parameter "SelMod" selects)
//   100007 process id              signed 64-bit, read-only
//   200000 + i parameter value     a float, or the whole block of a complex
//                                  parameter (its maximum in bytes); writable
//   300000 + i parameter record    224 bytes, read-only
//
// Records are in the host's byte order; texts NUL-terminated UTF-8.
#pragma once

#include <cstdint>

#include "Platform/AudioUnit/AudioUnitTypes.h"

enum : AudioUnitPropertyID {
    kZTProperty_AudioMan = 100000,
    kZTProperty_ParameterInfos = 100001,
    kZTProperty_ModuleInfos = 100002,
    kZTProperty_ValueText = 100003,
    kZTProperty_ProcessDescription = 100004,
    kZTProperty_MidiLearnController = 100005,
    kZTProperty_ModuleState = 100006,
    kZTProperty_ProcessID = 100007,
    kZTProperty_ParameterValue = 200000,   // + internal index
    kZTProperty_ParameterRecord = 300000,  // + internal index
    kZTProperty_RangeEnd = 400000,
};

// Audio Unit parameter ids from this one on address any parameter by its
// internal index (id - 10000); ids below it are published numbers.
constexpr AudioUnitParameterID kZTInternalParameterBase = 10000;

// Property 100003: the caller fills index and value; the answer writes text.
struct ZT_AUValueTextRequest {
    int32_t index;
    float value;
    char text[32];
};
static_assert(sizeof(ZT_AUValueTextRequest) == 40);
