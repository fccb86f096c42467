// What the render path costs:
//  - one render call per block size, through the 16-frame latency buffer
//    and (for whole units) without it, over an engaged engine whose main
//    loop runs 8 stereo gain modules, with a note on and off per block; the
//    items are frames, so items/s gives the cost per frame;
//  - the block's event work on a full half of 3,072 events: the stable
//    sort of events in random order, of events already in order (the
//    usual case, detected in one pass), and the duplicate-note scan, over
//    events in random order and over one frame of 3,072 note ons (the
//    densest frame a block holds: every note on there has the rest of the
//    frame to count).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_MidiEventBuffer.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "bench/BenchModules.h"

namespace {

using ZT_Bench::Gain;

class BenchEngine : public ZT_AudioMan {
public:
    BenchEngine() : ZT_AudioMan(nullptr, 10) {}
    void createModules() override {
        for (int i = 0; i < 8; ++i) {
            char name[32];
            ZT_STD::snprintv(name, sizeof name, "G%d: Gain", i);
            createMainLoop(new Gain(this, name));
        }
    }
};

struct Engine {
    explicit Engine(bool latencyBuffer) {
        engine.setRunLoop(&loop);
        engine.engage();
        ZT_RenderInfo* info = engine.getRenderInfo();
        info->sampleRate = 48000.0f;
        info->invSampleRate = 1.0f / 48000.0f;
        info->sampleRateD = 48000.0;
        info->invSampleRateD = 1.0 / 48000.0;
        info->intSampleRate = 48000;
        engine.setOption(1, latencyBuffer ? 1 : 0);
        engine.reset();
        for (auto& v : {&inL, &inR, &outL, &outR}) v->assign(8192, 0.1f);
        info->inputs[0] = inL.data();
        info->inputs[1] = inR.data();
        info->outputs[0] = outL.data();
        info->outputs[1] = outR.data();
    }
    ~Engine() { engine.stopTimer(); }
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    BenchEngine engine;
    std::vector<float> inL, inR, outL, outR;
};

void renderBlocks(benchmark::State& state, bool latencyBuffer) {
    Engine e(latencyBuffer);
    const int32_t frames = int32_t(state.range(0));
    e.engine.getRenderInfo()->frameCount = frames;
    int key = 0;
    for (auto _ : state) {
        // A note on and off per block, each block on the next key (the same
        // key again and again would be cancelled as duplicates, and logged).
        key = (key + 1) % 128;
        e.engine.addMidiEvent(ZT_MidiEvent_Note, 0, frames / 2, float(key), 100);
        e.engine.addMidiEvent(ZT_MidiEvent_Note, 0, frames - 1, float(key), 0);
        e.engine.render();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_RenderBuffered(benchmark::State& state) {
    renderBlocks(state, true);
}
BENCHMARK(BM_RenderBuffered)->Arg(1)->Arg(16)->Arg(64)->Arg(100)->Arg(256)->Arg(1024)->Arg(4096);

void BM_RenderDirect(benchmark::State& state) {
    renderBlocks(state, false);
}
BENCHMARK(BM_RenderDirect)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);

// A full half of note events, in random or ascending order of stamps.
std::vector<ZT_MidiEventData> events(bool ordered) {
    std::vector<ZT_MidiEventData> v;
    uint32_t seed = 1;
    for (int i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t stamp = ordered ? uint32_t(i) : (seed >> 8) % 4096;
        v.push_back({ZT_MidiEvent_Note, int32_t(seed % 16), float(seed % 128),
                     float(i % 2 ? 100 : 0), stamp});
    }
    return v;
}

void sortEvents(benchmark::State& state, bool ordered) {
    auto buffer = std::make_unique<ZT_MidiEventBuffer>();
    const auto v = events(ordered);
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : v) buffer->queue(e);
        buffer->swap();
        state.ResumeTiming();
        buffer->sort();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ZT_MidiEventBuffer::kHalfEvents);
}

void BM_Sort3072Random(benchmark::State& state) {
    sortEvents(state, false);
}
BENCHMARK(BM_Sort3072Random);

void BM_Sort3072Ordered(benchmark::State& state) {
    sortEvents(state, true);
}
BENCHMARK(BM_Sort3072Ordered);

void BM_QueueAndSwap3072(benchmark::State& state) {
    auto buffer = std::make_unique<ZT_MidiEventBuffer>();
    const auto v = events(false);
    for (auto _ : state) {
        for (const auto& e : v) buffer->queue(e);
        buffer->swap();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ZT_MidiEventBuffer::kHalfEvents);
}
BENCHMARK(BM_QueueAndSwap3072);

void duplicateScan(benchmark::State& state, const std::vector<ZT_MidiEventData>& v) {
    auto buffer = std::make_unique<ZT_MidiEventBuffer>();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : v) buffer->queue(e);
        buffer->swap();
        buffer->sort();
        state.ResumeTiming();
        buffer->removeDuplicateNotes();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ZT_MidiEventBuffer::kHalfEvents);
}

void BM_DuplicateScan3072(benchmark::State& state) {
    duplicateScan(state, events(false));
}
BENCHMARK(BM_DuplicateScan3072);

void BM_DuplicateScanOneFrame3072(benchmark::State& state) {
    std::vector<ZT_MidiEventData> v;
    for (int i = 0; i < ZT_MidiEventBuffer::kHalfEvents; ++i)
        v.push_back({ZT_MidiEvent_Note, i / 128 % 16, float(i % 128), 100.0f, 0});
    duplicateScan(state, v);
}
BENCHMARK(BM_DuplicateScanOneFrame3072);

}  // namespace
