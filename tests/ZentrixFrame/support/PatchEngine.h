// A module with one parameter of every kind the patch text carries, and an
// engine built from a few of them, for the patch writer and reader tests.
//
// Parameters of PatchModule, by local index:
//   0 "Level"  float 0..10, smoothed, automatable
//   1 "Mode"   integer 0..3 written as its value name ('Saw' ...)
//   2 "Src"    modulation-source selector
//   3 "Sub"    subset selector (sources of kind 0x400000)
//   4 "Tgt"    parameter reference (type 5)
//   5 "Blob"   64-byte binary block (words: byte-reversed on big-endian)
//   6 "Text"   40-byte text
//   7 "Step"   integer 0..100
//   8 "Inst"   integer 0..1, instance setting
//   9 "Bytes"  8-byte block of bytes (never word-swapped)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/ZentrixFrame/support/TestEngine.h"

namespace ZT_Test {

class PatchModule : public ZT_AudioObject {
public:
    enum : int32_t { kLevel, kMode, kSrc, kSub, kTgt, kBlob, kText, kStep, kInst, kBytes, kCount };
    struct State {
        float level;
        int32_t mode, src, sub, tgt;
        uint8_t blob[64];
        char text[40];
        int32_t step, inst;
        uint8_t bytes[8];
    };

    // `sources`: names of the module's modulation outputs; the first one is
    // also a subset source.
    PatchModule(ZT_AudioMan* audioMan, const char* name, std::vector<std::string> sources = {});
    ~PatchModule() override;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    void* getParameterAddress(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    bool resetComplexParameter(int32_t index) override;

    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }

    std::vector<ZT_parameter> records;
    std::vector<std::string> sourceNames;
    bool resetsBlob = false;
    bool blobMissing =
        false;  // "Blob" has no address and no data  // answers resetComplexParameter for "Blob"
    int32_t complexResets = 0;
};

// An engaged engine with PCore (2 XY axes, 1 meta target each), iCom and
// the modules "OSC1: Osc One" (sources OscA, OscB), "ENV1: Env One"
// (source Env3) and "ENV2: Env Two" (source Env4).
struct PatchEngine {
    // `before` adds further modules before the three (called before engage).
    explicit PatchEngine(const std::function<void(TestEngine&)>& before = {});
    ~PatchEngine();

    float value(const char* module, const char* parameter);
    int32_t id(const char* module, const char* parameter);
    void set(const char* module, const char* parameter, float value);
    // The whole state as written (the reported length).
    std::string write(const char* prefix = nullptr);
    void read(const std::string& text, int32_t mode = 0);

    TestEngine engine;
    PatchModule* osc = nullptr;
    PatchModule* env1 = nullptr;
    PatchModule* env2 = nullptr;
};

}  // namespace ZT_Test
