// The render host's way into a VST3 module: it loads the bundle through its
// entry points and drives one instance as a host does (instantiated through
// the factory, initialised, the declared bus layout proposed, buses
// activated, processing set up offline, blocks processed with note events
// and parameter changes at their sample offsets, state saved and restored).
// Built on the in-tree host (Platform/VST3/Host).
//
// Events carry frames counted from the start of the render call that plays
// them; the renderer cuts the span into blocks and hands each event to the
// block that contains its frame, at its offset in that block, however many
// a block holds (its event list grows between blocks to take them). Parameter
// values are normalised (0 .. 1), with the plug-in's own ids; MIDI
// controllers reach a plug-in as the parameters its MIDI mapping names
// (midiParameter). A block takes at most HostInstance::kPointsPerQueue
// points of one parameter: more are thinned evenly, the first and the last
// kept. A
// tempo change is the process context's tempo from its block on.
//
// Thread contract: one thread (the render host renders offline).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"

namespace ZT_RenderHost {

struct Vst3Event {
    enum Kind { kNoteOn, kNoteOff, kPolyPressure, kParameter, kTempo };
    Kind kind = kNoteOn;
    int64_t frame = 0;
    int16_t pitch = 60;     // notes and poly pressure
    float velocity = 1.0f;  // the pressure of kPolyPressure
    int16_t channel = 0;
    ZT_Vst3::ParamID id = 0;  // parameters
    double value = 0.0;       // parameters; the tempo of kTempo (beats per minute)
};

struct Vst3Options {
    std::string bundle;     // the ".vst3" folder (or the library inside it)
    std::string className;  // empty: the module's first audio class
    double sampleRate = 48000.0;
    int32_t blockSize = 512;
    std::string hostName = "pulsemire-render";
};

// The render host's default module: the build's own Pulsemire.vst3, found
// from the program's path as <build>/bin/<program> -> <build>/plugins.
std::string defaultVst3Bundle(const std::string& programPath);

// The library the renderer loads for `bundle`: the one a ".vst3" folder
// holds for this machine, or `bundle` itself when it names the library.
std::string vst3LibraryOf(const std::string& bundle);

class Vst3Renderer {
public:
    // Null and a message when the module cannot be loaded, has no such
    // class, or refuses initialisation or set-up.
    static std::unique_ptr<Vst3Renderer> open(const Vst3Options& options, std::string& error);

    // Receives each block as it is rendered: the channels of the first
    // output bus, their count and the block's frames. False (and a reason)
    // stops the render.
    using BlockSink = std::function<bool(const float* const* channels, int32_t count,
                                         int32_t frames, std::string& error)>;
    // Renders `frames` frames with `events` (any order) into `sink`.
    bool render(std::vector<Vst3Event> events, int64_t frames, const BlockSink& sink,
                std::string& error);
    // The same, appended to `channels` (one vector per output channel).
    bool render(std::vector<Vst3Event> events, int64_t frames,
                std::vector<std::vector<float>>& channels, std::string& error);

    // The component's state. A non-empty stateType goes with the stream as
    // its "StateType" attribute (ZT_Vst3::StateType::kProject restores the
    // state the way a host reopening a project does).
    bool saveState(std::vector<uint8_t>& state, std::string& error);
    bool loadState(const std::vector<uint8_t>& state, std::string& error,
                   std::string_view stateType = {});

    // The MIDI events the module's engine lost since it was made, as our
    // own modules report them (kLostMidiEventsMessage); false for a module
    // that does not answer.
    bool lostMidiEvents(int64_t& count);

    int32_t outputChannels() const;
    ZT_Vst3::HostInstance& instance() { return *m_instance; }

    // The parameter the plug-in's MIDI mapping (IMidiMapping, event bus 0)
    // gives controller `number` (0 .. 127, or ZT_Vst3::kAfterTouch,
    // kPitchBend) on `channel`; false when it maps none.
    bool midiParameter(int16_t channel, int16_t number, ZT_Vst3::ParamID& id);
    // The plug-in's program-change parameter and its step count; false when
    // it has none with steps.
    bool programParameter(ZT_Vst3::ParamID& id, int32_t& steps);

private:
    Vst3Renderer() = default;
    std::shared_ptr<ZT_Vst3::HostModule> m_module;
    std::unique_ptr<ZT_Vst3::HostInstance> m_instance;
    Vst3Options m_options;
};

}  // namespace ZT_RenderHost
