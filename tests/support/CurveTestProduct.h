// A product whose engine has every parameter of the fake door's curve
// parameters (CurveParameters.h), under the same module and parameter
// names, so the curve editors' fixture script binds to either: one
// parameter of each block layout the product's own engine lacks besides
// the steps it has (the mapper's),
//
//   "STP: Steps"       Steps: a step block (0x904, 512 bytes)
//   "MSG: Envelopes"   Env1, Env2: multi-stage envelope blocks (0x504, 560)
//   "SEG: Segments"    Envelope: a segment envelope block (plain type 4,
//                      904 bytes)
//   "MPT: Multipoint"  Curve: a multipoint curve block (0x204, 8196 bytes);
//                      Waves: its wave values (0x404, 8192 bytes)
//   "SCL: Scales"      Scale: a key and velocity scale block (0x304, 16)
//
// and the editors' other parameters: step counts and modes, selector rows,
// the wave selector and modes, with the fixture's values as defaults, and
// the meters (played step, phases, positions), which fillFixture writes as
// an engine writes its meters.
//
// Every value lives in its module's state block (blocks whole, others 4
// bytes: int32 for integers, float otherwise), so the engine's patch text
// saves and loads them. Blocks start zeroed until fillFixture. No module
// renders.
//
// Header only: it needs the blocks' layouts, which the test product's
// library does not link.
#pragma once

#include "ZT_View/Controls/Curves/ZT_MSEGBlock.h"
#include "ZT_View/Controls/Curves/ZT_MultipointBlock.h"
#include "ZT_View/Controls/Curves/ZT_ScaleBlock.h"
#include "ZT_View/Controls/Curves/ZT_SegmentEnvelopeBlock.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/CurveParameters.h"
#include "tests/support/TestProduct.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ZT_Test {

// A module of values and whole blocks, one after another in its state
// block.
class CurveBlocksModule : public ZT_AudioObject {
public:
    struct Value {
        const char* shortName;
        int32_t type;
        float minimum, maximum, defaultValue;  // blocks: 0, their bytes, 0
    };
    CurveBlocksModule(ZT_AudioMan* audioMan, const char* name, std::vector<Value> values)
        : ZT_AudioObject(audioMan, name) {
        int32_t offset = 0;
        for (const Value& v : values) {
            m_records.push_back(TestProduct::parameterRecord(
                v.shortName, v.shortName, v.type, "", v.minimum, v.maximum, v.defaultValue, 0));
            m_offsets.push_back(offset);
            offset += (v.type & 0xFF) == k_complex ? (int32_t(v.maximum) + 3) & ~3 : 4;
        }
        m_size = offset;
        setParamCount(int32_t(m_records.size()));
    }
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return m_size; }
    ZT_parameter* getParameterInfo(int32_t i) override {
        return i >= 0 && i < int32_t(m_records.size()) ? &m_records[size_t(i)] : nullptr;
    }
    void* getParameterAddress(int32_t i) override {
        if (m_stateBlock == nullptr || i < 0 || i >= int32_t(m_records.size())) return nullptr;
        return m_stateBlock + m_offsets[size_t(i)];
    }

private:
    std::vector<ZT_parameter> m_records;
    std::vector<int32_t> m_offsets;
    int32_t m_size = 0;
};

class CurveTestProduct : public TestProduct {
public:
    explicit CurveTestProduct(int32_t pluginID = 0x43727650) : TestProduct(pluginID) {}

    void createModules() override {
        using V = CurveBlocksModule::Value;
        createMainLoop(
            new CurveBlocksModule(this, "STP: Steps",
                                  {V{"Steps", 0x904, 0, 512, 0}, V{"Run", k_meter, 0, 127, 0},
                                   V{"Num", k_integer, 0, 17, 11}, V{"Stairs", k_integer, 0, 2, 0},
                                   V{"Line", k_integer, 0, 2, 1}, V{"Bars", k_integer, 0, 2, 2},
                                   V{"WMode", k_meter, 0, 1, 0}, V{"WPos", k_meter, 0, 1, 0},
                                   V{"WVal", k_meter, -1, 1, 0}}));
        createMainLoop(new CurveBlocksModule(this, "SCL: Scales", {V{"Scale", 0x304, 0, 16, 0}}));
        createMainLoop(new CurveBlocksModule(
            this, "MSG: Envelopes",
            {V{"Env1", 0x504, 0, 560, 0}, V{"Env2", 0x504, 0, 560, 0},
             V{"Phase1", k_meter, 0, 128, 0}, V{"Phase2", k_meter, 0, 128, 0}}));
        createMainLoop(
            new CurveBlocksModule(this, "SEG: Segments", {V{"Envelope", k_complex, 0, 904, 0}}));
        std::vector<V> rows;
        for (const char* r : {"A", "B", "C", "D"}) {
            static const float kRows[4] = {5, 255, 0, 0x81};
            rows.push_back(V{kRowNames[*r - 'A'], k_integer, 0, 255, kRows[*r - 'A']});
            rows.push_back(V{kPositionNames[*r - 'A'], k_meter, -1, 7, 0});
        }
        createMainLoop(new CurveBlocksModule(this, "SEL: Selector", rows));
        createMainLoop(new CurveBlocksModule(
            this, "MPT: Multipoint",
            {V{"Curve", 0x204, 0, 8196, 0}, V{"Waves", 0x404, 0, 8192, 0},
             V{"Select", k_float, 0, 15, 2.25f}, V{"Mode", k_integer, 0, 3, 0},
             V{"RowMode", k_integer, 0, 3, 3}}));
    }

