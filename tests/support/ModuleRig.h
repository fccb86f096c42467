// An engine with a voice circuit (8 voices) and the modules a test builds
// under it, engaged for real, with direct drivers for one module: run its
// process function for one voice over a range of slices, send it gate
// events, read its lanes. Voices are driven one at a time, the way the
// voice circuit drives them, without the circuit's scheduling in between,
// so a test sees exactly what a module computes.
//
// Header only: the ObjectLibrary and Instrument test programs share it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/support/EngineDriver.h"

namespace ZT_Test {

class ModuleEngine : public ZT_AudioMan {
public:
    ModuleEngine() : ZT_AudioMan(nullptr, 10) {}
    ~ModuleEngine() override = default;

    void createModules() override {
        vcc = new ZT_VoiceCircuit(this, "VCC: VoiceCircuit", 2);
        vcc->useStandardConfiguration();
        vcc->useAlternativeVoiceList(true);
        createMainLoop(vcc);
        if (build) build(*this, vcc);
    }

    // Adds the test's modules (under the circuit, or the main loop).
    std::function<void(ModuleEngine&, ZT_VoiceCircuit*)> build;
    ZT_VoiceCircuit* vcc = nullptr;
};

struct ModuleRig : EngineDriver<ModuleEngine> {
    explicit ModuleRig(std::function<void(ModuleEngine&, ZT_VoiceCircuit*)> build) {
        audioMan.build = std::move(build);
    }

    // The routing record the circuit hands `module` for voice `v`.
    ZT_RoutingRecord recordFor(ZT_AudioObject* module, int32_t v) {
        ZT_RoutingRecord r = *audioMan.vcc->findRecord(module);
        r.dataBlock =
            static_cast<uint8_t*>(r.dataBlock) + int64_t(v) * audioMan.vcc->params()->childDataSize;
        r.instance = uint8_t(v);
        return r;
    }

    // Runs the module's process function for voice `v` over `count` slices
    // from `first`, on the audio thread; answers the record (its flags).
    ZT_RoutingRecord run(ZT_AudioObject* module, int32_t v, int32_t first, int32_t count) {
        ZT_RoutingRecord r = recordFor(module, v);
        ZT_AudioThreadScope audio;
        r.process(first, count, &r, info);
        return r;
    }
    // Runs a module of the main loop (one instance) over `count` slices.
    void runMain(ZT_AudioObject* module, int32_t first, int32_t count) {
        ZT_RoutingRecord r = *audioMan.getMainLoop()->findRecord(module);
        ZT_AudioThreadScope audio;
        r.process(first, count, &r, info);
    }
    // The next chunk: the unit counter moves on by 4 slices.
    void nextChunk() { info->unitCounter += ZT_CHUNK_UNITS; }

    // Runs the module for voice `v` slice by slice for `slices` slices
    // (whole chunks), collecting its lane `lane`'s values.
    std::vector<float> collect(ZT_AudioObject* module, int32_t v, int32_t lane, int32_t slices) {
        std::vector<float> out;
        for (int32_t s = 0; s < slices; ++s) {
            run(module, v, s % 4, 1);
            const float* values = info->lane(lane) + 4 * (s % 4);
            out.insert(out.end(), values, values + 4);
            if (s % 4 == 3) nextChunk();
        }
        return out;
    }

    float* lane(int32_t k) const { return info->lane(k); }
    void gate(ZT_GateEventChain* module, int32_t v, int32_t type, float velocity = 1.0f,
              float pitch = 60.0f) {
        ZT_AudioThreadScope audio;
        module->handleEvent(v, type, velocity, pitch, info);
    }
};

}  // namespace ZT_Test
