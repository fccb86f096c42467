// The factory content: the checked-in bank and tuning files are what the
// program writes now; every patch loads into the product's engine with its
// meta block and is recognised as one of the product's patches; every patch
// plays one note through pulsemire-render, audibly and finitely; the tuning
// files read by an outside reader (python3's configparser) give the cents of
// our tables, which hold the intervals the tunings are known by.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/MidiFileBytes.h"
#include "tests/support/TestSupport.h"
#include "tools/FactoryBank/ZT_FactoryBank.h"

namespace fs = boost::filesystem;
namespace bank = Pulsemire::FactoryBank;

namespace {

fs::path factoryBankContent() {
    return ZT_Test::sourceDir() / "Content";
}

TEST(FactoryBank, TheCheckedInContentIsWhatTheProgramWritesNow) {
    std::vector<std::string> problems;
    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        bank::writeContent(factoryBankContent(), factoryBankContent() / bank::kScriptsFolder,
                           problems);
        EXPECT_TRUE(problems.empty()) << problems.front();
        return;
    }
    const std::vector<std::string> differing = bank::compareContent(factoryBankContent(), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::string list;
    for (const std::string& d : differing) list += "\n  " + d;
    EXPECT_TRUE(differing.empty())
        << "the factory content is out of date: run build/test/bin/pulsemire-factory-bank "
           "--write (or this test with ZT_UPDATE_GOLDENS=1):"
        << list;
    EXPECT_GE(bank::patches().size(), 40u);
}

// The text of a complex (text) core parameter.
std::string factoryBankText(Pulsemire_AudioMan& engine, const char* name) {
    const ZT_parameter* r = engine.findParameter("PCore", name);
    if (!r) return "?";
    const auto* text = static_cast<const char*>(engine.getParameterValueComplex(r->ParamID));
    return text ? text : "";
}

TEST(FactoryBank, EveryPatchLoadsWithItsMetaBlockAndIsOneOfTheProductsPatches) {
    ZT_Test::ScopedHome home;
    for (const bank::Patch& patch : bank::patches()) {
        const fs::path file = factoryBankContent() / bank::patchPath(patch);
        std::string text;
        ASSERT_TRUE(ZT_STD::readWholeFile(file, text)) << file;

        ZT_Parser::MetaText meta;
        ZT_Parser::MetaDelegate reader(meta);
        ZT_Parser::parse(text, reader);
        EXPECT_EQ(meta.bank, "Factory") << patch.name;
        EXPECT_EQ(meta.author, "Vorn") << patch.name;
        EXPECT_FALSE(meta.description.empty()) << patch.name;

        const ZT_Parser::TypeScanResult type =
            ZT_Parser::determinteTypeFromFile(file.string(), "Pulsemire");
        EXPECT_EQ(type.kind, ZT_Clipboard::kPatch) << patch.name;
        EXPECT_EQ(type.product, "Pulsemire") << patch.name;

        // Text to the end: the zero bytes the engine's state carries (its
        // terminator, padding or the byte a host's buffer counts) are left
        // out, and the reader needs none of them: with them, the engine
        // reads the same state.
        EXPECT_EQ(text.find('\0'), std::string::npos) << patch.name;
        ZT_Test::EngineDriver<Pulsemire_AudioMan> padded(Pulsemire_AudioMan::kProductID);
        padded.engage();
        const std::string withZeros = text + std::string(2, '\0');
        padded.audioMan.setStateInfo(withZeros.data(), int32_t(withZeros.size()), 0);

        ZT_Test::EngineDriver<Pulsemire_AudioMan> driver(Pulsemire_AudioMan::kProductID);
        driver.engage();
        Pulsemire_AudioMan& engine = driver.audioMan;
        engine.setStateInfo(text.data(), int32_t(text.size()), 0);
        int32_t length = 0, paddedLength = 0;
        const char* state = engine.getStateInfo(&length, 0, nullptr);
        const std::string read(state, size_t(length));
        const char* paddedState = padded.audioMan.getStateInfo(&paddedLength, 0, nullptr);
        EXPECT_EQ(read, std::string(paddedState, size_t(paddedLength))) << patch.name;
        EXPECT_EQ(factoryBankText(engine, "MetaB"), "Factory") << patch.name;
        EXPECT_EQ(factoryBankText(engine, "MetaA"), "Vorn") << patch.name;
        // The values of the table are the engine's after loading (the last
        // of a parameter named twice).
        std::map<std::pair<std::string, std::string>, float> values;
        std::istringstream modules(patch.values);
        std::string entry;
        while (std::getline(modules, entry, ';')) {
            std::istringstream words(entry);
            std::string module, pair;
            words >> module;
            while (words >> pair) {
                const size_t eq = pair.find('=');
                values[{module, pair.substr(0, eq)}] = std::strtof(pair.c_str() + eq + 1, nullptr);
            }
        }
        int checked = 0;
        for (const auto& [name, value] : values) {
            const ZT_parameter* r = engine.findParameter(name.first.c_str(), name.second.c_str());
            ASSERT_NE(r, nullptr) << patch.name << ": " << name.first << " " << name.second;
            EXPECT_NEAR(engine.getParameterValue(r->ParamID, false), value, 0.006)
                << patch.name << ": " << name.first << " " << name.second;
            ++checked;
        }
        EXPECT_GT(checked, 3) << patch.name;
    }
}

// A MIDI file of one note of the patch at 120 beats per minute.
std::string factoryBankNote(const fs::path& folder, const bank::Patch& patch) {
    const uint32_t off = uint32_t(std::lround(patch.holdSeconds * 960.0));  // 960 ticks per second
    ZT_Test::MidiTrack track;
    track
        .tempo(0, 500000)  // 500,000 us per quarter, 480 ticks each
        .at(0, {0x90, uint8_t(patch.key), 100})
        .at(off, {0x80, uint8_t(patch.key), 0})
        .end();
    return ZT_Test::writeFile(folder / "note.mid",
                              ZT_Test::midiText(ZT_Test::midiFile(0, 480, {track})))
        .string();
}

class FactoryBankPlays : public ::testing::TestWithParam<size_t> {};

TEST_P(FactoryBankPlays, OneNoteThroughTheRenderProgram) {
    const bank::Patch& patch = bank::patches()[GetParam()];
    ZT_Test::TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    const std::string seconds = std::to_string(patch.holdSeconds + patch.tailSeconds);
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {ZT_RENDER_PROGRAM, "--patch", (factoryBankContent() / bank::patchPath(patch)).string(),
         "--midi", factoryBankNote(dir.path(), patch), "--seconds", seconds, "-o", wav},
        {}, dir.path() / "log.txt", 120);
    ASSERT_EQ(run.status, 0) << patch.name << "\n" << run.output;

    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(info.channels, 2);
    std::vector<float> frames(size_t(2 * info.frames));
    ASSERT_EQ(sf_readf_float(f, frames.data(), info.frames), info.frames);
    sf_close(f);
    const size_t hold = std::min(frames.size(), size_t(2 * patch.holdSeconds * info.samplerate));
    float peak = 0.0f;
    double energy = 0.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(std::isfinite(frames[i])) << patch.name << " at " << i / 2;
        peak = std::max(peak, std::fabs(frames[i]));
        if (i < hold) energy += double(frames[i]) * frames[i];
    }
    const double rms = std::sqrt(energy / double(hold));
    // Audible, and with the headroom a chord needs.
    EXPECT_GT(peak, 0.05f) << patch.name;
    EXPECT_LT(peak, 0.5f) << patch.name;
    EXPECT_GT(20.0 * std::log10(rms), -45.0) << patch.name;
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryBankPlays,
                         ::testing::Range<size_t>(0, bank::patches().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = bank::patches()[info.param].name;
                             name.erase(
                                 std::remove_if(name.begin(), name.end(),
                                                [](char c) { return !std::isalnum(uint8_t(c)); }),
                                 name.end());
                             return name;
                         });

