// The test product of the front ends' tests (VST 2.4, VST3, Audio Unit): the
// framework's audio manager, engaged for real, with the modules a suite
// gives it (createModules), on a run loop of its own that nothing runs (the
// tests decide when housekeeping happens), recording what a front end asks
// of the engine. A front end gets it through its ZT_EngineFactory argument,
// as it gets the product's engine.
//
// What it records (on the calling thread; `recording` off keeps the audio
// thread free of allocation): MIDI events (queued on to the engine unless
// `queueEvents` is off), controllers, MIDI program changes (answered with
// `midiProgramName`, none when empty), resets, preference saves and state
// loads (applied by the engine afterwards). Its preset name is `presetName`,
// or the engine's own when that is empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace ZT_Test {

class TestProduct : public ZT_AudioMan {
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

    explicit TestProduct(int32_t pluginID);
    ~TestProduct() override;

    // The bus layout in place of the plug-in definition's.
    void setBusLayout(uint32_t inputBusses, uint32_t outputBusses, uint32_t channelsPerBus);
    // A parameter record for a test module's table.
    static ZT_parameter parameterRecord(const char* shortName, const char* longName, int32_t type,
                                        const char* unit, float minimum, float maximum,
                                        float defaultValue, uint32_t flags);

    void addMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1,
                      float field2) override;
    void handleMidiController(int32_t channel, int32_t controller, int32_t value,
                              int32_t timestamp) override;
    bool setMidiProgram(int32_t program, char* name) override;
    void reset() override;
    void savePreferences() override { ++preferenceSaves; }
    void setStateInfo(const char* bytes, int32_t length, int32_t mode) override;
    void getPresetName(char* out, int32_t size) override;

    std::vector<Event> events;
    std::vector<Controller> controllers;
    std::vector<int32_t> programs;
    std::vector<StateLoad> stateLoads;
    int32_t resets = 0;
    int32_t preferenceSaves = 0;
    std::string midiProgramName;
    std::string presetName;
    bool recording = true;    // false: calls are not recorded (nothing allocates)
    bool queueEvents = true;  // false: MIDI events are only recorded
    // The engine's timer runs on this loop, never on the process's main loop.
    ZT_Platform::RunLoop engineLoop{ZT_Platform::RunLoop::ClockMode::Manual};
};

}  // namespace ZT_Test
