// The render host's job: its command line, MIDI files, patch files, the
// WAV file read back by libsndfile, the state saved after a render and
// loaded into the next, the VST3 path, and the program as a user meets it
// (help, failures in one line, the output checked before the render, the
// progress line on a terminal, a signal in the middle of a render, a state
// that does not fit on the disk; --quiet and --verbose are in
// ToolsCommandLineTest.cpp).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/support/CollectedAudio.h"
#include "tests/support/MidiFileBytes.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"
#include "tools/Render/ZT_RenderJob.h"
#include "tools/Render/ZT_WavOutput.h"

using namespace ZT_Render;

namespace {

float peakOf(const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

// A MIDI file of one note (key 69) from 0.5 s to 1.5 s at 100 beats per
// minute, and one controller and a pitch bend in between.
std::string writeMidi(const ZT_Test::TempDir& dir) {
    ZT_Test::MidiTrack track;
    // 600,000 us per quarter note: 100 beats per minute; 0.5 s = 80 ticks at
    // 96 per 0.6 s quarter.
    track.tempo(0, 600000)
        .at(80, {0x90, 69, 100})
        .at(40, {0xB0, 1, 64})
        .at(20, {0xE0, 0, 80})
        .at(100, {0x80, 69, 0})
        .end();
    return dir.write("one.mid", ZT_Test::midiText(ZT_Test::midiFile(0, 96, {track}))).string();
}

// The hidden temporary files a writer keeps beside its output while it
// writes (".<name>.<pid>.<serial>.tmp", ZT_WholeFile.h) in `folder`.
std::vector<std::string> renderTemporariesIn(const boost::filesystem::path& folder) {
    std::vector<std::string> names = ZT_Test::namesIn(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   return name.size() < 5 || name[0] != '.' ||
                                          name.compare(name.size() - 4, 4, ".tmp") != 0;
                               }),
                names.end());
    return names;
}

}  // namespace

TEST(RenderJob, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {{"--demo", "-o", "a.wav"}, ""},
        {{"--midi", "m.mid", "--rate", "44100", "--block", "64", "--seconds", "2.5", "-o", "a.wav"},
         ""},
        {{"--demo"}, "no output file: -o OUT.wav"},
        {{"--demo", "--midi", "m.mid", "-o", "a.wav"}, "--midi and --demo exclude each other"},
        {{"--rate", "0", "-o", "a.wav"},
         "--rate takes a sample rate from 8000 to 384000 Hz, not 0"},
        {{"--rate", "fast", "-o", "a.wav"},
         "--rate takes a sample rate from 8000 to 384000 Hz, not fast"},
        {{"--block", "12.5", "-o", "a.wav"},
         "--block takes a whole number of frames from 1 to 8192, not 12.5"},
        {{"--block", "9000", "-o", "a.wav"},
         "--block takes a whole number of frames from 1 to 8192, not 9000"},
        {{"--seconds", "nan", "-o", "a.wav"},
         "--seconds takes a length above 0 and at most 3600, not nan"},
        {{"-o"}, "-o needs a value"},
        {{"--loud", "-o", "a.wav"}, "unknown option --loud"},
        {{"a.wav"}, "unexpected argument a.wav"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        const bool ok = parseArguments(c.args, o, error);
        EXPECT_EQ(ok, c.error[0] == 0) << c.args[0];
        EXPECT_EQ(error, c.error) << c.args[0];
    }
    Options o;
    std::string error;
    ASSERT_TRUE(parseArguments(cases[1].args, o, error));
    EXPECT_EQ(o.midi, "m.mid");
    EXPECT_EQ(o.rate, 44100.0);
    EXPECT_EQ(o.block, 64);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.output, "a.wav");
}

TEST(RenderJob, MidiFilesBecomeFramedMessages) {
    ZT_Test::TempDir dir;
    const std::string path = writeMidi(dir);
    std::vector<Event> events;
    int64_t end = 0;
    double tempo = 0.0;
    std::string error;
    ASSERT_TRUE(readMidiFile(path, 48000.0, events, end, tempo, error)) << error;
    EXPECT_NEAR(tempo, 100.0, 1e-9);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 24000);  // 0.5 s
    EXPECT_EQ(events[0].bytes[0], 0x90);
    EXPECT_EQ(events[0].length, 3);
    EXPECT_EQ(events[3].frame, 72000);  // 1.5 s
    EXPECT_EQ(events[3].bytes[0], 0x80);
    EXPECT_EQ(end, 72000);

    // Not MIDI, missing.
    const std::string text = dir.write("text.mid", "RIFF, not a MIDI file").string();
    EXPECT_FALSE(readMidiFile(text, 48000.0, events, end, tempo, error));
    EXPECT_EQ(error, "'" + text + "': not a standard MIDI file (no MThd header)");
    EXPECT_FALSE(
        readMidiFile((dir.path() / "none.mid").string(), 48000.0, events, end, tempo, error));
    EXPECT_EQ(error, "'" + (dir.path() / "none.mid").string() + "': no such MIDI file");
}

