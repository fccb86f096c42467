// Module and parameter names to preset list and folder names: two numbered
// instances of one module ("LFO 1", "LFO 2") share one list and one folder,
// and so do the two envelopes.
//
// Thread contract: pure functions; any thread but the audio thread (they
// allocate).
#pragma once

#include <string>
#include <string_view>

// Cuts the name at its first "/", removes trailing ASCII digits and white
// space (a byte of 128 or above stops the removal; a name that would lose
// every character stays whole), and turns "Amp Envelope" and "Mod Envelope"
// into "Envelope".
std::string normaliseModuleName(std::string_view name);

// The same for short names, with "AmpEnv" and "ModEnv" becoming "Env".
std::string normaliseModuleShortName(std::string_view name);
