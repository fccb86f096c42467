// The render host's job: play MIDI (a standard MIDI file or the built-in
// demo phrase) through the instrument with a patch and write a WAV file.
//
//   pulsemire-render [--patch FILE] [--midi FILE.mid | --demo] [--rate HZ]
//                    [--block FRAMES] [--seconds S] [--save-state FILE]
//                    [--vst3 PATH] -o OUT.wav
//
// The engine is built directly (Pulsemire_AudioMan, as every front end
// builds it) unless --vst3 names a ".vst3" bundle, which is then loaded and
// driven as a host does (ZT_RenderHost::Vst3Renderer). Without --patch the
// instrument plays its built-in default patch; without --midi the demo
// phrase; without --seconds the MIDI's length plus a 2 s tail.
//
// Failures (a bad command line, a missing or broken file, a module that
// does not load, a WAV file that cannot be written) are one line of text
// and a non-zero exit; nothing is half written on purpose: the WAV file is
// written only after the render succeeded.
//
// Thread contract: one thread; the engine renders offline on it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ZT_Render {

struct Options {
    std::string patch;      // empty: the default patch
    std::string midi;       // empty: the demo phrase
    double rate = 48000.0;  // 8 kHz .. 384 kHz
    int32_t block = 512;    // 1 .. 8192 frames
    double seconds = -1.0;  // < 0: the MIDI's length plus the tail
    std::string saveState;  // the state after the render, as patch text
    std::string vst3;       // a ".vst3" bundle to render through
    std::string output;     // the WAV file
};

// Reads the command line; false and a one-line reason when it is not
// understood.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// One MIDI message at a frame.
struct Event {
    int64_t frame = 0;
    uint8_t bytes[3] = {};
    int32_t length = 0;
};

// The channel messages of a standard MIDI file in time order, at `rate`
// frames per second (tempo changes applied by libsmf); `end` is the frame of
// the last event and `tempo` the file's tempo at its start (120 without
// one), which the engine's tempo-synced parts then follow. Meta and system
// messages are left out.
bool readMidiFile(const std::string& path, double rate, std::vector<Event>& events, int64_t& end,
                  double& tempo, std::string& error);

// The demo phrase: four bars at 120 beats per minute (8 s), a bass line and
// a melody on channel 1 (the default patch plays two voices).
std::vector<Event> demoPhrase(double rate, int64_t& end);

// A patch text from a ".vpt" file (at most 16 MiB; a text that does not begin
// like a patch is refused).
bool readPatchFile(const std::string& path, std::string& text, std::string& error);

struct Rendered {
    std::vector<float> left, right;
    double cpuSeconds = 0.0;  // of the render calls alone
    std::string state;        // the patch text after the render (when asked for)
};

// What one render plays.
struct Job {
    std::string patch;  // patch text; empty: the default patch
    std::vector<Event> events;
    int64_t frames = 0;
    double tempo = 120.0;
    bool wantState = false;
};

// Renders the job through the engine built directly, or through the VST3
// bundle of options.vst3.
bool renderDirect(const Options& options, const Job& job, Rendered& out, std::string& error);
bool renderVst3(const Options& options, const Job& job, Rendered& out, std::string& error);

// A 32-bit float stereo WAV file.
bool writeWav(const std::string& path, double rate, const std::vector<float>& left,
              const std::vector<float>& right, std::string& error);

// The whole program: the report on `out`, the one-line failure on `err`;
// answers the exit code.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ZT_Render