TEST(RenderJob, PatchFilesAreCheckedBeforeTheEngineSeesThem) {
    ZT_Test::TempDir dir;
    std::string text, error;
    EXPECT_FALSE(readPatchFile(dir.write("empty.vpt", "").string(), text, error));
    EXPECT_NE(error.find("is empty"), std::string::npos);
    EXPECT_FALSE(readPatchFile(dir.write("a.vpt", "\x89PNG\r\n").string(), text, error));
    EXPECT_NE(error.find("is not a patch text"), std::string::npos);
    EXPECT_TRUE(
        readPatchFile(dir.write("b.vpt", "#ZT=Pulsemire\n#cm=main\n").string(), text, error));
    EXPECT_EQ(text, "#ZT=Pulsemire\n#cm=main\n");
    // Another product's, even the sibling whose name the built-in default
    // patch carries: the preset browser and the NKS export refuse it too.
    const std::string sibling = dir.write("v.vpt", "#ZT=Velmora\n#cm=main\n").string();
    EXPECT_FALSE(readPatchFile(sibling, text, error));
    EXPECT_EQ(error, "'" + sibling + "' is a patch of 'Velmora', not of Pulsemire");
    // A preset with its meta block in front, as presets are saved.
    const std::string preset = "/*@Meta\n\nBank:\n'Factory'\n\n*/\n#ZT=Pulsemire\n#cm=PCore\n";
    EXPECT_TRUE(readPatchFile(dir.write("c.vpt", preset).string(), text, error)) << error;
    EXPECT_EQ(text, preset);
    // A header alone sets nothing: the render would play the default patch.
    EXPECT_FALSE(readPatchFile(dir.write("d.vpt", "#ZT=garbage\n").string(), text, error));
    EXPECT_NE(error.find("has no module sections"), std::string::npos) << error;
    // Sections are lines of their own.
    EXPECT_EQ(patchSections("#ZT=P\n#cm=main \nx=1 #cm=no\r#cm=Osc1\n"),
              (std::vector<std::string>{"main", "Osc1"}));
}

