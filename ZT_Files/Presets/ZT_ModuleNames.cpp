/*
 * Reduces a module name to the shared list name in one helper, which the two public functions call
 * with their own pair of envelope names and the common name that replaces them.
 */
#include "ZT_Files/Presets/ZT_ModuleNames.h"

namespace {

bool isTrailingNoise(char c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
}

std::string normalise(std::string_view name, std::string_view amp, std::string_view mod,
                      std::string_view common) {
    const size_t slash = name.find('/');
    if (slash != std::string_view::npos) name = name.substr(0, slash);
    size_t end = name.size();
    while (end > 0 && isTrailingNoise(name[end - 1])) --end;
    // The envelope test comes after the cuts, so "Amp Envelope 2/Decay" shrinks to "Amp Envelope"
    // and then becomes "Envelope".
    if (end > 0) name = name.substr(0, end);
    if (name == amp || name == mod) return std::string(common);
    return std::string(name);
}

}  // namespace

std::string normaliseModuleName(std::string_view name) {
    return normalise(name, "Amp Envelope", "Mod Envelope", "Envelope");
}

std::string normaliseModuleShortName(std::string_view name) {
    return normalise(name, "AmpEnv", "ModEnv", "Env");
}
