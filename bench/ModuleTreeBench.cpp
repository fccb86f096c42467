// What the object model costs per message and per render slice:
//  - a broadcast over an engine-sized registry (256 objects), for a mask
//    that reaches every object and one that reaches a few;
//  - one 64-frame chunk of the main loop circuit running N trivial modules
//    through their plain process functions (the routing overhead a real
//    module pays on top of its own work), with and without a bypass fade.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "bench/BenchModules.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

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

// An engine whose main loop holds `modules` gains, numbered and given its
// arena as engage does.
struct Engine {
    explicit Engine(int modules) : audioMan(nullptr, 10) {
        for (int i = 0; i < modules; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "G%d: Gain", i);
            audioMan.createMainLoop(new Gain(&audioMan, name, true));
        }
        ZT_MainLoopCircuit* mainLoop = audioMan.getMainLoop();
        int32_t records = 1, sources = 1, circuits = 0, modulesCounted = 0;
        audioMan.sendMessage(0, ZT_Message_AssignBlockRecords, 0, &records);
        audioMan.sendMessage(0, ZT_Message_AssignModSources, 0, &sources);
        audioMan.sendMessage(0, ZT_Message_AssignCircuitIndex, 0, &circuits);
        ZT_RenderLayout layout;
        layout.blockRecords = records;
        layout.busChannels = 10;
        layout.circuits = circuits;
        const int64_t s = ZT_AudioObject::sumStateSizes(mainLoop);
        const int64_t d = ZT_AudioObject::sumDataSizes(mainLoop);
        arena.assign(ZT_RenderInfo::arenaPartSize(layout) + size_t(s + d) + 256, 0);
        info = reinterpret_cast<ZT_RenderInfo*>((uintptr_t(arena.data()) + 15) & ~uintptr_t(15));
        uint8_t* state =
            reinterpret_cast<uint8_t*>((uintptr_t(info->placeAreas(layout)) + 15) & ~uintptr_t(15));
        uint8_t* data = state + s;
        mainLoop->assignMemory(data, state, info);
        audioMan.sendMessage(0, ZT_Message_AssignModuleIndex, 0, &modulesCounted);
        info->sampleRateD = 48000.0;
        info->intSampleRate = 48000;
        info->controllerSmoothing = 2;
        own.module = mainLoop;
        own.dataBlock = mainLoop->getDataBlock(0);
        own.stateBlock = mainLoop->getStateBlock();
        own.process = mainLoop->getProcessFunction(info);
        ZT_AudioThreadScope audio;
        mainLoop->prepareRun(&own, info);
    }
    ZT_AudioMan audioMan;
    std::vector<uint8_t> arena;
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