// The demo with the default patch sounds; its state after the render,
// loaded as a patch, plays the same; the WAV file holds what was rendered.
TEST(RenderJob, TheDemoRendersToAWavFileAndItsStateReplays) {
    ZT_Test::TempDir dir;
    const std::string wav = (dir.path() / "demo.wav").string();
    const std::string state = (dir.path() / "state.vpt").string();
    std::ostringstream out, err;
    ASSERT_EQ(run({"--demo", "--seconds", "3", "--block", "100", "--save-state", state, "-o", wav},
                  out, err),
              0)
        << err.str();
    EXPECT_NE(out.str().find(wav + ": 3.000 s, 144000 frames at 48000 Hz, peak "),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("real-time factor "), std::string::npos);

    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    ASSERT_EQ(info.frames, 144000);
    std::vector<float> frames(size_t(2 * info.frames));
    EXPECT_EQ(sf_readf_float(f, frames.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_GT(peakOf(frames), 0.05f);

    // Same block size, so that the engine's latency buffer (blocks that are
    // no whole number of 16-frame slices) is the same.
    Options options;
    options.block = 100;
    std::string error, patch;
    ASSERT_TRUE(readPatchFile(state, patch, error)) << error;
    Job job;
    int64_t end = 0;
    job.events = demoPhrase(48000.0, end);
    job.frames = 144000;
    job.patch = patch;
    Rendered rendered;
    ZT_Test::CollectedAudio replay;
    ASSERT_TRUE(renderDirect(options, job, replay.sink(), rendered, error)) << error;
    EXPECT_EQ(rendered.frames, 144000);
    // A loaded state fades the output in after the engine's reset.
    float difference = 0.0f;
    for (size_t i = 4800; i < replay.left.size(); ++i)
        difference = std::max(difference, std::fabs(replay.left[i] - frames[2 * i]));
    EXPECT_LT(difference, 1e-4f);
}

// The same job through the product's VST3 module, loaded as a host loads
// it, sounds as the engine built directly does.
TEST(RenderJob, TheVst3PathRendersTheModule) {
    Options options;
    options.vst3 = ZT_PULSEMIRE_BUNDLE;
    Job job;
    int64_t end = 0;
    job.events = demoPhrase(48000.0, end);
    job.frames = 48000;
    Rendered report;
    ZT_Test::CollectedAudio rendered, direct;
    std::string error;
    ASSERT_TRUE(renderVst3(options, job, rendered.sink(), report, error)) << error;
    ASSERT_EQ(rendered.left.size(), 48000u);
    ASSERT_EQ(rendered.right.size(), 48000u);
    for (float v : rendered.left) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(*std::max_element(rendered.left.begin(), rendered.left.end()), 0.05f);

    Options plain = options;
    plain.vst3.clear();
    ASSERT_TRUE(renderDirect(plain, job, direct.sink(), report, error)) << error;
    ASSERT_EQ(direct.left.size(), rendered.left.size());
    float difference = 0.0f;
    for (size_t i = 0; i < direct.left.size(); ++i)
        difference = std::max({difference, std::fabs(direct.left[i] - rendered.left[i]),
                               std::fabs(direct.right[i] - rendered.right[i])});
    EXPECT_LT(difference, 1e-4f);
}

// A file with the messages a VST3 plug-in gets through its parameters (the
// mod wheel, the sustain pedal, pitch bends, channel pressure), a tempo
// other than the host's 120 and a change of it (the default patch's delay
// follows the tempo), rendered through the module as a host plays it:
// sample for sample what the engine built directly plays.
TEST(RenderJob, TheVst3PathPlaysControllersBendsAndTempoAsTheEngineDoes) {
    ZT_Test::TempDir dir;
    ZT_Test::MidiTrack track;
    // 96 ticks a quarter: 300 frames a tick at 100 beats per minute, so that
    // no block of 512 frames holds two values of one controller.
    track.tempo(0, 600000)
        .at(10, {0x90, 57, 100})
        .at(20, {0xB0, 1, 90})
        .at(10, {0xE0, 0, 0x60})
        .at(20, {0xD0, 70})
        .at(10, {0xE0, 0x10, 0x20})
        .tempo(26, 428571)  // 140 beats per minute
        .at(14, {0xB0, 64, 127})
        .at(20, {0xE0, 0, 0x40})
        .at(20, {0x80, 57, 0})
        .at(30, {0xB0, 64, 0})
        .end();
    const std::string midi =
        dir.write("moves.mid", ZT_Test::midiText(ZT_Test::midiFile(0, 96, {track}))).string();
    Options options;
    Job job;
    int64_t end = 0;
    std::string error;
    ASSERT_TRUE(readMidiFile(midi, 48000.0, job.events, end, job.tempo, error)) << error;
    job.frames = end + 96000;
    ZT_Test::CollectedAudio direct, module;
    Rendered report;
    ASSERT_TRUE(renderDirect(options, job, direct.sink(), report, error)) << error;
    options.vst3 = ZT_PULSEMIRE_BUNDLE;
    ASSERT_TRUE(renderVst3(options, job, module.sink(), report, error)) << error;
    ASSERT_EQ(module.left.size(), direct.left.size());
    EXPECT_GT(peakOf(direct.left), 0.05f);
    size_t first = direct.left.size();
    for (size_t i = 0; i < direct.left.size() && first == direct.left.size(); ++i)
        if (direct.left[i] != module.left[i] || direct.right[i] != module.right[i]) first = i;
    EXPECT_EQ(first, direct.left.size()) << "the renders part at frame " << first;
}

// 3,000 short notes in 0.16 s, 6,000 events in one block of 8,192 frames,
// more than the engine queues for a block and nothing but notes: the
// program says how many it lost in one line on standard error (and says
// nothing when a smaller block loses none), and the note offs still end
// their notes. Lost are the note ons that found no room and those a note
// off took the place of; the note off of a note that never started ends
// nothing and is not counted.
TEST(RenderJob, LostEventsAreCountedInOneLine) {
    ZT_Test::TempDir dir;
    ZT_Test::MidiTrack track;
    // 960 ticks per 0.5 s quarter: ten notes a tick, each ended at the next.
    for (int tick = 0; tick <= 300; ++tick) {
        const uint8_t previous = tick % 2 ? 40 : 60, next = tick % 2 ? 60 : 40;
        for (uint8_t n = 0; n < 10; ++n) {
            if (tick > 0) track.at(n == 0 ? 1 : 0, {0x80, uint8_t(previous + n), 0});
            if (tick < 300) track.at(0, {0x90, uint8_t(next + n), 100});
        }
    }
    track.end();
    const std::string midi =
        dir.write("dense.mid", ZT_Test::midiText(ZT_Test::midiFile(0, 960, {track}))).string();
    const std::string wav = (dir.path() / "dense.wav").string();

    std::ostringstream out, err;
    ASSERT_EQ(run({"--midi", midi, "--block", "8192", "--seconds", "6", "-o", wav}, out, err), 0)
        << err.str();
    const std::string line = err.str();
    const std::string tail =
        " MIDI events lost: more than 3072 in one block of 8192 frames (a smaller --block "
        "spreads them)\n";
    ASSERT_EQ(line.rfind("pulsemire-render: ", 0), 0u) << line;
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    const long lost = std::atol(line.c_str() + std::strlen("pulsemire-render: "));
    EXPECT_GE(lost, (6000 - 3072) / 2) << line;
    EXPECT_LE(lost, 6000 - 3072) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;

    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> frames(size_t(2 * info.frames));
    EXPECT_EQ(sf_readf_float(f, frames.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_GT(peakOf(frames), 0.05f);
    const std::vector<float> last(frames.end() - 2 * 8192, frames.end());
    EXPECT_LT(peakOf(last), 1e-3f) << "a note was left sounding";

    std::ostringstream out512, err512;
    EXPECT_EQ(run({"--midi", midi, "--block", "512", "--seconds", "1", "-o", wav}, out512, err512),
              0);
    EXPECT_EQ(err512.str(), "");
}

// MIDI files of short notes (key and channel counting up) that put `notes`
// note ons and as many note offs in one block of 8,192 frames at 48 kHz,
// after `controllers` controller changes of channels 2..16 (Control B,
// sustain and all notes off left out) and `pressures` poly pressures, all
// at the block's frame 960.
std::string denseMidi(const ZT_Test::TempDir& dir, const std::string& name, int32_t notes,
                      int32_t controllers = 0, int32_t pressures = 0) {
    ZT_Test::MidiTrack track;
    std::vector<uint8_t> numbers;
    for (uint8_t cc = 3; numbers.size() < 120; ++cc)
        if (cc != 11 && cc != 64 && cc != 123) numbers.push_back(cc);
    for (int32_t i = 0; i < pressures; ++i) track.at(i == 0 ? 1 : 0, {0xA1, uint8_t(i % 128), 50});
    for (int32_t i = 0; i < controllers; ++i)
        track.at(i == 0 ? 1 : 0,
                 {uint8_t(0xB0 | (1 + i / 120 % 15)), numbers[size_t(i % 120)], 90});
    for (int32_t i = 0; i < notes; ++i) {
        const uint8_t channel = uint8_t(i / 128 % 16), key = uint8_t(i % 128);
        track
            .at(i == 0 && controllers == 0 && pressures == 0 ? 1 : 0,
                {uint8_t(0x90 | channel), key, 100})
            .at(0, {uint8_t(0x80 | channel), key, 0});
    }
    track.end(960);
    return dir.write(name, ZT_Test::midiText(ZT_Test::midiFile(0, 960, {track}))).string();
}

// What a render of `midi` in blocks of 8,192 frames prints on standard
// error, directly and through the VST3 module; both exit with 0.
std::vector<std::string> denseRenders(const std::string& midi, const std::string& wav) {
    std::vector<std::string> lines;
    for (int way = 0; way < 2; ++way) {
        std::vector<std::string> args = {"--midi", midi, "--block", "8192", "-o", wav};
        if (way == 1) args.insert(args.end(), {"--vst3", ZT_PULSEMIRE_BUNDLE});
        std::ostringstream out, err;
        EXPECT_EQ(run(args, out, err), 0) << err.str();
        lines.push_back(err.str());
    }
    return lines;
}

// A VST3 host's event list takes a few thousand events of a block; the
// render host's takes what the file puts in one: 2,049 events (1,024
// notes and a poly pressure, all events of a VST3 block) render through the
// module as directly, sample for sample, and say nothing. Before, the
// render failed ("too many events in one block at frame 0", status 1).
TEST(RenderJob, TheVst3PathPlaysADenseBlockAsTheEngineDoes) {
    ZT_Test::TempDir dir;
    const std::string midi = denseMidi(dir, "dense.mid", 1024, 0, 1);
    Options options;
    Job job;
    int64_t end = 0;
    std::string error;
    ASSERT_TRUE(readMidiFile(midi, 48000.0, job.events, end, job.tempo, error)) << error;
    ASSERT_EQ(job.events.size(), 2049u);
    job.frames = 4 * 8192;
    options.block = 8192;
    ZT_Test::CollectedAudio direct, module;
    Rendered report;
    ASSERT_TRUE(renderDirect(options, job, direct.sink(), report, error)) << error;
    options.vst3 = ZT_PULSEMIRE_BUNDLE;
    ASSERT_TRUE(renderVst3(options, job, module.sink(), report, error)) << error;
    EXPECT_EQ(report.lostEvents, 0);
    ASSERT_EQ(module.left.size(), direct.left.size());
    EXPECT_GT(peakOf(direct.left), 0.05f);
    EXPECT_EQ(module.left, direct.left);
    EXPECT_EQ(module.right, direct.right);

    const std::vector<std::string> lines = denseRenders(midi, (dir.path() / "d.wav").string());
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
}

// The loss report through the VST3 module, as the module's engine counts
// it: the same line as directly. 2,000 short notes in one block, 4,000
// note events for a buffer of 3,072, lose note ons both ways (the module's
// host passes them all). 1,800 controllers and 1,000 short notes lose
// nothing either way: every note event takes the place of a value, which
// is held over. (Controllers reach a VST3 module before notes, so the file
// gives them first.)
TEST(RenderJob, TheVst3PathReportsLostEventsAsTheEngineDoes) {
    ZT_Test::TempDir dir;
    const std::string wav = (dir.path() / "flood.wav").string();
    const std::vector<std::string> lines = denseRenders(denseMidi(dir, "notes.mid", 2000), wav);
    const std::string tail =
        " MIDI events lost: more than 3072 in one block of 8192 frames (a smaller --block "
        "spreads them)\n";
    ASSERT_EQ(lines[0].rfind("pulsemire-render: ", 0), 0u) << lines[0];
    ASSERT_GT(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
    EXPECT_GE(std::atol(lines[0].c_str() + std::strlen("pulsemire-render: ")), (4000 - 3072) / 2)
        << lines[0];
    EXPECT_EQ(lines[1], lines[0]) << "through the VST3 module";

    const std::vector<std::string> mixed =
        denseRenders(denseMidi(dir, "mixed.mid", 1000, 1800), wav);
    EXPECT_EQ(mixed[0], "");
    EXPECT_EQ(mixed[1], "") << "through the VST3 module";
}

// Only what was lost is counted: a full half of values, then 300 sustain
// pedal downs at one frame, repeats that change nothing (before: "299 MIDI
// events lost"), and a note that still plays and ends.
TEST(RenderJob, RepeatsThatChangeNothingAreNotCountedAsLost) {
    ZT_Test::TempDir dir;
    ZT_Test::MidiTrack track;
    for (int32_t i = 0; i < 3100; ++i)
        track.at(i == 0 ? 1 : 0, {uint8_t(0xA0 | (i / 128 % 16)), uint8_t(i % 128), 50});
    for (int32_t i = 0; i < 300; ++i) track.at(0, {0xB0, 64, 127});
    track.at(0, {0x90, 60, 100}).at(480, {0x80, 60, 0}).at(0, {0xB0, 64, 0}).end();
    const std::string midi =
        dir.write("pedal.mid", ZT_Test::midiText(ZT_Test::midiFile(0, 960, {track}))).string();
    const std::vector<std::string> lines = denseRenders(midi, (dir.path() / "p.wav").string());
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "") << "through the VST3 module";
}

// The program: a missing file is one line and exit code 1, a bad command
// line exit code 2.
TEST(RenderJob, TheProgramReportsFailuresInOneLine) {
    ZT_Test::TempDir dir;
    const auto log = dir.path() / "out.txt";
    const std::string missing = (dir.path() / "none.mid").string();
    ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        {ZT_RENDER_PROGRAM, "--midi", missing, "-o", (dir.path() / "x.wav").string()}, {}, log, 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("pulsemire-render: '" + missing + "': no such MIDI file\n"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(boost::filesystem::exists(dir.path() / "x.wav"));
    r = ZT_Test::runProgramWithOutput({ZT_RENDER_PROGRAM, "--demo"}, {}, log, 60);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("pulsemire-render: no output file: -o OUT.wav"), std::string::npos);
}

TEST(RenderJob, HelpPrintsTheUsageAndSucceeds) {
    for (const char* flag : {"--help", "-h"}) {
        std::ostringstream out, err;
        EXPECT_EQ(run({"--demo", flag}, out, err), 0) << flag;
        EXPECT_EQ(out.str(), usage()) << flag;
        EXPECT_EQ(err.str(), "") << flag;
    }
    EXPECT_NE(std::string(usage()).find("--quiet"), std::string::npos);
    ZT_Test::TempDir dir;
    const ZT_Test::ProgramRun r =
        ZT_Test::runProgramWithOutput({ZT_RENDER_PROGRAM, "--help"}, {}, dir.path() / "log", 60);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, usage());
}

// A folder that cannot be written is found before the render, which would
// otherwise have run for its whole length first; a failed render leaves no
// file and an existing output untouched.
TEST(RenderJob, TheOutputIsCheckedBeforeTheRender) {
    ZT_Test::TempDir dir;
    const std::string nowhere = (dir.path() / "missing/folder/out.wav").string();
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"--demo", "--seconds", "3600", "-o", nowhere}, out, err), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "no hour was rendered first";
    const std::string line = err.str();
    EXPECT_EQ(line.rfind("pulsemire-render: cannot write '" + nowhere + "': ", 0), 0u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

    // A patch that does not exist fails after the output was opened: the
    // existing output stays as it was and no temporary file is left.
    const std::string kept = dir.write("kept.wav", "old contents").string();
    std::ostringstream out2, err2;
    EXPECT_EQ(
        run({"--demo", "--patch", (dir.path() / "none.vpt").string(), "-o", kept}, out2, err2), 1);
    EXPECT_EQ(ZT_Test::readFile(kept), "old contents");
    EXPECT_EQ(renderTemporariesIn(dir.path()), std::vector<std::string>{});
}

// An output that cannot be written says which file and why, in words (the
// system's "System error : No such file or directory." is no help): when
// it is opened, and when the disk fills while it is written (a file size
// limit stands in for the full disk). No temporary file is left.
TEST(RenderJob, AnOutputThatCannotBeWrittenSaysWhyInWords) {
    ZT_Test::TempDir dir;
    const std::string base = dir.path().string();
    dir.write("file.txt", "a file");
    boost::filesystem::create_directories(dir.path() / "locked");
    dir.write("locked.wav", "old");
    struct Row {
        const char* why;
        std::string output;
        std::string reason;
        bool userOnly;  // the superuser writes anyway
    };
    const Row rows[] = {
        {"a folder that does not exist", base + "/missing/folder/out.wav",
         "the folder '" + base + "/missing/folder' does not exist", false},
        {"a file in the path", base + "/file.txt/out.wav",
         "'" + base + "/file.txt' is a file, not a folder", false},
        {"a folder without write permission", base + "/locked/out.wav",
         "you may not write into the folder '" + base + "/locked'", true},
        {"a file without write permission", base + "/locked.wav", "you may not change this file",
         true},
    };
    ::chmod((dir.path() / "locked").c_str(), 0555);
    ::chmod((dir.path() / "locked.wav").c_str(), 0444);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.userOnly && ::geteuid() == 0) continue;
        std::ostringstream out, err;
        EXPECT_EQ(run({"--demo", "--seconds", "0.1", "-o", row.output}, out, err), 1);
        EXPECT_EQ(err.str(),
                  "pulsemire-render: cannot write '" + row.output + "': " + row.reason + "\n");
    }
    ::chmod((dir.path() / "locked").c_str(), 0755);

    // The disk fills: half a second of audio (about 400 KB) does not fit in
    // 64 KiB.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string full = base + "/full.wav";
    std::ostringstream out, err;
    const int code = run({"--demo", "--seconds", "0.5", "--quiet", "-o", full}, out, err);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err.str(), "pulsemire-render: cannot write '" + full +
                             "': the file would grow larger than the system allows\n");
    EXPECT_FALSE(boost::filesystem::exists(full));
    EXPECT_EQ(renderTemporariesIn(dir.path()), std::vector<std::string>{});
}

