// What the object model costs per message and per render slice:
//  - a broadcast over an engine-sized registry (256 objects), for a mask
//    that reaches every object and one that reaches a few;
//  - one 64-frame chunk of the main loop circuit running N trivial modules
//    (and the parameter manager's per-block function, with no ramp running)
//    through their plain process functions (the routing overhead a real
//    module pays on top of its own work), with and without a bypass fade.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "bench/BenchModules.h"

namespace {

class Counter : public ZT_Object {
public:
    void receiveMessage(ZT_Object*, int32_t id, int32_t, void*) override { count += id; }
    int64_t count = 0;
};

void BM_Broadcast(benchmark::State& state) {
    ZT_ObjectHost host;
    std::vector<std::unique_ptr<Counter>> objects;
    for (int i = 0; i < 255; ++i) {
        objects.push_back(std::make_unique<Counter>());
        objects.back()->setTypeMask(i % 16 == 0 ? ZT_TYPE_Circuit : ZT_TYPE_AudioObject);
        objects.back()->setHost(&host);
    }
    const uint32_t mask = uint32_t(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(host.broadcast(nullptr, mask, 1, 0, nullptr));
}
BENCHMARK(BM_Broadcast)->Arg(0)->Arg(ZT_TYPE_Circuit);

using ZT_Bench::Gain;

// An engine whose product is `modules` gains, engaged for real (its timer
// on a loop nobody runs).
class GainProduct : public ZT_AudioMan {
public:
    explicit GainProduct(int modules) : ZT_AudioMan(nullptr, 10), m_modules(modules) {}
    void createModules() override {
        for (int i = 0; i < m_modules; ++i) {
            char name[32];
            ZT_STD::snprintv(name, sizeof name, "G%d: Gain", i);
            createMainLoop(new Gain(this, name, true));
        }
    }

private:
    int m_modules;
};

struct Engine {
    explicit Engine(int modules) : audioMan(modules) {
        audioMan.setRunLoop(&loop);
        audioMan.engage();
        info = audioMan.getRenderInfo();
        ZT_MainLoopCircuit* mainLoop = audioMan.getMainLoop();
        info->sampleRateD = 48000.0;
        info->intSampleRate = 48000;
        own.module = mainLoop;
        own.dataBlock = mainLoop->getDataBlock(0);
        own.stateBlock = mainLoop->getStateBlock();
        own.process = mainLoop->getProcessFunction(info);
        ZT_AudioThreadScope audio;
        mainLoop->prepareRun(&own, info);
    }
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    GainProduct audioMan;
    ZT_RenderInfo* info;
    ZT_RoutingRecord own{};
};

void BM_MainLoopChunk(benchmark::State& state) {
    Engine engine(int(state.range(0)));
    ZT_AudioThreadScope audio;
    for (auto _ : state) {
        engine.own.process(0, ZT_CHUNK_UNITS, &engine.own, engine.info);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ZT_CHUNK_FRAMES);
}
BENCHMARK(BM_MainLoopChunk)->Arg(1)->Arg(16)->Arg(48);

void BM_MainLoopChunkFading(benchmark::State& state) {
    Engine engine(16);
    ZT_CircuitState* s = engine.audioMan.getMainLoop()->getState();
    for (int32_t i = 0; i < s->routedCount; ++i) {
        s->records[i].fadeRunning = 1;
        s->records[i].fadeValue = 0.5f;
    }
    ZT_AudioThreadScope audio;
    for (auto _ : state) {
        for (int32_t i = 0; i < s->routedCount; ++i) s->records[i].fadeValue = 0.5f;
        engine.own.process(0, ZT_CHUNK_UNITS, &engine.own, engine.info);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ZT_CHUNK_FRAMES);
}
BENCHMARK(BM_MainLoopChunkFading);

}  // namespace
