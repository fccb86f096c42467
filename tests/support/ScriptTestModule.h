// A module that offers what none of the product's modules offers to patch
// scripts: methods ("Calc1.scale(2)") and a complex parameter whose inner
// values paths read, write and call methods on ("Calc1.Table.3").
//
// Parameters, by local index:
//   0 "Gain"   float 0..10, default 1
//   1 "Table"  16 floats (a 64-byte binary block)
//   2 "Count"  integer 0..8, default 2
//
// Methods (the path's segment behind the module):
//   scale(float x) -> float        x times the module's Gain
//   sum(float a[], int n) -> float the first n elements of a (at most its size)
//   store(int k, float v) -> int   Table[k] = v; 1, or 0 for k outside 0..15
//   position() -> int              the patch text's read position
//   seek(int p) -> int             sets the read position; answers it again
// Inner paths of "Table": "Calc1.Table" reads the entry count (16),
// "Calc1.Table.<k>" entry k; the methods "Calc1.Table.fill" (every entry
// = argument 0) and "Calc1.Table.scale" (every entry times argument 0).
//
// Every hook call is recorded in `calls` ("create scale", "get 3", ...).
//
// Header only: shared by the test programs that run patch scripts.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace ZT_Test {

class ScriptTestModule : public ZT_AudioObject {
public:
    enum : int32_t { kGain, kTable, kCount, kParameters };
    static constexpr int32_t kEntries = 16;
    struct State {
        float gain;
        float table[kEntries];
        int32_t count;
    };

    ScriptTestModule(ZT_AudioMan* audioMan, const char* name) : ZT_AudioObject(audioMan, name) {
        records.resize(kParameters);
        ZT_declareParameter(records[kGain], "Gain", "Gain", k_float, 0, 10, 1, 0x4);
        ZT_declareParameter(records[kTable], "Table", "Table", k_complexBinary, 0,
                            float(sizeof(float) * kEntries), 1, 0);
        ZT_declareParameter(records[kCount], "Count", "Count", k_integer, 0, 8, 2, 0x4);
        setParamCount(kParameters);
    }
    ~ScriptTestModule() override = default;

    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override {
        return index >= 0 && index < kParameters ? &records[size_t(index)] : nullptr;
    }
    void* getParameterAddress(int32_t index) override {
        State* s = state();
        if (!s) return nullptr;
        switch (index) {
            case kGain:
                return &s->gain;
            case kTable:
                return s->table;
            case kCount:
                return &s->count;
            default:
                return nullptr;
        }
    }

    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }

    // ---- script hooks ----
    class Method : public ZT_AudioObjectMethod {
    public:
        Method(const char* signature, std::string name)
            : ZT_AudioObjectMethod(signature), name(std::move(name)) {}

        float getFloat(ZT_PScript& machine) override {
            auto* module = static_cast<ScriptTestModule*>(targetModule());
            if (!module || !module->state()) return 0.0f;
            module->calls.push_back("call " + name);
            if (name == "scale") return arguments[0].f * module->state()->gain;
            int32_t count = 0;
            const float* a = floatArray(machine, arguments[0].i, count);
            float sum = 0.0f;
            for (int32_t k = 0; a && k < count && k < arguments[1].i; ++k) sum += a[k];
            return sum;
        }
        int32_t getInt(ZT_PScript& machine) override {
            auto* module = static_cast<ScriptTestModule*>(targetModule());
            if (!module || !module->state()) return 0;
            module->calls.push_back("call " + name);
            KeyWordMan& keywords = *machine.keywords;
            if (name == "position") return keywords.getReadPosition();
            if (name == "seek") {
                keywords.setReadPosition(arguments[0].i);
                return keywords.getReadPosition();
            }
            const int32_t k = arguments[0].i;
            if (k < 0 || k >= kEntries) return 0;
            module->state()->table[k] = arguments[1].f;
            return 1;
        }

        std::string name;
    };

    std::unique_ptr<ZT_AudioObjectMethod> createScriptMethod(const char (*segments)[32],
                                                             int32_t count,
                                                             int32_t moduleIndex) override {
        const std::string name = count == 1 ? segments[0] : "";
        calls.push_back("create " + name);
        static const struct {
            const char* name;
            const char* signature;
        } kMethods[] = {
            {"scale", "FF"}, {"sum", "FfI"}, {"store", "IIF"}, {"position", "I"}, {"seek", "II"}};
        for (const auto& m : kMethods) {
            if (name == m.name) return std::make_unique<Method>(m.signature, name);
        }
        return nullptr;
    }

    bool getComplexByPath(int32_t index, const char (*segments)[32], int32_t count,
                          float& value) override {
        const int32_t k = entryOf(index, segments, count);
        calls.push_back("get " + std::to_string(k));
        if (!state() || index != kTable) return false;
        if (count == 2) {
            value = float(kEntries);
            return true;
        }
        if (k < 0) return false;
        value = state()->table[k];
        return true;
    }
    bool setComplexByPath(int32_t index, const char (*segments)[32], int32_t count,
                          float value) override {
        const int32_t k = entryOf(index, segments, count);
        calls.push_back("set " + std::to_string(k));
        if (!state() || k < 0) return false;
        state()->table[k] = value;
        return true;
    }
    bool callScriptMethod(int32_t index, const char (*segments)[32], int32_t count,
                          const ZT_ScriptWord* arguments) override {
        if (!state() || index != kTable || count != 3) return false;
        const std::string method = segments[2];
        calls.push_back("method " + method);
        for (float& entry : state()->table) {
            if (method == "fill") {
                entry = arguments[0].f;
            } else if (method == "scale") {
                entry *= arguments[0].f;
            } else {
                return false;
            }
        }
        return true;
    }

    std::vector<ZT_parameter> records;
    std::vector<std::string> calls;

private:
    // "Module.Table.<k>": k, else -1.
    static int32_t entryOf(int32_t index, const char (*segments)[32], int32_t count) {
        if (index != kTable || count != 3 || segments[2][0] == 0) return -1;
        char* end = nullptr;
        const long k = std::strtol(segments[2], &end, 10);
        return *end == 0 && k >= 0 && k < kEntries ? int32_t(k) : -1;
    }
};

}  // namespace ZT_Test
