// The render host's job: play MIDI (a standard MIDI file or the built-in
// demo phrase) through the instrument with a patch and write a WAV file.
//
//   pulsemire-render [--patch FILE] [--midi FILE.mid | --demo] [--rate HZ]
//                    [--block FRAMES] [--seconds S] [--save-state FILE]
//                    [--vst3 PATH] [--quiet | --verbose] -o OUT.wav
//   pulsemire-render --help
//
// The engine is built directly (Pulsemire_AudioMan, as every front end
// builds it) unless --vst3 names a ".vst3" bundle, which is then loaded and
// driven as a host does (ZT_RenderHost::Vst3Renderer). Without --patch the
// instrument plays its built-in default patch; without --midi the demo
// phrase; without --seconds the MIDI's length plus a 2 s tail.
//
// MIDI files are read by our own bounded reader (tools/MidiFile): a broken
// file is refused with one line that says what is wrong.
//
// The outputs, the WAV file and the --save-state file, are opened before
// the render starts (a folder that cannot be written costs no render), and
// one that is the same file as an input (--patch, --midi, the --vst3
// module's library) or as the other output is refused before anything is
// written (ZT_OutputFiles.h). The audio goes into its file block by block
// (libsndfile), never held whole in memory; renders whose data pass WAV's
// 4 GiB are written as RF64. The file is written under a temporary name
// beside the output and renamed when complete, so a failed render leaves
// no half file and an existing output is replaced only by a whole one.
//
// On a terminal a render that takes longer than a second shows a progress
// line on standard error, which --quiet leaves out. The engine's log goes
// only to its log file (ZT_Log.h) unless --verbose shows it on standard
// error too. A patch file must be a patch text: its header "#ZT=" and at
// least one module section "#cm=" (a text of the default patch's sections
// renders as written; one that names none of the instrument's modules is
// refused rather than rendered with the default patch).
//
// Failures (a bad command line, a missing or broken file, a module that
// does not load, a WAV file that cannot be written) are one line of text
// and a non-zero exit: 2 for the command line (an output that is the same
// file as an input or as the other output included), 1 for the rest.
//
// Ctrl-C (SIGINT), SIGTERM and SIGHUP (its terminal closed) stop the
// render at its next block: the temporary file goes, an existing output
// stays as it was, and the program ends by that signal (a shell shows 130
// or 143). Once the output is in place the run completes. A second signal
// ends the program at once. The state of --save-state replaces its file
// whole (ZT_WholeFile.h): a full disk leaves the old state as it was, and
// the temporary file of a run killed while it wrote the state goes with
// the next run's.
//
// Thread contract: one thread; the engine renders offline on it.
#pragma once

#include <cstdint>
#include <functional>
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
    bool quiet = false;     // no progress line
    bool verbose = false;   // the engine's log on standard error
    bool help = false;      // print the usage and do nothing else
};

// The usage text --help prints.
const char* usage();

// A number of the command line: the whole text, finite.
bool parseNumber(const std::string& text, double& value);

// Reads the command line; false and a one-line reason when it is not
// understood.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// One MIDI message at a frame, or a tempo change (length 0).
struct Event {
    int64_t frame = 0;
    uint8_t bytes[3] = {};
    int32_t length = 0;
    double tempo = 0.0;  // above 0: the tempo from this event's block on (beats per minute)
};

// The channel messages of a standard MIDI file in time order, at `rate`
// frames per second (tempo changes applied), and its tempo changes after
// the start among them; `end` is the frame of the last message and `tempo`
// the file's tempo at its start (120 without one). The render hands the
// engine the tempo of each block, as a host does, so that its tempo-synced
// parts follow the file. Other meta and system messages are left out. A
// broken file gives false and a line "<path>: <what is wrong>".
bool readMidiFile(const std::string& path, double rate, std::vector<Event>& events, int64_t& end,
                  double& tempo, std::string& error);

// The demo phrase: four bars at 120 beats per minute (8 s), a bass line and
// a melody on channel 1 (the default patch plays two voices).
std::vector<Event> demoPhrase(double rate, int64_t& end);

// A patch text from a ".vpt" file (at most 16 MiB; a text that does not begin
// like a patch, has no module section or is another product's is refused).
bool readPatchFile(const std::string& path, std::string& text, std::string& error);

// The module names of a patch text's sections ("#cm=<name>" lines), in
// order.
std::vector<std::string> patchSections(const std::string& text);

// Receives the audio block by block as it is rendered: `frames` frames of
// the left and the right channel. False (and a reason) stops the render.
using AudioSink =
    std::function<bool(const float* left, const float* right, int32_t frames, std::string& error)>;

struct Rendered {
    int64_t frames = 0;
    float peak = 0.0f;        // of both channels
    double cpuSeconds = 0.0;  // of the render calls alone
    std::string state;        // the patch text after the render (when asked for)
    // MIDI events the engine lost: more than its event buffer holds for one
    // block (through a VST3 module, as our own modules report it).
    int64_t lostEvents = 0;
};

// What one render plays.
struct Job {
    std::string patch;  // patch text; empty: the default patch
    std::vector<Event> events;
    int64_t frames = 0;
    double tempo = 120.0;
    bool wantState = false;
    // Called now and then with the frames rendered so far (may be empty).
    std::function<void(int64_t done)> progress;
};

// Renders the job through the engine built directly, or through the VST3
// bundle of options.vst3, into `sink`.
bool renderDirect(const Options& options, const Job& job, const AudioSink& sink, Rendered& out,
                  std::string& error);
bool renderVst3(const Options& options, const Job& job, const AudioSink& sink, Rendered& out,
                std::string& error);

// The whole program: the report (or the usage) on `out`, the one-line
// failure on `err` (and there too one line with the number of MIDI events
// the engine lost, when it lost any); answers the exit code. `errFd` is the descriptor behind
// `err`, for the progress line (-1: none). Sets whether the process's log
// goes to standard error (--verbose). A run that a signal stopped answers
// 128 plus the signal's number and writes nothing on `err`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, int errFd = -1);

// Makes SIGINT, SIGTERM and SIGHUP stop a render rather than the process (the
// program's main calls it before run); the handler runs once, so a second
// signal ends the process as usual.
void catchInterrupts();
// The signal that asked the render to stop, or 0.
int interruptSignal();

}  // namespace ZT_Render
