// An outside oracle: Debian's Ardour VST3 scanner (package ardour) loads the
// test module in its own process, calls every entry point and interface a
// host uses to index a plug-in, and writes what it found to a cache file.
// The module it gets is the uninstrumented copy the sanitizer build makes
// (ZT_VST3_TEST_PLAIN_BUNDLE), since a sanitizer-built module cannot load
// into a process without the sanitizer runtime. Skipped, with a message,
// where ardour is not installed.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <string>

TEST(Vst3Scanner, ArdourIndexesTheTestModule) {
    const ZT_Test::Vst3Scan scan = ZT_Test::scanWithArdour(ZT_VST3_TEST_PLAIN_BUNDLE);
    if (!scan.installed) GTEST_SKIP() << scan.skipMessage();
    const ZT_Test::ProgramRun& run = scan.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Found Plugin: ZT Test Sine"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Found Plugin: ZT Test Gain"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;

    // The cache file is what Ardour's plug-in manager reads later.
    const std::string& index = scan.index;
    ASSERT_FALSE(index.empty()) << run.output;
    EXPECT_NE(index.find("uid=\"5A54536E53696E6550726F6300000001\" name=\"ZT Test Sine\" "
                         "vendor=\"Zentrix Test\" category=\"Instrument|Synth\" version=\"1.0.0\" "
                         "sdk-version=\"VST 3.7.0\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("n_inputs=\"0\" n_outputs=\"2\" n_aux_inputs=\"0\" n_aux_outputs=\"0\" "
                         "n_midi_inputs=\"1\" n_midi_outputs=\"0\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("name=\"ZT Test Gain\" vendor=\"Zentrix Test\" category=\"Fx\""),
              std::string::npos)
        << index;
}
