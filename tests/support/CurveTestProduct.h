// A product whose engine has one parameter of each curve editor's block
// layout that the product's own engine lacks (it has the mapper's steps),
// under the module and parameter names of the fake door's curve parameters
// (CurveParameters.h), so the same GUI scripts bind to either:
//
//   "MSG: Envelopes"   Env1: a multi-stage envelope block (0x504, 560 bytes)
//   "SEG: Segments"    Envelope: a segment envelope block (plain type 4,
//                      904 bytes)
//   "MPT: Multipoint"  Curve: a multipoint curve block (0x204, 8196 bytes);
//                      Waves: its wave values (0x404, 8192 bytes)
//   "SCL: Scales"      Scale: a key and velocity scale block (0x304, 16)
//
// The blocks live in each module's state block, so the engine's patch
// text saves and loads them as binary chunks; they start zeroed, and
// fillFixtureBlocks writes the fixtures' blocks. No module renders.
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

// A module of whole blocks, one after another in its state block.
class CurveBlocksModule : public ZT_AudioObject {
public:
    struct Block {
        const char* shortName;
        int32_t type;
        int32_t bytes;  // a multiple of 4
    };
    CurveBlocksModule(ZT_AudioMan* audioMan, const char* name, std::vector<Block> blocks)
        : ZT_AudioObject(audioMan, name) {
        int32_t offset = 0;
        for (const Block& b : blocks) {
            m_records.push_back(TestProduct::parameterRecord(b.shortName, b.shortName, b.type, "", 0,
                                                             float(b.bytes), 0, 0));
            m_offsets.push_back(offset);
            offset += b.bytes;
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
        using B = CurveBlocksModule::Block;
        createMainLoop(new CurveBlocksModule(this, "MSG: Envelopes", {B{"Env1", 0x504, 560}}));
        createMainLoop(new CurveBlocksModule(this, "SEG: Segments", {B{"Envelope", k_complex, 904}}));
        createMainLoop(new CurveBlocksModule(this, "MPT: Multipoint",
                                             {B{"Curve", 0x204, 8196}, B{"Waves", 0x404, 8192}}));
        createMainLoop(new CurveBlocksModule(this, "SCL: Scales", {B{"Scale", 0x304, 16}}));
    }

    // The internal index of "<module>:<parameter>", -1 when there is none.
    int32_t index(const std::string& moduleAndParameter) {
        const size_t colon = moduleAndParameter.find(':');
        const std::string module = moduleAndParameter.substr(0, colon);
        const std::string parameter = colon == std::string::npos ? "" : moduleAndParameter.substr(colon + 1);
        for (int32_t i = 0; i < getNumParameters(false); ++i) {
            const ZT_parameter* p = getParamInfo(i, false);
            const ZT_parameterModuleInfo* m = p != nullptr ? getModuleInfo(p->moduleIndex) : nullptr;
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
    // The fixtures' blocks (CurveParameters.h) written as a patch would.
    // Main thread, engaged.
    void fillFixtureBlocks() {
        const ZT_MSEGEnvelope envelope = multiStageFixtureBlock();
        const ZT_SegmentEnvelopeBlock segments = segmentFixtureBlock();
        const ZT_MultipointCurveBlock curve = multipointFixtureCurve();
        const ZT_MultipointWaveBlock waves = multipointFixtureRows();
        const ZT_ScaleBlock scale;
        const std::pair<const char*, const void*> blocks[] = {{"MSG:Env1", &envelope},
                                                              {"SEG:Envelope", &segments},
                                                              {"MPT:Curve", &curve},
                                                              {"MPT:Waves", &waves},
                                                              {"SCL:Scale", &scale}};
        for (const auto& [name, bytes] : blocks)
            setParameterValueComplex(index(name), static_cast<const char*>(bytes), 0);
    }
};

}  // namespace ZT_Test
