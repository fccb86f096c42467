// The render host's job: its command line, MIDI files written by libsmf,
// patch files, the WAV file read back by libsndfile, the state saved after
// a render and loaded into the next, the VST3 path, and the program's
// failures as a user meets them.
#include <gtest/gtest.h>
#include <smf.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "tools/Render/ZT_RenderJob.h"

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
    const std::string path = (dir.path() / "one.mid").string();
    smf_t* smf = smf_new();
    smf_track_t* track = smf_track_new();
    smf_add_track(smf, track);
    EXPECT_EQ(smf_set_ppqn(smf, 96), 0);
    // 600,000 us per quarter note: 100 beats per minute.
    uint8_t tempo[] = {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0};
    smf_track_add_event_pulses(track, smf_event_new_from_pointer(tempo, sizeof tempo), 0);
    // 0.5 s = 80 pulses at 96 per 0.6 s quarter.
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(0x90, 69, 100), 80);
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(0xB0, 1, 64), 120);
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(0xE0, 0, 80), 140);
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(0x80, 69, 0), 240);
    const int saved = smf_save(smf, path.c_str());
    smf_delete(smf);
    EXPECT_EQ(saved, 0);
    return path;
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
        {{"--loud", "-o", "a.wav"}, "unknown argument --loud"},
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
    EXPECT_EQ(error, text + " is not a standard MIDI file");
    EXPECT_FALSE(
        readMidiFile((dir.path() / "none.mid").string(), 48000.0, events, end, tempo, error));
    EXPECT_EQ(error, "cannot read " + (dir.path() / "none.mid").string());
}

TEST(RenderJob, PatchFilesAreCheckedBeforeTheEngineSeesThem) {
    ZT_Test::TempDir dir;
    std::string text, error;
    EXPECT_FALSE(readPatchFile(dir.write("empty.vpt", "").string(), text, error));
    EXPECT_NE(error.find("is empty"), std::string::npos);
    EXPECT_FALSE(readPatchFile(dir.write("a.vpt", "\x89PNG\r\n").string(), text, error));
    EXPECT_NE(error.find("is not a patch text"), std::string::npos);
    EXPECT_TRUE(readPatchFile(dir.write("b.vpt", "#ZT=Velmora\n").string(), text, error));
    EXPECT_EQ(text, "#ZT=Velmora\n");
    // A preset with its meta block in front, as presets are saved.
    const std::string preset = "/*@Meta\n\nBank:\n'Factory'\n\n*/\n#ZT=Pulsemire\n";
    EXPECT_TRUE(readPatchFile(dir.write("c.vpt", preset).string(), text, error)) << error;
    EXPECT_EQ(text, preset);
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
    Rendered replay;
    ASSERT_TRUE(renderDirect(options, job, replay, error)) << error;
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
    Rendered rendered, direct;
    std::string error;
    ASSERT_TRUE(renderVst3(options, job, rendered, error)) << error;
    ASSERT_EQ(rendered.left.size(), 48000u);
    ASSERT_EQ(rendered.right.size(), 48000u);
    for (float v : rendered.left) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(*std::max_element(rendered.left.begin(), rendered.left.end()), 0.05f);

    Options plain = options;
    plain.vst3.clear();
    ASSERT_TRUE(renderDirect(plain, job, direct, error)) << error;
    ASSERT_EQ(direct.left.size(), rendered.left.size());
    float difference = 0.0f;
    for (size_t i = 0; i < direct.left.size(); ++i)
        difference = std::max({difference, std::fabs(direct.left[i] - rendered.left[i]),
                               std::fabs(direct.right[i] - rendered.right[i])});
    EXPECT_LT(difference, 1e-4f);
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
    EXPECT_NE(r.output.find("pulsemire-render: cannot read " + missing + "\n"), std::string::npos)
        << r.output;
    EXPECT_FALSE(boost::filesystem::exists(dir.path() / "x.wav"));
    r = ZT_Test::runProgramWithOutput({ZT_RENDER_PROGRAM, "--demo"}, {}, log, 60);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("pulsemire-render: no output file: -o OUT.wav"), std::string::npos);
}
