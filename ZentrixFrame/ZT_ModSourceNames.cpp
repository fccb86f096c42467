/*
 * Rewrites a modulation-source name in place to its other spelling by exact, case-sensitive
 * comparison with constant pair tables; the swap functions differ only in which tables they run,
 * and since no text occurs in two pairs, a second call of the same function restores the name.
 */
#include "ZentrixFrame/ZT_ModSourceNames.h"

#include <iterator>

namespace ZT_ModSourceNames {

namespace {

struct Pair {
    const char* a;
    const char* b;
};

constexpr Pair kEnvelopes[] = {
    {"ADSR1", "Env1"}, {"ADSR2", "Env2"}, {"ADSR3", "Env3"}, {"ADSR4", "Env4"}};
constexpr Pair kEngine[] = {{"ArpModulator", "ArpMod"},
                            {"Pressure", "ATouch"},
                            {"KeyFollow", "KeyFol"},
                            {"Voice", "StackVoice"}};
constexpr Pair kControllers[] = {{"BreathCtrl", "Control A"},
                                 {"Expression", "Control B"},
                                 {"Breath", "CtrlA"},
                                 {"Xpress", "CtrlB"}};

template <size_t N>
void swapAll(std::string& name, const Pair (&pairs)[N]) {
    for (const Pair& p : pairs) {
        if (name == p.a) {
            // The else matters: "Breath" becomes "CtrlA" here, and a separate second test would
            // turn it straight back.
            name = p.b;
        } else if (name == p.b) {
            name = p.a;
        }
    }
}

}  // namespace

void swapEngineAliases(std::string& name) {
    swapAll(name, kEngine);
    swapAll(name, kEnvelopes);
}

void swapPatchAliases(std::string& name) {
    swapEngineAliases(name);
    swapAll(name, kControllers);
}

void swapEnvelopeAliases(std::string& name) {
    swapAll(name, kEnvelopes);
}

// Drops blanks only; tabs and underscores stay, so "Env 1" gives "Env1".
std::string withoutBlanks(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace ZT_ModSourceNames
