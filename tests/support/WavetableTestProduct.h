// A product with the two parameters a wavetable selector binds (the
// product's own engine has no wavetable oscillator): the test product
// (TestProduct.h) with one module
//
//   "Osc1: Oscillator"  WFile: the 624-byte wavetable file record (complex,
//                       plain type 4), saved in the patch text as a chunk;
//                       WStat: the loading progress (a meter 0..1), which
//                       the engine refuses to set: tests write it with
//                       setStatus, as a loader would.
//
// Nothing loads a table: the record is kept as the editor sends it.
//
// Header only: the selector's tests use it with the editor's record type.
#pragma once

#include "ZT_View/Controls/Wavetables/ZT_WavetableFileRecord.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestProduct.h"

#include <cstdint>
#include <cstring>

namespace ZT_Test {

class WavetableTestModule : public ZT_AudioObject {
public:
    enum : int32_t { kFile = 0, kStatus, kParameters };
    struct State {
        ZT_WavetableFileRecord record;
        float status;
    };

    WavetableTestModule(ZT_AudioMan* audioMan, const char* name) : ZT_AudioObject(audioMan, name) {
        ZT_declareParameter(m_records[kFile], "WFile", "Wavetable File", k_complex, 0,
                            float(sizeof(ZT_WavetableFileRecord)), 0, 0);
        ZT_declareParameter(m_records[kStatus], "WStat", "Wavetable Status", k_meter, 0, 1, 0, 0);
        setParamCount(kParameters);
    }
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t i) override {
        return i >= 0 && i < kParameters ? &m_records[i] : nullptr;
    }
    void* getParameterAddress(int32_t i) override {
        State* s = state();
        if (s == nullptr) return nullptr;
        return i == kFile ? static_cast<void*>(&s->record)
                          : (i == kStatus ? static_cast<void*>(&s->status) : nullptr);
    }
    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }

private:
    ZT_parameter m_records[kParameters] = {};
};

class WavetableTestProduct : public TestProduct {
public:
    explicit WavetableTestProduct(int32_t pluginID = 0x57746250) : TestProduct(pluginID) {}
    void createModules() override {
        m_module = new WavetableTestModule(this, "Osc1: Oscillator");
        createMainLoop(m_module);
    }
    WavetableTestModule::State& state() { return *m_module->state(); }
    // The internal index of WFile and WStat.
    int32_t fileIndex() const {
        return m_module->getFirstParameterID() + WavetableTestModule::kFile;
    }
    int32_t statusIndex() const {
        return m_module->getFirstParameterID() + WavetableTestModule::kStatus;
    }
    void setStatus(float progress) { state().status = progress; }

private:
    WavetableTestModule* m_module = nullptr;
};

}  // namespace ZT_Test