TEST(FactoryBank, TuningTablesHoldThePublishedIntervals) {
    const std::vector<bank::Tuning> tunings = bank::tunings();
    ASSERT_EQ(tunings.size(), 5u);
    auto interval = [&](size_t tuning, int from, int to) {
        return tunings[tuning].cents[size_t(to)] - tunings[tuning].cents[size_t(from)];
    };
    for (const bank::Tuning& t : tunings) {
        EXPECT_DOUBLE_EQ(t.cents[60], 6000.0) << t.name;  // every C keeps its pitch
        EXPECT_NEAR(t.cents[72] - t.cents[60],
                    t.name.rfind("19", 0) == 0 ? 1200.0 * 12 / 19 : 1200.0, 1e-9)
            << t.name;
        for (int n = 1; n < 128; ++n) EXPECT_GT(t.cents[n], t.cents[n - 1]) << t.name << " " << n;
    }
    EXPECT_DOUBLE_EQ(tunings[0].cents[69], 6900.0);         // A at 440 Hz
    EXPECT_NEAR(interval(1, 60, 64), 386.3137, 1e-4);       // just major third 5/4
    EXPECT_NEAR(interval(1, 60, 67), 701.9550, 1e-4);       // pure fifth 3/2
    EXPECT_NEAR(interval(1, 62, 69), 680.4487, 1e-4);       // the wolf fifth D-A of 40/27
    EXPECT_NEAR(interval(2, 60, 64), 407.8200, 1e-4);       // Pythagorean ditone 81/64
    EXPECT_NEAR(interval(2, 66, 61 + 12), 678.4950, 1e-4);  // its wolf F sharp - D flat
    EXPECT_NEAR(interval(3, 60, 67), 696.5784, 1e-4);       // quarter-comma fifth
    EXPECT_NEAR(interval(3, 60, 64), 386.3137, 1e-4);       // with pure major thirds
    EXPECT_NEAR(interval(4, 60, 61), 63.1579, 1e-4);        // 19-EDO step
}

