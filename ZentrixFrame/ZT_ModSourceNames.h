// Old and new names of modulation sources. Patches and products written
// before a source was renamed still name it the old way; wherever a source
// is looked up by name, the name is tried as written and then with each
// pair swapped (a name equal to either member becomes the other member,
// pair after pair in the order below).
//
// Thread contract: any thread (they allocate: not the audio thread).
#pragma once

#include <string>
#include <string_view>

namespace ZT_ModSourceNames {

// "ArpModulator"/"ArpMod", "Pressure"/"ATouch", "KeyFollow"/"KeyFol",
// "Voice"/"StackVoice", "ADSR1" to "ADSR4"/"Env1" to "Env4".
void swapEngineAliases(std::string& name);
// The same, then "BreathCtrl"/"Control A", "Expression"/"Control B",
// "Breath"/"CtrlA", "Xpress"/"CtrlB": the names older patch texts use.
void swapPatchAliases(std::string& name);
// "ADSR1" to "ADSR4"/"Env1" to "Env4" only.
void swapEnvelopeAliases(std::string& name);

std::string withoutBlanks(std::string_view name);

}  // namespace ZT_ModSourceNames