// Ctrl-C (SIGINT), SIGTERM or SIGHUP (a closed terminal) while an hour
// renders: the program ends by that signal as soon as it has cleaned up, its temporary file is
// gone, and an output that was there before stays as it was.
TEST(RenderJob, ASignalStopsTheRenderAndRemovesItsPartialFile) {
    struct Case {
        int signal;
        bool existing;  // an output there before
    };
    const Case cases[] = {{SIGINT, false}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.existing ? ", existing output" : ""));
        ZT_Test::TempDir dir;
        const std::string output = (dir.path() / "hour.wav").string();
        if (c.existing) dir.write("hour.wav", "old contents");
        const pid_t pid = ZT_Test::startProgram(
            {ZT_RENDER_PROGRAM, "--demo", "--seconds", "3600", "--quiet", "-o", output});
        ASSERT_GT(pid, 0);
        // The temporary file is made after the handlers are in place; the
        // render then runs for minutes.
        EXPECT_TRUE(
            ZT_Test::waitUntil([&] { return !renderTemporariesIn(dir.path()).empty(); }, 120));
        ASSERT_EQ(::kill(pid, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, c.signal);
        EXPECT_EQ(renderTemporariesIn(dir.path()), std::vector<std::string>{});
        if (c.existing) {
            EXPECT_EQ(ZT_Test::readFile(output), "old contents");
        } else {
            EXPECT_FALSE(boost::filesystem::exists(output));
        }
    }
}

