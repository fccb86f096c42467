/*
 * Turns a command line into one offline render of MIDI into a WAV file. Control runs from run
 * through parseArguments and the same-file check to runJob, which gathers events, patch text and
 * length into a Job, opens the outputs and then picks renderDirect or renderVst3. Both paths pass
 * their blocks through deliver into one sink, so peak, frame count and the stop check work alike
 * on either. Event times are frames at the chosen rate and have to ascend, because the direct path
 * walks them with a single cursor. The signal handler talks to the render through
 * s_renderInterrupt, which the sink polls at each block.
 */
#include "tools/Render/ZT_RenderJob.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZentrixFrame/Files/ZT_OutputFiles.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tools/MidiFile/ZT_MidiFileReader.h"
#include "tools/Render/ZT_ArgumentParser.h"
#include "tools/Render/ZT_WavOutput.h"
#include "tools/RenderHost/ZT_Vst3Renderer.h"

namespace ZT_Render {

namespace {

// Added behind the last message when --seconds is not given. The demo's last release falls at
// 7.9375 s, so it renders 9.9375 s, which is 477000 frames at 48000 Hz.
constexpr double kTailSeconds = 2.0;
// Bounds both a length given with --seconds and one derived from a MIDI file, its tail included.
constexpr double kMaxSeconds = 3600.0;

// The signal that asked the render to stop (catchInterrupts), or 0.
volatile std::sig_atomic_t s_renderInterrupt = 0;

// Stores the number and does no more: a handler may interrupt anything, so printing, freeing or
// removing files here would not be allowed. The sink and runJob act on the flag later, in ordinary
// code.
void noteRenderInterrupt(int signal) {
    s_renderInterrupt = signal;
}

// CPU time of the whole process, summed over its threads: waiting for a disk adds nothing, while
// several busy threads can make it run faster than the wall clock. Only differences between two
// calls mean something.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The bytes a channel message needs (its status included); 0 for others.
int32_t messageLength(uint8_t status) {
    // The low four bits are the channel and are masked away: 0x93 counts as 0x90 and gives 3.
    // System messages (0xF0 and up) and bytes that are no status fall to 0.
    switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            return 3;
        case 0xC0:
        case 0xD0:
            return 2;
        default:
            return 0;
    }
}

// The length is derived from the status, so a caller cannot state one that disagrees with it; both
// data bytes are stored even where the message uses one.
Event message(int64_t frame, uint8_t status, uint8_t d1, uint8_t d2) {
    Event e;
    e.frame = frame;
    e.bytes[0] = status;
    e.bytes[1] = d1;
    e.bytes[2] = d2;
    e.length = messageLength(status);
    return e;
}

}  // namespace

// ---------------------------------------------------------------- command line

const char* usage() {
    // The limits and defaults in this text are typed by hand. A change to the ranges in
    // parseArguments, to kTailSeconds or kMaxSeconds, or to the exit codes of run has to be made
    // here too.
    return "Usage: pulsemire-render [options] -o OUT.wav\n"
           "Plays MIDI through the Pulsemire instrument into a 32-bit float stereo WAV file.\n"
           "\n"
           "  --midi FILE.mid    a standard MIDI file (formats 0 and 1)\n"
           "  --demo             the built-in demo phrase (the default)\n"
           "  --patch FILE.vpt   a patch text (default: the built-in default patch)\n"
           "  --rate HZ          sample rate, 8000 to 384000 (default 48000)\n"
           "  --block FRAMES     frames per block, 1 to 8192 (default 512)\n"
           "  --seconds S        length, above 0 and at most 3600\n"
           "                     (default: the MIDI's length plus 2 s)\n"
           "  --save-state FILE  write the state after the render as a patch text\n"
           "  --vst3 BUNDLE      render through a .vst3 bundle, loaded as a host loads it\n"
           "  --quiet            no progress line: standard error only for failures\n"
           "  --verbose          the engine's log on standard error too\n"
           "  -o, --output FILE  the WAV file (RF64 past 4 GiB)\n"
           "  -h, --help         this text\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read, rendered or written,\n"
           "2 the command line was not understood, or an output is the same file as an\n"
           "input or as the other output.\n";
}

