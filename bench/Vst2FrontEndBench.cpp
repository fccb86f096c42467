// The cost of the VST 2.4 front end around the engine's own render: one
// block through the AEffect (process level, channel pointers, the host's
// transport, the song position) against the engine rendering the same
// record directly, and a block's MIDI events turned into engine events.
// The engine is the product's, made by the module's own factory.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

using namespace ZT_VST2;

AEffect* productEntry(audioMasterCallback host) {
    return pluginMain(host, [](audioMasterCallback h) { return ZT_VST_base::createPlugin(h); });
}

struct Effect {
    std::unique_ptr<HostedEffect> host;
    ZT_VST_base* effect = nullptr;
    std::vector<float> left, right;
    float* outputs[2] = {};

    explicit Effect(int32 frames) : left(std::size_t(frames)), right(std::size_t(frames)) {
        std::string error;
        host = HostedEffect::create(HostModule::inProcess(&productEntry, "Pulsemire"),
                                    HostSettings(), &error);
        host->open();
        host->setSampleRate(48000.0f);
        host->setBlockSize(frames);
        host->resume();
        host->timeInfo().flags |= kVstTransportPlaying;
        effect = dynamic_cast<ZT_VST_base*>(static_cast<AudioEffectX*>(host->effect()->object));
        outputs[0] = left.data();
        outputs[1] = right.data();
    }
};

void BM_EffectBlock(benchmark::State& state) {
    const auto frames = int32(state.range(0));
    Effect e(frames);
    AEffect* record = e.host->effect();
    for (auto _ : state) {
        record->processReplacing(record, nullptr, e.outputs, frames);
        benchmark::DoNotOptimize(e.left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// The same block with the record already filled: what the engine costs alone.
void BM_EngineBlock(benchmark::State& state) {
    const auto frames = int32(state.range(0));
    Effect e(frames);
    AEffect* record = e.host->effect();
    record->processReplacing(record, nullptr, e.outputs, frames);
    ZT_AudioMan* engine = e.effect->getAudioMan();
    for (auto _ : state) {
        engine->render();
        benchmark::DoNotOptimize(e.left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// 64 note, pressure and bend messages into the engine's event buffer, then
// the block that consumes them.
void BM_EventsAndBlock(benchmark::State& state) {
    const int32 frames = 256;
    Effect e(frames);
    AEffect* record = e.host->effect();
    std::vector<HostMidiEvent> events;
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t status = i % 3 == 0 ? 0x90 : i % 3 == 1 ? 0xD0 : 0xE0;
        events.push_back({i * 4, status, std::uint8_t(40 + i % 40), std::uint8_t(i % 128)});
    }
    for (auto _ : state) {
        e.host->sendMidi(events);
        record->processReplacing(record, nullptr, e.outputs, frames);
        benchmark::DoNotOptimize(e.left.data());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

}  // namespace

BENCHMARK(BM_EffectBlock)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_EngineBlock)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_EventsAndBlock);
