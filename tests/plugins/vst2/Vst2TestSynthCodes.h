// effVendorSpecific codes of the test synth, shared by the module and the
// tests that drive it: each makes the effect call one host request.
#pragma once

#include "Platform/VST2/ZT_Vst2Abi.h"

namespace ZT_Test::Vst2TestSynthCodes {

using ZT_VST2::fourCC;
// ptr: double[2] out: tempo and position the last processReplacing read
// from the host (0 and -1 without time info).
constexpr ZT_VST2::int32 kLastTransport = fourCC('Z', 't', 'T', 'I');
// A gesture: beginEdit(value), setParameterAutomated(value, opt), endEdit(value).
constexpr ZT_VST2::int32 kAutomate = fourCC('Z', 't', 'A', 'u');
// ptr: char[64] out: the host name the effect asked for when it was created.
constexpr ZT_VST2::int32 kHostName = fourCC('Z', 't', 'H', 'o');
// setInitialDelay(value), then ioChanged(); answers the host's answer.
constexpr ZT_VST2::int32 kLatency = fourCC('Z', 't', 'I', 'O');
// canHostDo(ptr); answers the host's answer.
constexpr ZT_VST2::int32 kCanHostDo = fourCC('Z', 't', 'C', 'H');
// hostVendorSpecific(value, 0, ptr, opt); answers the host's answer.
constexpr ZT_VST2::int32 kHostVendor = fourCC('Z', 't', 'V', 'S');
// getCurrentProcessLevel().
constexpr ZT_VST2::int32 kProcessLevel = fourCC('Z', 't', 'P', 'L');
// sizeWindow(value, opt) and updateDisplay().
constexpr ZT_VST2::int32 kSizeWindow = fourCC('Z', 't', 'S', 'W');
// Throws from inside the dispatcher.
constexpr ZT_VST2::int32 kThrow = fourCC('Z', 't', 'T', 'h');

}  // namespace ZT_Test::Vst2TestSynthCodes