// Takes the text only if strtod consumed all of it: "48000Hz" stops at the H and is refused.
// Overflow such as "1e999" is caught through errno, which is cleared first because strtod sets it
// on failure but never resets it; "inf" and "nan" parse, and fall to isfinite. `value` is written
// even when the result is false.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && errno == 0 && std::isfinite(value);
}

// Handlers store into `o` while the arguments are read, so after a failure `o` may be half filled
// and must not be used. An option given twice keeps its last value. Rules between options wait
// until the whole line is read, so their order on it does not matter.
bool parseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
    bool demo = false;
    ArgumentParser parser;
    parser.value({"--patch"}, o.patch)
        .value({"--midi"}, o.midi)
        .flag({"--demo"}, demo)
        .value({"--rate"},
               [&o](const std::string& v, std::string& error) {
                   if (!parseNumber(v, o.rate) || o.rate < 8000.0 || o.rate > 384000.0) {
                       error = "--rate takes a sample rate from 8000 to 384000 Hz, not " + v;
                       return false;
                   }
                   return true;
               })
        .value({"--block"},
               [&o](const std::string& v, std::string& error) {
                   double x = 0.0;
                   // The range is tested before the cast below, which is therefore exact. "512.5"
                   // differs from its floor and is refused; "5.12e2" is 512 and passes.
                   if (!parseNumber(v, x) || x < 1.0 || x > 8192.0 || x != std::floor(x)) {
                       error = "--block takes a whole number of frames from 1 to 8192, not " + v;
                       return false;
                   }
                   o.block = int32_t(x);
                   return true;
               })
        .value({"--seconds"},
               [&o](const std::string& v, std::string& error) {
                   // Zero is refused because runJob reads a length of 0 or less as "not given" and
                   // would derive one from the MIDI instead.
                   if (!parseNumber(v, o.seconds) || o.seconds <= 0.0 || o.seconds > kMaxSeconds) {
                       error = "--seconds takes a length above 0 and at most 3600, not " + v;
                       return false;
                   }
                   return true;
               })
        .value({"--save-state"}, o.saveState)
        .value({"--vst3"}, o.vst3)
        .flag({"--quiet"}, o.quiet)
        .flag({"--verbose"}, o.verbose)
        .value({"-o", "--output"}, o.output);
    if (!parser.parse(args, o.help, error)) return false;
    // Leaves before the checks below, or a bare --help would be refused for its missing output
    // file.
    if (o.help) return true;
    if (o.quiet && o.verbose) {
        error = "--quiet and --verbose exclude each other";
        return false;
    }
    // `demo` serves this check alone: runJob plays the phrase whenever no MIDI file is named, with
    // or without --demo.
    if (demo && !o.midi.empty()) {
        error = "--midi and --demo exclude each other";
        return false;
    }
    if (o.output.empty()) {
        error = "no output file: -o OUT.wav";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- MIDI

bool readMidiFile(const std::string& path, double rate, std::vector<Event>& events, int64_t& end,
                  double& tempo, std::string& error) {
    // The results are reset first, so a failed read leaves no events, end or tempo of an earlier
    // file behind.
    events.clear();
    end = 0;
    tempo = 120.0;
    error = ZT_STD::inputFileProblem(path, "MIDI file", ZT_MidiFile::kMaxFileBytes);
    if (!error.empty()) return false;
    ZT_MidiFile::File file;
    if (!ZT_MidiFile::readFile(path, file, error)) return false;
    std::vector<ZT_MidiFile::TempoChange> tempi;
    const std::vector<ZT_MidiFile::TimedMessage> messages =
        ZT_MidiFile::channelMessages(file, tempo, &tempi);
    events.reserve(messages.size() + tempi.size());
    // The changes at the start are `tempo`; later ones go before the
    // messages of their time.
    auto tempoChange = tempi.begin();
    // Merges the tempo changes into the messages. The iterator is shared by the calls and moves
    // forward only, so a change is placed at most once. With <=, a change at 2.0 s goes in front
    // of a note at 2.0 s.
    auto tempoChangesUntil = [&](double seconds) {
        for (; tempoChange != tempi.end() && tempoChange->seconds <= seconds; ++tempoChange) {
            if (tempoChange->seconds <= 0.0) continue;
            Event t;
            // Rounded to the nearest frame, exactly as the messages below are, so a change and a
            // note of the same time share a frame: 1.5 s at 44100 Hz is frame 66150 for both.
            t.frame = int64_t(std::llround(tempoChange->seconds * rate));
            t.tempo = tempoChange->beatsPerMinute;
            events.push_back(t);
        }
    };
    for (const ZT_MidiFile::TimedMessage& m : messages) {
        tempoChangesUntil(m.seconds);
        Event e;
        e.frame = int64_t(std::llround(m.seconds * rate));
        // Copies the full width of e.bytes whatever the message's length; `length` says how many
        // of the bytes count.
        std::memcpy(e.bytes, m.bytes, sizeof e.bytes);
        e.length = m.length;
        events.push_back(e);
        // Follows messages only. A tempo change after the last of them does not lengthen the
        // render.
        end = std::max(end, e.frame);
    }
    // Takes the changes left over after the last message; they still steer the song position
    // during the tail or a longer --seconds.
    tempoChangesUntil(INFINITY);
    return true;
}

std::vector<Event> demoPhrase(double rate, int64_t& end) {
    // (key, start, length) in eighth notes at 120 beats per minute.
    struct Note {
        uint8_t key;
        int32_t start, length;
        uint8_t velocity;
    };
    static const Note kNotes[] = {
        // bass: C, A flat, E flat, B flat, one bar each, pushed on the "and" of 4
        {36, 0, 7, 100},
        {36, 7, 1, 80},
        {32, 8, 7, 100},
        {32, 15, 1, 80},
        {39, 16, 7, 100},
        {39, 23, 1, 80},
        {34, 24, 6, 100},
        {46, 30, 2, 90},
        // melody
        {72, 0, 2, 110},
        {75, 2, 2, 100},
        {79, 4, 3, 105},
        {77, 7, 1, 90},
        {75, 8, 2, 110},
        {72, 10, 2, 100},
        {68, 12, 4, 95},
        {67, 16, 2, 110},
        {70, 18, 2, 100},
        {75, 20, 3, 105},
        {74, 23, 1, 90},
        {70, 24, 4, 110},
        {74, 28, 2, 100},
        {79, 30, 2, 120},
    };
    // An eighth lasts a quarter of a second at 120 beats per minute, 12000 frames at 48000 Hz. The
    // first bass note (start 0, length 7) then ends at 84000 - 3000 = 81000, ahead of the same
    // key's next start at 84000.
    const double eighth = 0.25 * rate;
    std::vector<Event> events;
    end = 0;
    for (const Note& n : kNotes) {
        const int64_t on = int64_t(std::llround(n.start * eighth));
        // Released a 32nd early, so that repeated keys start anew.
        const int64_t off = int64_t(std::llround((n.start + n.length) * eighth - eighth / 4));
        events.push_back(message(on, 0x90, n.key, n.velocity));
        events.push_back(message(off, 0x80, n.key, 0));
        end = std::max(end, off);
    }
    // The table lists the bass before the melody and pushes each release right behind its own
    // start, so the frames are out of order until here. Being stable, the sort keeps table order
    // for notes that start together.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return events;
}

// ---------------------------------------------------------------- patch files

bool readPatchFile(const std::string& path, std::string& text, std::string& error) {
    error = ZT_STD::inputFileProblem(path, "patch file", kMaxPatchTextBytes);
    if (!error.empty()) return false;
    const std::string shown = ZT_STD::quotedFileName(path);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read " + shown;
        return false;
    }
    // The stream was opened at its end, so this position is the file's size.
    const std::streamoff size = in.tellg();
    // Bounds the allocation below by the size of the stream that is really read. The 16 MiB in the
    // message is fixed text and has to follow kMaxPatchTextBytes.
    if (size <= 0 || size_t(size) > kMaxPatchTextBytes) {
        error = shown + (size <= 0 ? " is empty" : " is larger than a patch file can be (16 MiB)");
        return false;
    }
    text.assign(size_t(size), '\0');
    // Back to the start, since opening left the position at the end; without this the read would
    // get nothing. A read shorter than `size` fails the stream and is refused.
    in.seekg(0);
    if (!in.read(text.data(), size)) {
        error = "cannot read " + shown;
        return false;
    }
    // Patch texts begin with their header ("#ZT=", written by every
    // version), with the meta block of a preset ("/*@Meta", "/*@meta" in
    // older ones) or, in host states, with the program line.
    if (text.rfind("#ZT=", 0) != 0 && text.rfind("#pgm=", 0) != 0 &&
        text.rfind("/*@Meta", 0) != 0 && text.rfind("/*@meta", 0) != 0) {
        error = shown + " is not a patch text (it does not begin with #ZT= or a meta block)";
        return false;
    }
    // The reader is lenient: a text without sections sets nothing, and the
    // render would play the default patch as if it had been read.
    if (text.find("#ZT=") == std::string::npos || patchSections(text).empty()) {
        error = shown + " is not a patch text (it has no module sections, the lines #cm=...)";
        return false;
    }
    // Another product's patch would set what its sections share with this
    // one's and play the defaults for the rest: refused, as the preset
    // browser and the NKS export refuse it.
    const std::string product =
        ZT_PluginDefinitions::findByCode(ZT_PluginDefinitions::kProductCode)->name;
    if (const ZT_Parser::ScanFileResult of = ZT_Parser::scanPatchProduct(text, product);
        of.code != ZT_Parser::kAccepted) {
        error = shown + " is a patch of '" + of.detail + "', not of " + product;
        return false;
    }
    return true;
}

