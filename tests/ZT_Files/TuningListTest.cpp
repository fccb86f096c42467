// Tuning files through a tuning list into the engine's tuning table
// ("MTunT" of the voice circuit): the product's own files against python3's
// configparser, and a retuned note measured in the rendered sound.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

using namespace ZT_Test;

// The table an outside reader makes of a tuning file: every note at its
// equal-tempered pitch, then "[Tuning]", then "[Exact Tuning]" (cents / 100),
// each at most 150.
constexpr const char* kConfigParserTuning = R"(
import configparser, sys
for path in sys.argv[1:]:
    p = configparser.ConfigParser(strict=False, interpolation=None)
    p.read(path, encoding='latin-1')
    table = [float(n) for n in range(128)]
    for section in ('Tuning', 'Exact Tuning'):
        if p.has_section(section):
            for key, value in p.items(section):
                words = key.split()
                if len(words) == 2 and words[0] == 'note' and 0 <= int(words[1]) < 128:
                    table[int(words[1])] = float(value) / 100.0
    print(' '.join(repr(min(v, 150.0)) for v in table))
)";

// The fundamental of a periodic stretch from `from` on, by its
// autocorrelation: the first lag whose correlation comes within 10 % of the
// best between 20 Hz and 2 kHz, refined between samples by a parabola.
double periodFrequencyTL(const std::vector<float>& x, size_t from, double rate) {
    const size_t n = 12000, lo = size_t(rate / 2000.0), hi = size_t(rate / 20.0);
    if (x.size() < from + n + hi + 1) return 0.0;
    std::vector<double> r(hi + 2, 0.0);
    for (size_t lag = lo - 1; lag <= hi + 1; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += double(x[from + i]) * double(x[from + i + lag]);
        r[lag] = sum;
    }
    const double best = *std::max_element(r.begin() + long(lo), r.begin() + long(hi) + 1);
    for (size_t lag = lo; lag <= hi; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double d = a - 2.0 * b + c;
            const double shift = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
            return rate / (double(lag) + shift);
        }
    }
    return 0.0;
}

class TuningRigTL {
public:
    TuningRigTL() {
        table = host.findParameter("VCC", "MTunT");
        list.tuningParameterIndex = table ? table->ParamID : -1;
    }
    std::vector<float> engineTable() {
        const auto* t =
            static_cast<const float*>(host.engine().getParameterValueComplex(table->ParamID));
        return std::vector<float>(t, t + 128);
    }
    void setValue(const char* name, float value) {
        ZT_parameter* p = host.findParameter("VCC", name);
        ASSERT_NE(p, nullptr) << name;
        host.setParameterValue(p->ParamID, false, value);
    }
    // The frequency of note 69 held for a second at 48 kHz, measured over
    // its last half.
    double noteFrequency() {
        ZT_AudioMan& engine = host.engine();
        ZT_RenderInfo* info = engine.getRenderInfo();
        info->sampleRate = 48000.0f;
        info->invSampleRate = float(1.0 / 48000.0);
        info->sampleRateD = 48000.0;
        info->invSampleRateD = 1.0 / 48000.0;
        info->intSampleRate = 48000;
        engine.setOption(1, 0);
        engine.reset();
        engine.addMidiEvent(ZT_MidiEvent_Note, 0, 0, 69.0f, 100.0f);
        std::vector<float> out, left(512), right(512);
        for (int block = 0; block < 94; ++block) {
            for (int32_t c = 0; c < ZT_MAX_CHANNELS; ++c) {
                info->inputs[c] = info->sideChains[c] = info->outputs[c] = nullptr;
            }
            info->outputs[0] = left.data();
            info->outputs[1] = right.data();
            info->frameCount = 512;
            engine.render();
            out.insert(out.end(), left.begin(), left.end());
        }
        engine.addMidiEvent(ZT_MidiEvent_Note, 0, 0, 69.0f, 0.0f);
        return periodFrequencyTL(out, out.size() / 2, 48000.0);
    }

    ScopedHome home;
    EngineHost host;
    RecordingEditor editor{&host};
    ModulePresetList list{&editor, "Tuning", "Tuning", ModulePresetList::kTunings, 64};
    ZT_parameter* table = nullptr;
};

}  // namespace

TEST(Tuning, TheProductsTuningFilesSetTheEngineTableAsConfigparserReadsThem) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    TuningRigTL rig;
    ASSERT_NE(rig.table, nullptr);
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", kConfigParserTuning};
    std::vector<fs::path> files;
    for (const fs::directory_entry& e :
         fs::directory_iterator(sourceDir() / "Content" / "Vorn" / "Tunefiles"))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 5u);
    // A file of our own with both sections, a comment and a clamp besides.
    const fs::path own = writeFile(rig.home.home() / "Own.tun",
                                   "[Exact Tuning]\nnote 69 = 6950.5\n[Tuning]\n; note 1 = 5\n"
                                   "note 69 = 6900\nnote 127 = 20000\nnote 3 = -250\n");
    files.push_back(own);
    for (const fs::path& f : files) argv.push_back(f.string());
    const ProgramRun run = runProgramWithOutput(argv, {}, rig.home.home() / "oracle.txt", 30);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    for (const fs::path& f : files) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << f;
        std::istringstream values(line);
        rig.list.loadPresetByPath(f.string());
        const std::vector<float> table = rig.engineTable();
        for (int n = 0; n < 128; ++n) {
            double expected = 0.0;
            values >> expected;
            ASSERT_NEAR(table[size_t(n)], expected, 1e-4) << f.filename() << " note " << n;
        }
    }
}

TEST(Tuning, AFiftyCentTuningRaisesTheRenderedNoteByAQuarterTone) {
    TuningRigTL rig;
    ASSERT_NE(rig.table, nullptr);
    rig.setValue("Drft", 0.0f);  // no random drift in either measurement
    rig.setValue("MTunS", 1.0f);
    const double untuned = rig.noteFrequency();
    // Every key a quarter tone up (the voice circuit looks the table up
    // after its transposition, so one retuned key would not do).
    std::string text = "[Tuning]\n";
    for (int n = 0; n < 128; ++n)
        text += "note " + std::to_string(n) + "=" + std::to_string(n * 100 + 50) + "\n";
    const fs::path file = writeFile(rig.home.home() / "Up.tun", text);
    rig.list.loadPresetByPath(file.string());
    EXPECT_FLOAT_EQ(rig.engineTable()[69], 69.5f);
    const double tuned = rig.noteFrequency();
    ASSERT_GT(untuned, 20.0);
    EXPECT_NEAR(tuned / untuned, std::pow(2.0, 50.0 / 1200.0), 0.001 * std::pow(2.0, 50.0 / 1200.0))
        << untuned << " Hz, then " << tuned << " Hz";
}