    // The internal index of "<module>:<parameter>", -1 when there is none.
    int32_t index(const std::string& moduleAndParameter) {
        const size_t colon = moduleAndParameter.find(':');
        const std::string module = moduleAndParameter.substr(0, colon);
        const std::string parameter =
            colon == std::string::npos ? "" : moduleAndParameter.substr(colon + 1);
        for (int32_t i = 0; i < getNumParameters(false); ++i) {
            const ZT_parameter* p = getParamInfo(i, false);
            const ZT_parameterModuleInfo* m =
                p != nullptr ? getModuleInfo(p->moduleIndex) : nullptr;
            if (m != nullptr && module == m->shortName && parameter == p->shortName) return i;
        }
        return -1;
    }
    // The block's bytes as the engine holds them.
    std::vector<uint8_t> block(const std::string& moduleAndParameter) {
        const int32_t i = index(moduleAndParameter);
        const ZT_parameter* p = getParamInfo(i, false);
        const auto* bytes = static_cast<const uint8_t*>(getParameterValueComplex(i));
        if (p == nullptr || bytes == nullptr) return {};
        return std::vector<uint8_t>(bytes, bytes + size_t(p->maxValue));
    }
    // The fixtures' blocks (CurveParameters.h) written as a patch would,
    // and the meters as the engine would write them. Main thread, engaged.
    void fillFixture() {
        float steps[128];
        fixtureSteps(steps);
        const ZT_MSEGEnvelope envelope = multiStageFixtureBlock();
        const ZT_MSEGEnvelope plain = ZT_MSEGEnvelope::makeDefault();
        const ZT_SegmentEnvelopeBlock segments = segmentFixtureBlock();
        const ZT_MultipointCurveBlock curve = multipointFixtureCurve();
        const ZT_MultipointWaveBlock waves = multipointFixtureRows();
        const uint32_t scale[4] = {kFixtureScaleWords[0], kFixtureScaleWords[1],
                                   kFixtureScaleWords[2], kFixtureScaleWords[3]};
        const std::pair<const char*, const void*> blocks[] = {
            {"STP:Steps", steps},        {"MSG:Env1", &envelope}, {"MSG:Env2", &plain},
            {"SEG:Envelope", &segments}, {"MPT:Curve", &curve},   {"MPT:Waves", &waves},
            {"SCL:Scale", scale}};
        for (const auto& [name, bytes] : blocks)
            setParameterValueComplex(index(name), static_cast<const char*>(bytes), 0);
        const std::pair<const char*, float> meters[] = {
            {"STP:Run", 3},  {"STP:WPos", 0.6f}, {"STP:WVal", 0.4f}, {"MSG:Phase1", 2.5f},
            {"SEL:PosA", 2}, {"SEL:PosB", 0},    {"SEL:PosC", 7},    {"SEL:PosD", -1}};
        for (const auto& [name, value] : meters) {
            ZT_parameter* p = getParamInfo(index(name), false);
            ZT_AudioObject* module =
                p != nullptr ? findModule(getModuleInfo(p->moduleIndex)->shortName) : nullptr;
            if (module == nullptr) continue;
            if (void* at = module->getParameterAddress(int32_t(p->indexInModule)))
                std::memcpy(at, &value, 4);
        }
    }

private:
    static constexpr const char* kRowNames[4] = {"RowA", "RowB", "RowC", "RowD"};
    static constexpr const char* kPositionNames[4] = {"PosA", "PosB", "PosC", "PosD"};
};

}  // namespace ZT_Test
