// A small product for the VST 2.4 front end's tests, and an in-tree host
// that plays it in this process.
//
// The engine is the framework's audio manager with three modules of its
// own: "Synth" (published integer, float, percent, enumerated and
// constant parameters, one internal parameter and one with a long name),
// "MIDI" (the 16-byte key bitmap "KeyP" the NKS extension reads) and
// "Probe" (a stereo tone of 0.25 and the engine frame of every note it is
// handed). It records what the front end asks of the engine: MIDI events,
// controllers, program changes, resets, preference saves and state loads
// (which the engine then reads as usual), and it answers a preset name and
// controller pages that a test chooses.
//
// The host is HostedEffect over an in-process module whose entry point
// creates the effect with this engine (ZT_VST_base::createPlugin), so the
// tests drive the effect through the binary interface and still reach the
// engine and the effect objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "ZT_VST/common/ZT_VST_Engine.h"
#include "ZT_VST/common/ZT_VST_edit.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"

namespace ZT_Test {

class VstTestProduct : public ZT_AudioMan, public ZT_VST_ControllerLayoutSource {
public:
    struct Event {
        int32_t type, id, timestamp;
        float field1, field2;
        bool operator==(const Event&) const = default;
    };
    struct Controller {
        int32_t channel, controller, value, timestamp;
        bool operator==(const Controller&) const = default;
    };
    struct StateLoad {
        std::string text;
        int32_t mode;
    };

    explicit VstTestProduct(int32_t pluginCode);
    ~VstTestProduct() override;

    // The engine the tests' effects make (their ZT_EngineFactory).
    static std::unique_ptr<ZT_AudioMan> make(int32_t pluginCode);
    // The engine made last (the one of the effect created last).
    static VstTestProduct* last();

    void createModules() override;
    void addMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1,
                      float field2) override;
    void handleMidiController(int32_t channel, int32_t controller, int32_t value,
                              int32_t timestamp) override;
    bool setMidiProgram(int32_t program, char* name) override;
    void reset() override;
    void savePreferences() override { ++preferenceSaves; }

    void setStateInfo(const char* bytes, int32_t length, int32_t mode) override;
    void getPresetName(char* out, int32_t size) override;
    void getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                             std::vector<ZT_ControllerLayoutPage>& pages) override;

    // Internal index of a "Synth" parameter by short name (-1 when none).
    int32_t synthParameter(const char* shortName);
    // The key bitmap of "MIDI" "KeyP".
    uint8_t* keys();
    // Engine frames (units rendered x 16 + offset) of the notes the probe
    // was handed, and their keys.
    const std::vector<std::pair<int64_t, float>>& probeHits() const;
    bool playStateChanged() const { return m_playStateChanged.load(); }

    std::vector<Event> events;
    std::vector<Controller> controllers;
    std::vector<StateLoad> stateLoads;
    std::vector<int32_t> programs;
    int32_t resets = 0;
    int32_t preferenceSaves = 0;
    // What the engine answers: the MIDI program's name (empty: no program),
    // the preset name (empty: the engine's own), the controller pages.
    std::string midiProgramName;
    std::string presetName;
    std::vector<ZT_ControllerLayoutPage> layout;

private:
    class Probe;
    Probe* m_probe = nullptr;
};

// Opens a hosted effect at 48 kHz with blocks of 256 frames.
void openAt48k(ZT_VST2::HostedEffect& host);

// An effect with the test product in the in-tree host, opened at 48 kHz.
// Null (and a test failure) when it cannot be made.
std::unique_ptr<ZT_VST2::HostedEffect> hostTestProduct(ZT_VST2::HostSettings settings = {});

// The effect object behind a hosted in-process effect.
ZT_VST_Edit* effectOf(ZT_VST2::HostedEffect& host);

// Tests over one hosted test product.
class VstTestProductTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    // A fresh effect in place of the current one.
    void start(ZT_VST2::HostSettings settings = {});

    std::unique_ptr<ZT_VST2::HostedEffect> host;
    VstTestProduct* engine = nullptr;
    ZT_VST_Edit* effect = nullptr;
};

}  // namespace ZT_Test