// A state that does not fit on the disk (a file size limit stands in for
// the full disk): the old state stays whole, the render fails with the
// reason, and no temporary file is left.
TEST(RenderJob, AStateThatDoesNotFitLeavesTheOldOne) {
    ZT_Test::TempDir dir;
    const std::string wav = (dir.path() / "short.wav").string();
    const std::string state = dir.write("state.vpt", "the old state").string();
    // 48 frames of WAV (472 bytes) fit in 2 KiB; the default patch's state
    // (about 6 KB) does not.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::ostringstream out, err;
    const int code =
        run({"--demo", "--seconds", "0.001", "--save-state", state, "-o", wav}, out, err);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 1) << out.str();
    EXPECT_EQ(err.str().rfind("pulsemire-render: cannot write '" + state + "': ", 0), 0u)
        << err.str();
    EXPECT_EQ(ZT_Test::readFile(state), "the old state");
    int files = 0;
    for (const auto& e : boost::filesystem::directory_iterator(dir.path())) {
        ++files;
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, 2);  // the WAV file and the old state

    // With room, the state is replaced whole.
    std::ostringstream out2, err2;
    ASSERT_EQ(run({"--demo", "--seconds", "0.001", "--save-state", state, "-o", wav}, out2, err2),
              0)
        << err2.str();
    EXPECT_EQ(ZT_Test::readFile(state).rfind("#ZT=Pulsemire", 0), 0u);
}

