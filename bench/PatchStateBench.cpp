// Writing and reading a whole engine state whose complex values come to
// almost the data section's limit (990,000 bytes in one block, plus the
// core module's texts; the section holds at most 1,000,000): the cost of a
// host saving or restoring a project with, say, a user wavetable.
//
// Two contents: incompressible bytes (every byte a literal pair, the worst
// case for size and speed) and a float wavetable (repeats the reference
// bytes and longs catch).
//
// Measured (release, 8-core build machine with another build running, CPU
// time): writing 10.6 ms (incompressible, 1.9 MB of text) and 4.5 ms
// (wavetable, 0.84 MB); reading 9.9 ms and 4.6 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace {

constexpr int32_t kBlockBytes = 990'000;

class BlockModule : public ZT_AudioObject {
public:
    BlockModule(ZT_AudioMan* am, bool random) : ZT_AudioObject(am, "WAVE: Wavetable") {
        m_record.set("Table", "Table", k_complexBinary, "", 0, float(kBlockBytes), 0);
        setParamCount(1);
        m_block.resize(kBlockBytes);
        if (random) {
            std::mt19937 g(1);
            for (uint8_t& b : m_block) b = uint8_t(g());
        } else {
            auto* f = reinterpret_cast<float*>(m_block.data());
            for (int32_t i = 0; i < kBlockBytes / 4; ++i) {
                f[i] = std::round(std::sin(float(i % 2048) * 0.00307f) * 64.0f) / 64.0f;
            }
        }
    }
    ~BlockModule() override = default;
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 16; }
    ZT_parameter* getParameterInfo(int32_t index) override {
        return index == 0 ? &m_record : nullptr;
    }
    void* getParameterAddress(int32_t index) override {
        return index == 0 ? m_block.data() : nullptr;
    }

private:
    ZT_parameter m_record{};
    std::vector<uint8_t> m_block;
};

class Product : public ZT_AudioMan {
public:
    explicit Product(bool random) : ZT_AudioMan(nullptr, 10), m_random(random) {}
    void createModules() override { createMainLoop(new BlockModule(this, m_random)); }

private:
    bool m_random;
};

struct Engine {
    explicit Engine(bool random) : audioMan(random) {
        audioMan.setRunLoop(&loop);
        audioMan.engage();
    }
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    Product audioMan;
};

void BM_WriteState(benchmark::State& state) {
    Engine engine(state.range(0) != 0);
    int32_t length = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.audioMan.getStateInfo(&length, 0, nullptr));
    }
    state.counters["text_bytes"] = double(length);
    state.SetBytesProcessed(state.iterations() * int64_t(kBlockBytes));
}
BENCHMARK(BM_WriteState)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadState(benchmark::State& state) {
    Engine engine(state.range(0) != 0);
    int32_t length = 0;
    const char* text = engine.audioMan.getStateInfo(&length, 0, nullptr);
    const std::string copy(text, size_t(length));
    for (auto _ : state) {
        engine.audioMan.setStateInfo(copy.data(), int32_t(copy.size()), 0);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlockBytes));
}
BENCHMARK(BM_ReadState)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
