// The event floods of tests/support/EventFloods.h through the engine built
// directly, as pulsemire-render plays a MIDI file: held notes, then one
// block with more events than the engine queues for a block, the events
// that end the notes last. Every note ends: its release falls below
// -70 dBFS within the time a plain release takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/CollectedAudio.h"
#include "tests/support/EventFloods.h"
#include "tools/Render/ZT_RenderJob.h"

using namespace ZT_Render;

namespace {

// The peak of both channels over frames [from, to).
float floodPeak(const ZT_Test::CollectedAudio& audio, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, audio.left.size()); ++i)
        peak = std::max({peak, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
    return peak;
}

}  // namespace

TEST(EventFloodRender, EveryHeldNoteEndsThroughTheEngine) {
    using namespace ZT_Test;
    for (const EventFlood& flood : eventFloods()) {
        SCOPED_TRACE(flood.why);
        Options options;
        options.rate = kFloodRate;
        options.block = kFloodBlock;
        Job job;
        for (const FloodMessage& m : flood.messages) {
            Event e;
            e.frame = m.frame;
            std::copy(m.bytes, m.bytes + 3, e.bytes);
            e.length = (m.bytes[0] & 0xF0) == 0xD0 ? 2 : 3;
            job.events.push_back(e);
        }
        const size_t released = size_t(kFloodEndFrame + kFloodReleaseSeconds * kFloodRate);
        job.frames = int64_t(released) + kFloodRate / 2;
        CollectedAudio audio;
        Rendered report;
        std::string error;
        ASSERT_TRUE(renderDirect(options, job, audio.sink(), report, error)) << error;
        EXPECT_GT(floodPeak(audio, kFloodBlock, size_t(kFloodEndFrame)), 0.05f)
            << "the notes sound until the flood ends them";
        const float after = floodPeak(audio, released, audio.left.size());
        EXPECT_LT(after, floodSilence()) << 20.0 * std::log10(double(after)) << " dBFS";
    }
}
