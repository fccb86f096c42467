// A PatchEngine set up as a product: maker "Vorn", a product name of the
// test's own (the audio preferences are shared per product name for the
// whole process, so each test takes its own), bound to a plug-in id,
// engaged in the current HOME (a test's ScopedHome or LogCapture), with a
// host callback that records every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "tests/ZentrixFrame/support/PatchEngine.h"
#include "tests/support/TextChecks.h"

namespace ZT_Test {

struct ProductSetup {
    const char* sub = "TestProduct";
    int32_t pluginID = 0x54737431;  // 'Tst1'
    bool isSynth = true;
    bool hasModSources = false;
    // Runs before engage, after the set-up above.
    std::function<void(TestEngine&)> before;
};

// The set-up of product `sub` with the defaults above.
inline ProductSetup named(const char* sub) {
    ProductSetup s;
    s.sub = sub;
    return s;
}

struct ProductEngine {
    explicit ProductEngine(const ProductSetup& setup);
    ~ProductEngine();

    ZT_AudioMan& audioMan() { return patch.engine.audioMan; }
    ZT_PreferencesAudio* preferences() { return audioMan().getAudioPreferences(); }
    MidiAssignMap& map() { return *preferences()->getAssignMap(true); }
    // One controller message through the engine (audio-thread path).
    void controller(int32_t channel, int32_t number, int32_t value) {
        audioMan().handleMidiController(channel, number, value, 0);
    }
    // One tick of the engine's 50 ms timer.
    void tick();
    // Seconds of engine time pass (the unit counter moves on).
    void advance(double seconds);
    // The messages waiting for the editor, oldest first, as the ring holds
    // them ("\\@addressees\\#subject\\+body"); taking them empties the ring.
    std::vector<std::string> takeEditorMessages();
    // Host callbacks seen, as (code, value).
    std::vector<std::pair<int32_t, int32_t>> callbacks;

    PatchEngine patch;
};

}  // namespace ZT_Test
