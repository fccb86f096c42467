// The render host's VST3 loading: a module opened through its entry points
// and played with notes and parameter changes at exact frames across block
// boundaries (checked on the test module's sine instrument, whose output
// shows every event's frame), the product's own module, state, and the
// failures a command line can cause.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ZentrixFrame/LogCapture.h"
#include "tools/RenderHost/ZT_Vst3Renderer.h"

using ZT_RenderHost::Vst3Event;
using ZT_RenderHost::Vst3Options;
using ZT_RenderHost::Vst3Renderer;

namespace {

Vst3Options options(const std::string& bundle, int32_t block) {
    Vst3Options o;
    o.bundle = bundle;
    o.blockSize = block;
    o.sampleRate = 48000.0;
    return o;
}

Vst3Event note(Vst3Event::Kind kind, int64_t frame) {
    Vst3Event e;
    e.kind = kind;
    e.frame = frame;
    e.pitch = 69;
    return e;
}

}  // namespace

TEST(Vst3Renderer, EventsLandOnTheirFramesAcrossBlocks) {
    std::string error;
    auto r = Vst3Renderer::open(options(ZT_VST3_TEST_BUNDLE, 256), error);
    ASSERT_TRUE(r) << error;
    ASSERT_EQ(r->outputChannels(), 2);
    Vst3Event silence;
    silence.kind = Vst3Event::kParameter;
    silence.frame = 2000;  // the sine's gain (parameter 0) to 0 at frame 2000
    silence.id = 0;
    silence.value = 0.0;
    std::vector<std::vector<float>> out;
    // Given out of order: the renderer sorts them.
    ASSERT_TRUE(
        r->render({note(Vst3Event::kNoteOff, 3000), silence, note(Vst3Event::kNoteOn, 1000)}, 4000,
                  out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), 4000u);
    for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(out[0][size_t(i)], 0.0f) << i;
    EXPECT_NE(out[0][1001], 0.0f) << "the note starts at frame 1000 (block 3, offset 232)";
    EXPECT_NE(out[0][1999], 0.0f);
    for (int64_t i = 2000; i < 4000; ++i) ASSERT_EQ(out[0][size_t(i)], 0.0f) << i;

    // A second call continues the same instance; its frames count afresh.
    ASSERT_TRUE(r->render({note(Vst3Event::kNoteOn, 10)}, 300, out, error)) << error;
    EXPECT_EQ(out[0].size(), 4300u);
}

// More points of one parameter in a block than a queue takes (a dense
// controller sweep in a long block): thinned, not refused, the first and
// the last point kept at their frames.
TEST(Vst3Renderer, ManyPointsOfAParameterInOneBlockAreThinned) {
    std::string error;
    auto r = Vst3Renderer::open(options(ZT_VST3_TEST_BUNDLE, 4096), error);
    ASSERT_TRUE(r) << error;
    std::vector<Vst3Event> events = {note(Vst3Event::kNoteOn, 0)};
    for (int i = 0; i < 200; ++i) {
        Vst3Event gain;
        gain.kind = Vst3Event::kParameter;
        gain.frame = 20 * i;
        gain.id = 0;
        gain.value = i == 199 ? 0.0 : (i % 2 ? 0.5 : 1.0);
        events.push_back(gain);
    }
    std::vector<std::vector<float>> out;
    ASSERT_TRUE(r->render(events, 4096, out, error)) << error;
    EXPECT_NE(out[0][100], 0.0f);
    EXPECT_NE(out[0][3979], 0.0f);
    for (size_t i = 3980; i < 4096; ++i) ASSERT_EQ(out[0][i], 0.0f) << i;
}

TEST(Vst3Renderer, PlaysTheProductModuleAndKeepsItsState) {
    ZT_Test::LogCapture log;
    std::string error;
    auto r = Vst3Renderer::open(options(ZT_PULSEMIRE_BUNDLE, 512), error);
    ASSERT_TRUE(r) << error;
    Vst3Event bend;
    bend.kind = Vst3Event::kParameter;
    bend.frame = 700;
    bend.id = 200000 + 16 * 129;
    bend.value = 0.75;
    std::vector<std::vector<float>> out;
    ASSERT_TRUE(r->render({note(Vst3Event::kNoteOn, 100), bend, note(Vst3Event::kNoteOff, 1500)},
                          2000, out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].size(), 2000u);
    for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));

    std::vector<uint8_t> state;
    ASSERT_TRUE(r->saveState(state, error)) << error;
    ASSERT_GT(state.size(), 4u);
    auto other = Vst3Renderer::open(options(ZT_PULSEMIRE_BUNDLE, 512), error);
    ASSERT_TRUE(other) << error;
    // As a project, so that the instance settings ("Slice", the render
    // position, among them) are taken whatever the clock says.
    EXPECT_TRUE(other->loadState(state, error, ZT_Vst3::StateType::kProject)) << error;
    std::vector<uint8_t> again;
    ASSERT_TRUE(other->saveState(again, error)) << error;
    EXPECT_EQ(again, state);
    EXPECT_FALSE(other->loadState({1, 0, 0, 0, 'x'}, error));
    EXPECT_NE(error.find("setState answered"), std::string::npos) << error;
}

TEST(Vst3Renderer, RefusesWhatItCannotLoad) {
    std::string error;
    EXPECT_FALSE(Vst3Renderer::open(options("/no/such/Thing.vst3", 512), error));
    EXPECT_NE(error.find("/no/such/Thing"), std::string::npos) << error;
    Vst3Options named = options(ZT_VST3_TEST_BUNDLE, 512);
    named.className = "No Such Class";
    error.clear();
    EXPECT_FALSE(Vst3Renderer::open(named, error));
    EXPECT_NE(error.find("No Such Class"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(Vst3Renderer::open(options(ZT_VST3_TEST_BUNDLE, 0), error));
    EXPECT_FALSE(error.empty());
}

TEST(Vst3Renderer, DefaultBundleIsTheBuildsOwn) {
    EXPECT_EQ(ZT_RenderHost::defaultVst3Bundle("/src/build/release/bin/pulsemire-render"),
              "/src/build/release/bin/../plugins/Pulsemire.vst3");
    EXPECT_EQ(ZT_RenderHost::defaultVst3Bundle("pulsemire-render"), "./../plugins/Pulsemire.vst3");
}