TEST(FactoryBank, TuningFilesReadByConfigParserGiveOurCents) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    ZT_Test::TempDir dir;
    const std::string script =
        "import configparser, sys\n"
        "for path in sys.argv[1:]:\n"
        "    c = configparser.ConfigParser()\n"
        "    with open(path, encoding='ascii') as f:\n"
        "        c.read_file(f)\n"
        "    for n in range(128):\n"
        "        print(path, n, c['Tuning']['note %d' % n], repr(c.getfloat('Exact Tuning', 'note "
        "%d' % n)))\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    const std::vector<bank::Tuning> tunings = bank::tunings();
    for (const bank::Tuning& t : tunings) {
        argv.push_back((factoryBankContent() / bank::tuningPath(t)).string());
    }
    const ZT_Test::ProgramRun run =
        ZT_Test::runProgramWithOutput(argv, {}, dir.path() / "cents.txt", 60);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t read = 0;
    while (std::getline(lines, line)) {
        // "<path> <note> <whole cents> <exact cents>"; the path may hold blanks.
        std::istringstream back(line.substr(line.find(".tun ") + 5));
        int note = -1;
        long whole = 0;
        double exact = 0.0;
        ASSERT_TRUE(back >> note >> whole >> exact) << line;
        const bank::Tuning& t = tunings[read / 128];
        ASSERT_EQ(note, int(read % 128)) << line;
        EXPECT_EQ(whole, std::lround(t.cents[size_t(note)])) << t.name << " note " << note;
        EXPECT_NEAR(exact, t.cents[size_t(note)], 5e-7) << t.name << " note " << note;
        ++read;
    }
    EXPECT_EQ(read, 128 * tunings.size());
}

}  // namespace