// The audio goes to the file as it is rendered; past WAV's 4 GiB of data
// the file is RF64.
TEST(RenderJob, TheFileIsWrittenAsTheRenderGoesAndRf64PastFourGiB) {
    EXPECT_FALSE(WavOutput::needsRf64(0));
    const int64_t wavFrames = int64_t(WavOutput::kMaxWavDataBytes / 8);
    EXPECT_FALSE(WavOutput::needsRf64(wavFrames));
    EXPECT_TRUE(WavOutput::needsRf64(wavFrames + 1));
    EXPECT_TRUE(WavOutput::needsRf64(int64_t(3600) * 384000)) << "the longest render there is";

    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "stream.wav").string();
    WavOutput wav;
    std::string error;
    ASSERT_TRUE(wav.open(path, 48000.0, 1000, error)) << error;
    EXPECT_FALSE(boost::filesystem::exists(path)) << "in place only when complete";
    const std::vector<float> left(500, 0.25f), right(500, -0.5f);
    ASSERT_TRUE(wav.write(left.data(), right.data(), 500, error)) << error;
    ASSERT_TRUE(wav.write(left.data(), right.data(), 500, error)) << error;
    ASSERT_TRUE(wav.finish(error)) << error;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<float> frames(2000);
    EXPECT_EQ(sf_readf_float(f, frames.data(), 1000), 1000);
    sf_close(f);
    EXPECT_EQ(frames[1998], 0.25f);
    EXPECT_EQ(frames[1999], -0.5f);
}