// Collects the names behind "#cm=" where it begins a line, in file order and with repeats kept.
// "#cm=A \n#cm=\nx #cm=B" yields just "A": its trailing space is cut, the second name is empty,
// and the third marker stands inside a line.
std::vector<std::string> patchSections(const std::string& text) {
    std::vector<std::string> names;
    for (size_t at = 0; (at = text.find("#cm=", at)) != std::string::npos; at += 4) {
        if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') continue;
        const size_t end = text.find_first_of("\r\n", at + 4);
        // A last line without a line break has no `end`; passing npos on takes the rest of the
        // text.
        std::string name = text.substr(at + 4, end == std::string::npos ? end : end - at - 4);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// ---------------------------------------------------------------- rendering

namespace {

// Hands one block to the sink and keeps the peak.
bool deliver(const AudioSink& sink, const float* left, const float* right, int32_t n, Rendered& out,
             std::string& error) {
    for (int32_t i = 0; i < n; ++i)
        out.peak = std::max({out.peak, std::fabs(left[i]), std::fabs(right[i])});
    // Counted before the sink is asked, so a block it refuses is included in `frames` and in the
    // peak.
    out.frames += n;
    // Without a sink the block is only measured and counts as delivered. A false from the sink
    // ends the render on either path.
    return !sink || sink(left, right, n, error);
}

}  // namespace

// Drives the engine in this process, one render call per block, with that block's events handed
// over first. When the sink refuses a block it returns false at once, and `out` then holds the
// figures up to there but neither lost events nor state.
bool renderDirect(const Options& options, const Job& job, const AudioSink& sink, Rendered& out,
                  std::string& error) {
    // Declared before the engine because locals are destroyed in reverse order: the engine is gone
    // before the loop it was given.
    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    // The engine as the front ends make it.
    const std::unique_ptr<ZT_AudioMan> made =
        Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
    ZT_AudioMan& engine = *made;
    engine.setRunLoop(&loop);
    engine.setPresetReader(&ZT_PresetFileReader::instance());
    engine.engage();
    ZT_RenderInfo* r = engine.getRenderInfo();
    if (!r) {
        error = "the engine could not be set up";
        return false;
    }
    const double rate = options.rate;
    // The same rate in every form the render info holds, set before reset so that the engine
    // starts from it. The whole-number form cuts the fraction: 44100.5 becomes 44100.
    r->sampleRate = float(rate);
    r->sampleRateD = rate;
    r->invSampleRate = float(1.0 / rate);
    r->invSampleRateD = 1.0 / rate;
    r->intSampleRate = int32_t(rate);
    engine.reset();
    if (!job.patch.empty()) {
        bool known = false;
        // One module the engine knows is enough; unknown sections beside it are let through. Once
        // one is found, the || skips the remaining lookups.
        for (const std::string& module : patchSections(job.patch))
            known = known || engine.findModuleInfo(module.c_str()) != nullptr;
        if (!known) {
            error = "the patch names none of the instrument's modules: nothing of it would play";
            return false;
        }
        engine.setStateInfo(job.patch.data(), int32_t(job.patch.size()), 0);
        engine.reset();
    }

    const int32_t block = options.block;
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    out = Rendered{};
    double tempo = job.tempo, position = 0.0;
    size_t next = 0;
    for (int64_t at = 0; at < job.frames; at += block) {
        // The last block may be short: 1000 frames in blocks of 512 render as 512 and 488. The
        // buffers keep their full size.
        const int32_t n = int32_t(std::min<int64_t>(block, job.frames - at));
        // Hands over what falls before the end of this block, with its offset inside it: frame 700
        // in the block from 512 goes in at 188. The cursor stops at the first later event, which
        // is why the list must be sorted. Events at or past job.frames are not sent.
        while (next < job.events.size() && job.events[next].frame < at + n) {
            const Event& e = job.events[next++];
            // A tempo change is no MIDI message and does not reach the engine as one. It holds for
            // the whole block it falls in, and of several in one block the last wins.
            if (e.tempo > 0.0)
                tempo = e.tempo;
            else
                engine.handleMidiMessage(e.bytes, int32_t(std::max<int64_t>(0, e.frame - at)));
        }
        // The pointers are set anew for every block: inputs and side chains stay null, and of the
        // outputs only the first two get a buffer.
        for (int32_t c = 0; c < ZT_MAX_CHANNELS; ++c) {
            r->outputs[c] = r->inputs[c] = r->sideChains[c] = nullptr;
        }
        r->outputs[0] = left.data();
        r->outputs[1] = right.data();
        r->frameCount = n;
        r->tempo = tempo;
        r->quartersPerBar = 4.0f;
        // The bar start is the last multiple of four quarters: position 9.5 gives 8. This matches
        // the fixed 4.0 quarters per bar set above.
        setCurrentQuarter(r, true, position, 4.0 * std::floor(position / 4.0));
        // Only the engine's own work is timed here; event handling and the sink stay outside.
        const double start = cpuSeconds();
        engine.render();
        out.cpuSeconds += cpuSeconds() - start;
        // The song position moves on by the block at its tempo, as a host
        // moves it (the VST3 path's host the same way, to the bit).
        position += double(n) / rate * tempo / 60.0;
        if (!deliver(sink, left.data(), right.data(), n, out, error)) return false;
        if (job.progress) job.progress(at + n);
    }
    out.lostEvents = engine.getEventBuffer().lostCount();
    // Read after the last block, so it includes what the events changed on the way. A null or
    // empty text gives an empty state, not a failure.
    if (job.wantState) {
        int32_t length = 0;
        const char* text = engine.getStateInfo(&length, 1, nullptr);
        out.state.assign(text ? text : "", text && length > 0 ? size_t(length) : 0);
    }
    return true;
}

namespace {

// What a VST3 host passes for a MIDI message: notes and poly pressure as
// events; controllers, channel pressure and pitch bend as the parameters
// the plug-in maps them to (IMidiMapping); a program change as its program
// parameter; a tempo change in the process context. Values are chosen so
// that the plug-in's conversion gives back the message's own numbers (a
// bend of b as b / 16384, which the mapping turns into (b - 8192) / 8192).
// False for what the plug-in has no way in for.
bool midiToVst3(ZT_RenderHost::Vst3Renderer& renderer, const Event& e,
                ZT_RenderHost::Vst3Event& v) {
    using V = ZT_RenderHost::Vst3Event;
    v.frame = e.frame;
    // Tested before the status byte, because a tempo event made by readMidiFile has no message
    // bytes filled in.
    if (e.tempo > 0.0) {
        v.kind = V::kTempo;
        v.value = e.tempo;
        return true;
    }
    const int16_t channel = int16_t(e.bytes[0] & 0x0F);
    const uint8_t d1 = e.bytes[1] & 0x7F, d2 = e.bytes[2] & 0x7F;
    v.channel = channel;
    v.pitch = d1;
    switch (e.bytes[0] & 0xF0) {
        case 0x80:
        case 0x90:
            // A note-on with velocity 0 is a note-off by the MIDI standard, and has to be turned
            // into one here because the event kinds are separate.
            v.kind = (e.bytes[0] & 0xF0) == 0x90 && d2 > 0 ? V::kNoteOn : V::kNoteOff;
            v.velocity = float(d2) / 127.0f;
            return true;
        case 0xA0:
            v.kind = V::kPolyPressure;
            v.velocity = float(d2) / 127.0f;
            return true;
        case 0xB0:
            v.kind = V::kParameter;
            v.value = d2 / 127.0;
            // False when the plug-in maps this controller to no parameter; the caller then drops
            // the event.
            return renderer.midiParameter(channel, d1, v.id);
        case 0xC0: {
            v.kind = V::kParameter;
            int32_t steps = 0;
            if (!renderer.programParameter(v.id, steps)) return false;
            // Scales the program number to the parameter's normalized range: with 127 steps,
            // program 64 becomes 64/127.
            v.value = double(d1) / double(steps);
            return true;
        }
        case 0xD0:
            v.kind = V::kParameter;
            // Divided in float and then widened, unlike the controller above, which divides in
            // double. The two can differ in the last bits, so they are not interchangeable.
            v.value = double(float(d1) / 127.0f);
            return renderer.midiParameter(channel, ZT_Vst3::kAfterTouch, v.id);
        case 0xE0:
            v.kind = V::kParameter;
            // d2 holds the upper seven bits. The centre, bytes 0x00 and 0x40, is 64 * 128 = 8192
            // and gives 0.5; the top, 16383, stays just below 1.
            v.value = double(d2 << 7 | d1) / 16384.0;
            return renderer.midiParameter(channel, ZT_Vst3::kPitchBend, v.id);
        default:
            return false;
    }
}

}  // namespace

// Works in the opposite direction to renderDirect: the whole event list is handed over at once,
// and the renderer calls back with finished audio. The callback does what the direct path's loop
// does after a block.
bool renderVst3(const Options& options, const Job& job, const AudioSink& sink, Rendered& out,
                std::string& error) {
    ZT_RenderHost::Vst3Options o;
    o.bundle = options.vst3;
    o.sampleRate = options.rate;
    o.blockSize = options.block;
    std::unique_ptr<ZT_RenderHost::Vst3Renderer> renderer =
        ZT_RenderHost::Vst3Renderer::open(o, error);
    if (!renderer) return false;
    // The callback below reads channels[0] unconditionally and relies on this check.
    if (renderer->outputChannels() < 1) {
        error = ZT_STD::quotedFileName(options.vst3) + " has no output channel";
        return false;
    }
    if (!job.patch.empty()) {
        // The VST3 state: a 32-bit little-endian byte count, then the text.
        std::vector<uint8_t> state(4 + job.patch.size());
        // Written byte by byte with shifts, so the order does not depend on the machine: a text of
        // 300 bytes begins with 2C 01 00 00.
        const uint32_t n = uint32_t(job.patch.size());
        for (int i = 0; i < 4; ++i) state[size_t(i)] = uint8_t(n >> (8 * i));
        std::memcpy(state.data() + 4, job.patch.data(), job.patch.size());
        if (!renderer->loadState(state, error)) return false;
    }
    std::vector<ZT_RenderHost::Vst3Event> events;
    // The translation asks the open plug-in for its parameter ids, so it cannot be done before
    // open. Messages without a way in are left out silently; the rest keep their order.
    for (const Event& e : job.events) {
        ZT_RenderHost::Vst3Event v;
        if (midiToVst3(*renderer, e, v)) events.push_back(v);
    }
    // Just the tempo at the start; later changes travel in the event list.
    renderer->instance().setTempo(job.tempo);
    out = Rendered{};
    // Spans the whole render call, the sink and its file writing included, whereas renderDirect
    // times the engine alone. The real-time factors of the two paths therefore measure different
    // amounts of work.
    const double start = cpuSeconds();
    const bool rendered = renderer->render(
        std::move(events), job.frames,
        [&](const float* const* channels, int32_t count, int32_t n, std::string& why) {
            // A mono bus plays on both sides.
            if (!deliver(sink, channels[0], channels[count > 1 ? 1 : 0], n, out, why)) return false;
            // deliver has already added this block, so out.frames is the running total.
            if (job.progress) job.progress(out.frames);
            return true;
        },
        error);
    out.cpuSeconds = cpuSeconds() - start;
    if (!rendered) return false;
    // Our own module says what its engine lost; another keeps it to itself.
    int64_t lost = 0;
    if (renderer->lostMidiEvents(lost)) out.lostEvents = lost;
    if (job.wantState) {
        std::vector<uint8_t> state;
        if (!renderer->saveState(state, error)) return false;
        // The patch text behind the byte count.
        out.state.assign(state.size() > 4 ? reinterpret_cast<const char*>(state.data()) + 4 : "",
                         state.size() > 4 ? state.size() - 4 : 0);
    }
    return true;
}

// ---------------------------------------------------------------- the program

void catchInterrupts() {
    // run does not install this itself: unless the program calls it first, the signals keep the
    // action they had and s_renderInterrupt stays 0.
    struct sigaction action {};
    action.sa_handler = &noteRenderInterrupt;
    sigemptyset(&action.sa_mask);
    // Once: a second Ctrl-C ends a render that does not come to its next
    // block (a module that hangs while it loads).
    action.sa_flags = SA_RESETHAND;
    // SIGHUP: the terminal the render runs in was closed.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// 0 until a signal was caught, then its number. Nothing resets it, so it stays set for the rest of
// the process.
int interruptSignal() {
    return s_renderInterrupt;
}

namespace {

// The files the command line names: an output that is the same file as an
// input (the patch, the MIDI file, the module's library) or as the other
// output would lose it. One line, or empty.
std::string renderSameFileProblem(const Options& options) {
    // Options left empty name no file and are skipped. The output needs no such test, since
    // parseArguments refuses a line without one.
    std::vector<ZT_STD::NamedFile> inputs;
    if (!options.patch.empty()) inputs.push_back({"--patch", options.patch});
    if (!options.midi.empty()) inputs.push_back({"--midi", options.midi});
    if (!options.vst3.empty())
        inputs.push_back({"--vst3", ZT_RenderHost::vst3LibraryOf(options.vst3)});
    std::vector<ZT_STD::NamedFile> outputs{{"-o", options.output}};
    if (!options.saveState.empty()) outputs.push_back({"--save-state", options.saveState});
    return ZT_STD::sameFileProblem(inputs, outputs);
}

// The work of one run; the exit code, with the failure in `error` and a
// warning on `err`.
int runJob(const Options& options, std::ostream& out, std::ostream& err, std::string& error,
           int errFd) {
    // Inputs are read before any output is opened, so a bad MIDI or patch file leaves the outputs
    // untouched. Returns 0, 1 with a reason in `error`, or 128 plus the signal that stopped it.
    Job job;
    int64_t end = 0;
    if (!options.midi.empty()) {
        if (!readMidiFile(options.midi, options.rate, job.events, end, job.tempo, error)) return 1;
        // Applies to a derived length only: a last message at 3599 s plus the 2 s tail makes 3601
        // and is refused, while the same file with --seconds 600 renders its first ten minutes.
        if (options.seconds <= 0.0 && double(end) / options.rate + kTailSeconds > kMaxSeconds) {
            char text[160];
            std::snprintf(text, sizeof text,
                          ": plays for %.1f s, longer than the 3600 s a render may last "
                          "(--seconds renders its start)",
                          double(end) / options.rate);
            error = ZT_STD::quotedFileName(options.midi) + text;
            return 1;
        }
    } else {
        job.events = demoPhrase(options.rate, end);
    }
    if (!options.patch.empty() && !readPatchFile(options.patch, job.patch, error)) return 1;
    const double seconds =
        options.seconds > 0.0 ? options.seconds : double(end) / options.rate + kTailSeconds;
    // From here on the length is fixed: the WAV output, the progress line and both render paths
    // take it from job.frames.
    job.frames = int64_t(std::llround(seconds * options.rate));
    job.wantState = !options.saveState.empty();

    // The outputs are opened first: an unwritable folder costs no render.
    ZT_STD::WholeFileWriter state;
    if (job.wantState && !state.open(options.saveState, ZT_STD::NonRegularFile::WriteInPlace,
                                     ZT_STD::kOutputFileMode)) {
        error =
            "cannot write " + ZT_STD::quotedFileName(options.saveState) + ": " + state.failure();
        return 1;
    }
    WavOutput wav;
    if (!wav.open(options.output, options.rate, job.frames, error)) return 1;
    ProgressLine progress(options.quiet ? -1 : errFd, job.frames, options.rate);
    job.progress = [&](int64_t done) { progress.update(done); };
    const AudioSink sink = [&](const float* left, const float* right, int32_t n, std::string& why) {
        // Asked to stop: the render ends here, and the WAV output (its
        // temporary file removed) with it.
        if (s_renderInterrupt != 0) return false;
        return wav.write(left, right, n, why);
    };
    Rendered rendered;
    const bool ok = options.vst3.empty() ? renderDirect(options, job, sink, rendered, error)
                                         : renderVst3(options, job, sink, rendered, error);
    // Ends the progress line on success, failure and interrupt alike, before the report or an
    // error message is written.
    progress.finish();
    // Tested before `ok`, because the sink stops a render without giving a reason and the plain
    // failure path would report an empty one. It also catches a signal that came after the last
    // block. Ctrl-C (SIGINT, 2) gives 130, as shells count it.
    if (const int stopSignal = s_renderInterrupt; stopSignal != 0) {
        wav.discard();
        return 128 + stopSignal;
    }
    if (!ok) return 1;
    // The WAV is completed before the state is committed: if it fails, the state file is not
    // committed, while a failure of the state comes when the WAV is already finished.
    if (!wav.finish(error)) return 1;
    if (job.wantState && !(state.write(rendered.state) && state.commit())) {
        error =
            "cannot write " + ZT_STD::quotedFileName(options.saveState) + ": " + state.failure();
        return 1;
    }

    const float peak = rendered.peak;
    const double audio = double(rendered.frames) / options.rate;
    // The precision of a stream persists, so it is set again before each group of figures: 3
    // digits for seconds, 2 for decibels, 4 for the peak.
    std::ostringstream report;
    report.setf(std::ios::fixed);
    report.precision(3);
    report << ZT_STD::shownFileName(options.output) << ": " << audio << " s, " << rendered.frames
           << " frames at " << int64_t(options.rate) << " Hz" << (wav.isRf64() ? " (RF64)" : "")
           << ", peak ";
    report.precision(2);
    // Silence has no logarithm to take and is given as minus infinity. A peak of 0.5 prints -6.02,
    // and one of 2.0, which a float file can hold, prints 6.02.
    report << (peak > 0.0f ? 20.0 * std::log10(double(peak)) : -INFINITY) << " dBFS (";
    report.precision(4);
    report << peak << ")\n";
    report.precision(1);
    // Seconds of audio per second of CPU: 60 s rendered in 1.5 s is 40.0. If the clock shows no
    // CPU time, 0 is printed in place of a division by zero.
    report << "real-time factor "
           << (rendered.cpuSeconds > 0.0 ? audio / rendered.cpuSeconds : 0.0);
    report.precision(3);
    report << " (" << rendered.cpuSeconds << " s of CPU for " << audio << " s of audio)\n";
    out << report.str();
    // A warning only: the files are written by now and the exit code stays 0.
    if (rendered.lostEvents > 0) {
        err << "pulsemire-render: " << rendered.lostEvents << " MIDI events lost: more than "
            << ZT_MidiEventBuffer::kHalfEvents << " in one block of " << options.block
            << " frames (a smaller --block spreads them)\n";
    }
    return 0;
}

}  // namespace

// Every outcome becomes an exit code here, and failure reasons are printed here alone, prefixed
// and on one line. Problems of the command line give 2 before any file is opened for writing.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, int errFd) {
    Options options;
    std::string error;
    if (!parseArguments(args, options, error)) {
        err << "pulsemire-render: " << ZT_STD::oneLine(error) << "\n";
        return 2;
    }
    if (options.help) {
        out << usage();
        return 0;
    }
    // Has to come before runJob, which opens the outputs.
    if (const std::string same = renderSameFileProblem(options); !same.empty()) {
        err << "pulsemire-render: " << ZT_STD::oneLine(same) << "\n";
        return 2;
    }
    // Set before the engine is created, so that --verbose covers its setup as well.
    ZT_STD::setStandardErrorLog(options.verbose);
    // An output on standard output (--save-state /dev/stdout | ...) has it
    // to itself.
    std::ostringstream unreported;
    // The returned reference may be to `unreported`, which therefore has to live until runJob is
    // done.
    std::ostream& report = ZT_STD::reportStream({options.output, options.saveState}, options.quiet,
                                                out, err, unreported);
    const int code = runJob(options, report, err, error, errFd);
    // Codes above 2 are 128 plus a signal: such a stop was asked for and leaves no reason in
    // `error`, so nothing is printed.
    if (code != 0 && code <= 2) err << "pulsemire-render: " << ZT_STD::oneLine(error) << "\n";
    return code;
}

}  // namespace ZT_Render
