// What value setting and smoothing cost on the audio thread:
//  - setParameterValue with the value a parameter already has (what every
//    automation point of an unmoving curve costs) and with a new value;
//  - one block of the parameter manager's per-block function with N ramps
//    running (every ramp is restarted after its 50 blocks, inside the
//    timed loop: N value changes per 50 blocks);
//  - engage and teardown of an engine with 48 modules (main thread).
#include <benchmark/benchmark.h>

#include <memory>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// A module of 8 smoothed float parameters in its state block.
class Smoothed : public ZT_AudioObject {
public:
    static constexpr int32_t kParams = 8;
    Smoothed(ZT_AudioMan* am, const char* name) : ZT_AudioObject(am, name) {
        setParamCount(kParams);
        for (int32_t i = 0; i < kParams; ++i) {
            char shortName[8];
            ZT_STD::snprintv(shortName, sizeof shortName, "P%d", i);
            m_records[i].set(shortName, shortName, k_float, "", 0, 100, 0);
            m_records[i].addFlags(ZT_ParamFlag_Smoothed | ZT_ParamFlag_Automatable);
        }
    }
    ~Smoothed() override = default;
    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return kParams * 4; }
    ZT_parameter* getParameterInfo(int32_t i) override { return &m_records[i]; }
    void* getParameterAddress(int32_t i) override {
        return m_stateBlock ? m_stateBlock + 4 * i : nullptr;
    }

private:
    ZT_parameter m_records[kParams]{};
};

// The engines' timers join a loop that nobody runs; it outlives them all.
ZT_Platform::RunLoop& idleLoop() {
    static ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    return loop;
}

class Product : public ZT_AudioMan {
public:
    explicit Product(int modules) : ZT_AudioMan(nullptr, 10), m_modules(modules) {
        setRunLoop(&idleLoop());
    }
    void createModules() override {
        for (int i = 0; i < m_modules; ++i) {
            char name[32];
            ZT_STD::snprintv(name, sizeof name, "S%d: Smoothed", i);
            createMainLoop(new Smoothed(this, name));
        }
    }

private:
    int m_modules;
};

void BM_SetUnchangedValue(benchmark::State& state) {
    Product engine(4);
    engine.engage();
    const int32_t id = engine.getParameterID("S1", "P3");
    engine.setParameterValue(id, false, 50.0f);
    ZT_AudioThreadScope audio;
    for (auto _ : state) engine.setParameterValue(id, false, 50.0f);
}
BENCHMARK(BM_SetUnchangedValue);

void BM_SetNewValue(benchmark::State& state) {
    Product engine(4);
    engine.engage();
    const int32_t id = engine.getParameterID("S1", "P3");
    float v = 0.0f;
    ZT_AudioThreadScope audio;
    engine.getParaMan()->processBlock();  // the queue runs: each change starts a ramp
    for (auto _ : state) {
        v = v >= 99.0f ? 0.0f : v + 1.0f;
        engine.setParameterValue(id, false, v);
    }
}
BENCHMARK(BM_SetNewValue);

void BM_SmoothingBlock(benchmark::State& state) {
    const int ramps = int(state.range(0));
    Product engine(ramps / Smoothed::kParams);
    engine.engage();
    ZT_ParaMan* m = engine.getParaMan();
    const int32_t first = engine.getParameterID("S0", "P0");
    ZT_AudioThreadScope audio;
    m->processBlock();
    int block = 0;
    float target = 100.0f;
    for (auto _ : state) {
        if (block++ % ZT_ParaMan::kSmoothingSteps == 0) {
            target = 100.0f - target;
            for (int i = 0; i < ramps; ++i)
                m->queueParameterChange(first + i, false, target, 48000);
        }
        m->processBlock();
    }
    state.SetItemsProcessed(state.iterations() * ramps);
}
BENCHMARK(BM_SmoothingBlock)->Arg(8)->Arg(64)->Arg(256);

void BM_EngageAndTeardown(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = std::make_unique<Product>(48);
        engine->engage();
        benchmark::DoNotOptimize(engine->getRenderInfo());
    }
}
BENCHMARK(BM_EngageAndTeardown)->Unit(benchmark::kMillisecond);

}  // namespace
