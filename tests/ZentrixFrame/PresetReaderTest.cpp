// The engine reads its own patch texts and hands every other preset file to
// the reader its front end gave it: without one it refuses them, a reader's
// refusal is logged with the reader's reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZentrixFrame/ZT_PresetReader.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/ProductEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextChecks.h"

namespace {

using namespace ZT_Test;

// Reads ".step" files: a file "7" holds the state "Step=7", an empty one is
// refused.
class StepFileReader : public ZT_PresetReader {
public:
    bool readsExtension(const std::string& extension) const override {
        return extension == ".step";
    }
    bool readState(const char* path, int32_t pluginID, std::vector<uint8_t>& state,
                   std::string& error) const override {
        asked.push_back(pluginID);
        const std::string step = readFile(path);
        if (step.empty()) {
            error = "no step in the file";
            return false;
        }
        const std::string text = "#cm=OSC1\nStep=" + step + "\n";
        state.assign(text.begin(), text.end());
        return true;
    }
    mutable std::vector<int32_t> asked;
};

TEST(PresetReader, OtherFilesGoToTheReaderOrAreRefused) {
    LogCapture log;
    const TempDir dir;
    const std::string seven = dir.write("a.step", "7").string();
    const std::string empty = dir.write("b.step", "").string();
    const std::string text = dir.write("c.vpt", "#cm=OSC1\nStep=3\n").string();

    ProductEngine without(named("NoReader"));
    EXPECT_FALSE(without.audioMan().loadPreset(seven.c_str()));
    EXPECT_TRUE(contains(log.text(), "a.step' - not a preset file type"));
    EXPECT_TRUE(without.audioMan().loadPreset(text.c_str())) << "patch texts need no reader";
    EXPECT_EQ(without.patch.value("OSC1", "Step"), 3.0f);

    StepFileReader reader;
    ProductSetup setup = named("StepReader");
    setup.before = [&](TestEngine& e) { e.audioMan.setPresetReader(&reader); };
    ProductEngine with(setup);
    EXPECT_TRUE(with.audioMan().loadPreset(seven.c_str()));
    EXPECT_EQ(with.patch.value("OSC1", "Step"), 7.0f);
    ASSERT_FALSE(reader.asked.empty());
    EXPECT_EQ(reader.asked.back(), with.audioMan().getPluginID());
    EXPECT_FALSE(with.audioMan().loadPreset(empty.c_str()));
    EXPECT_TRUE(contains(log.text(), "b.step' - no step in the file"));
    EXPECT_EQ(with.patch.value("OSC1", "Step"), 7.0f) << "a refused file changes nothing";
}

}  // namespace
