// An engine with a voice circuit and a probe module under it, driven
// through the real render entry: the probe records every gate event (with
// the unit at which the circuit carried it out), every call it gets per
// voice, and the voice circuit's modulation rows as it found them. Like an
// envelope it reports its voice finished once the gate row has fallen to
// 0, so released voices end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ObjectLibrary/ZT_MTSMaster.h"
#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "tests/support/EngineDriver.h"

namespace ZT_Test {

// KeyFollow of a stored pitch on stack index 0.
inline float keyFollow(float storedPitch) {
    return (storedPitch - 64.0f) / 64.0f;
}

class VoiceProbe : public ZT_AudioObject {
public:
    struct Gate {
        int32_t voice, type;
        float value, pitch;
        int64_t unit;  // -1 until the voice's next call
    };
    // The circuit's rows for one voice at the end of one call.
    struct Row {
        int32_t voice;
        int64_t unit;  // first unit of the call
        int32_t units;
        float gate, velocity, pressure, keyFollow, keyFollow2, alternate, random, stack;
        float modWheel, pitchBend;
    };

    VoiceProbe(ZT_AudioMan* audioMan, ZT_VoiceCircuit* circuit)
        : ZT_AudioObject(audioMan, "Probe: Probe"), m_circuit(circuit) {
        m_typeMask |= ZT_TYPE_GateChain | ZT_TYPE_ForceActive;
        m_modSourceCount = 1;
        m_blockRecordCount = 1;
        m_numChannels = 0;
    }
    ~VoiceProbe() override = default;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 0; }
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo*) override { return &processFn; }

    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override {
        gates.push_back({voice, type, value, pitch, -1});
    }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        if (id == 30 || id == 31 || id == 82 || id == 83) messages.push_back(id);
        ZT_AudioObject::receiveMessage(sender, id, argument, data);
    }

    static void processFn(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                          ZT_RenderInfo* info) {
        auto* self = static_cast<VoiceProbe*>(record->module);
        const int32_t v = record->instance;
        const int64_t unit = info->unitCounter + firstUnit;
        for (Gate& g : self->gates) {
            if (g.voice == v && g.unit < 0) g.unit = unit;
        }
        const int32_t own = self->m_circuit->getFirstBlockRecord();
        const int32_t at = 4 * (firstUnit + unitCount) - 1;
        auto lane = [&](int32_t k) { return info->lane(k)[at]; };
        self->rows.push_back({v, unit, unitCount, lane(own), lane(own + 1), lane(own + 2),
                              lane(own + 3), lane(own + 4), lane(own + 5), lane(own + 6),
                              lane(own + 7), lane(1), lane(2)});
        self->dataBlocks[v] = record->dataBlock;
        for (int32_t e = 4 * firstUnit; e <= at; ++e)
            info->lane(self->getFirstBlockRecord())[e] = 0.5f;
        if (self->finishOnSilence && lane(own) == 0.0f) record->flags |= ZT_ROUTE_VoiceFinished;
    }

    // "on v0 @3 100, off v0 @7": every gate event in order.
    std::string gateTrace() const {
        static const char* const kNames[4] = {"off", "on", "stop", "cont"};
        std::string out;
        for (const Gate& g : gates) {
            if (!out.empty()) out += ", ";
            out += std::string(g.type >= 0 && g.type < 4 ? kNames[g.type] : "?") + " v" +
                   std::to_string(g.voice) + " @" + std::to_string(g.unit);
            if (g.type == 1 || g.type == 3)
                out += " " + std::to_string(int(g.value * 127.0f + 0.5f));
        }
        return out;
    }
    // The last row of voice `v`.
    const Row* lastRow(int32_t v) const {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->voice == v) return &*it;
        }
        return nullptr;
    }

    std::vector<Gate> gates;
    std::vector<Row> rows;
    std::map<int32_t, void*> dataBlocks;
    std::vector<int32_t> messages;  // 30, 31, 82 and 83 as they arrive
    bool finishOnSilence = true;

private:
    ZT_VoiceCircuit* m_circuit;
};

// The engine: the voice circuit with the alternative voice list under the
// main loop, the probe under the circuit.
class VoiceEngine : public ZT_AudioMan {
public:
    explicit VoiceEngine(ZT_MTSMaster& master = ZT_MTSMaster::shared())
        : ZT_AudioMan(nullptr, 10), m_master(master) {}
    ~VoiceEngine() override = default;

    void createModules() override {
        vcc = new ZT_VoiceCircuit(this, "VCC: VoiceCircuit", 2, m_master);
        vcc->useStandardConfiguration();
        vcc->useAlternativeVoiceList(true);
        createMainLoop(vcc);
        probe = new VoiceProbe(this, vcc);
        vcc->add(probe);
        if (modeNames) vcc->setModeNames(modeNames, modeNameCount);
    }

    ZT_VoiceCircuit* vcc = nullptr;
    VoiceProbe* probe = nullptr;
    // Set before engage: a product's own mode names, which reach the
    // arpeggiator, unison and poly2 modes.
    const ZT_ValueName* modeNames = nullptr;
    int32_t modeNameCount = 0;

private:
    ZT_MTSMaster& m_master;
};

struct VoiceRig : EngineDriver<VoiceEngine> {
    using EngineDriver<VoiceEngine>::EngineDriver;

    ZT_VoiceCircuit* vcc() const { return audioMan.vcc; }
    VoiceProbe* probe() const { return audioMan.probe; }
    void set(int32_t parameter, float value) {
        audioMan.vcc->setParameter(parameter, value, false);
    }
    float get(int32_t parameter) { return audioMan.vcc->getParameter(parameter); }
};

}  // namespace ZT_Test