// Two renders to one name at once: each writes a temporary file of its own
// and the later one to finish puts its whole file in place (they used to
// share "OUT.partial": the first reported success over a file mixed from
// both, the second that the folder "." did not exist).
TEST(RenderJob, TwoRendersToOneNameLeaveOneWholeFile) {
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "same.wav").string();
    WavOutput first, second;
    std::string error;
    ASSERT_TRUE(first.open(path, 48000.0, 300, error)) << error;
    ASSERT_TRUE(second.open(path, 48000.0, 200, error)) << error;
    const std::vector<float> a(100, 0.25f), b(100, -0.5f);
    for (int block = 0; block < 3; ++block) {
        ASSERT_TRUE(first.write(a.data(), a.data(), 100, error)) << error;
        if (block < 2) ASSERT_TRUE(second.write(b.data(), b.data(), 100, error)) << error;
    }
    ASSERT_TRUE(first.finish(error)) << error;
    ASSERT_TRUE(second.finish(error)) << error;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> frames(size_t(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(f, frames.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_EQ(info.frames, 200) << "the second render's file, whole";
    EXPECT_EQ(std::count(frames.begin(), frames.end(), -0.5f), 400);
    EXPECT_EQ(renderTemporariesIn(dir.path()), std::vector<std::string>{});
}

// A temporary file that something else removed while the render ran: the
// render says so, not that the folder does not exist.
TEST(RenderJob, ATemporaryFileRemovedDuringTheRenderIsNamed) {
    ZT_Test::TempDir dir;
    const std::string path = (dir.path() / "lost.wav").string();
    WavOutput wav;
    std::string error;
    ASSERT_TRUE(wav.open(path, 48000.0, 100, error)) << error;
    const std::vector<std::string> temporaries = renderTemporariesIn(dir.path());
    ASSERT_EQ(temporaries.size(), 1u);
    const std::string temporary = (dir.path() / temporaries[0]).string();
    ASSERT_EQ(::unlink(temporary.c_str()), 0);
    const std::vector<float> x(100, 0.25f);
    ASSERT_TRUE(wav.write(x.data(), x.data(), 100, error)) << error;
    EXPECT_FALSE(wav.finish(error));
    EXPECT_EQ(error, "cannot write '" + path + "': its temporary file '" + temporary +
                         "' was removed before it could take its place");
    EXPECT_FALSE(boost::filesystem::exists(path));
}

// On a terminal a render that takes longer than a second shows how far it
// is, and erases the line when done; into a file or pipe nothing of it.
TEST(RenderJob, AProgressLineOnATerminalOnly) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        ProgressLine line(slave, 48000, 48000.0, 0.0);
        line.update(12000);
        line.finish();
        EXPECT_TRUE(line.wasShown());
    }
    // The terminal hands written bytes to the master side in pieces of its
    // own choosing (later under load), so read until the erase arrives.
    std::string shown;
    for (int tries = 0; tries < 50 && shown.find("\x1b[K") == std::string::npos; ++tries) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char text[256];
        const ssize_t n = read(master, text, sizeof text);
        if (n > 0) shown.append(text, size_t(n));
    }
    EXPECT_EQ(shown, "\rrendering 0.2 of 1.0 s (25%)\r\x1b[K");
    close(master);
    close(slave);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    {
        ProgressLine line(pipeEnds[1], 48000, 48000.0, 0.0);
        line.update(12000);
        EXPECT_FALSE(line.wasShown());
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // Not before the first second.
    ProgressLine late(STDERR_FILENO, 48000, 48000.0, 3600.0);
    late.update(12000);
    EXPECT_FALSE(late.wasShown());
}

// A render's output is looked at when the render begins and put in place
// when it ends, minutes later. A FIFO put at its name meanwhile was
// replaced by the WAV file: it stays now, the render says why in one
// line, and no temporary file is left. A folder link on the way pointed
// elsewhere meanwhile left the whole temporary file behind (147 MB after
// 400 s) with a message that it "was removed": the folder looked at keeps
// the file.
TEST(RenderJob, WhatTakesTheOutputsPlaceDuringTheRenderStays) {
    ZT_Test::TempDir dir;
    const std::vector<float> x(100, 0.25f);
    std::string error;
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over a file" : "a new file");
        const std::string path = (dir.path() / "fifo.wav").string();
        if (existed) ZT_Test::writeFile(path, "old");
        WavOutput wav;
        ASSERT_TRUE(wav.open(path, 48000.0, 100, error)) << error;
        ASSERT_TRUE(wav.write(x.data(), x.data(), 100, error)) << error;
        boost::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(wav.finish(error));
        EXPECT_EQ(error, "cannot write '" + path +
                             "': it changed while it was written (it is now a FIFO): not replaced");
        EXPECT_TRUE(ZT_Test::isFifo(path));
        EXPECT_EQ(ZT_Test::namesIn(dir.path()), std::vector<std::string>{"fifo.wav"});
        boost::filesystem::remove(path);
    }

    boost::filesystem::create_directories(dir.path() / "first");
    boost::filesystem::create_directories(dir.path() / "second");
    boost::filesystem::create_symlink("first", dir.path() / "current");
    WavOutput wav;
    ASSERT_TRUE(wav.open((dir.path() / "current/out.wav").string(), 48000.0, 100, error)) << error;
    ASSERT_TRUE(wav.write(x.data(), x.data(), 100, error)) << error;
    boost::filesystem::remove(dir.path() / "current");
    boost::filesystem::create_symlink("second", dir.path() / "current");
    ASSERT_TRUE(wav.finish(error)) << error;
    EXPECT_EQ(ZT_Test::namesIn(dir.path() / "first"), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(ZT_Test::namesIn(dir.path() / "second"), std::vector<std::string>{});
    SF_INFO info{};
    SNDFILE* f = sf_open((dir.path() / "first/out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 100);
    sf_close(f);
}
