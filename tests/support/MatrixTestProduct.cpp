#include "tests/support/MatrixTestProduct.h"

#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace ZT_Test {

namespace {

// A module made of a table of records, each value 4 bytes of the state
// block; `names` are the value names of every source selector.
class MatrixTableModule : public ZT_AudioObject {
public:
    MatrixTableModule(ZT_AudioMan* audioMan, const char* name, std::vector<ZT_parameter> records)
        : ZT_AudioObject(audioMan, name), m_records(std::move(records)) {
        setParamCount(static_cast<int32_t>(m_records.size()));
    }
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return static_cast<int32_t>(4 * m_records.size()); }
    ZT_parameter* getParameterInfo(int32_t i) override {
        return i >= 0 && i < static_cast<int32_t>(m_records.size())
                   ? &m_records[static_cast<size_t>(i)]
                   : nullptr;
    }
    void* getParameterAddress(int32_t i) override {
        if (m_stateBlock == nullptr || i < 0 || i >= static_cast<int32_t>(m_records.size()))
            return nullptr;
        return m_stateBlock + 4 * i;
    }
    int32_t getValueStrings(int32_t i, const ZT_ValueName*& names) override {
        static ZT_ValueName sourceNames[6];
        static const bool filled = [] {
            for (int32_t k = 0; k < 6; ++k)
                std::snprintf(sourceNames[k], sizeof sourceNames[k], "%s",
                              MatrixTestProduct::kSourceNames[k]);
            return true;
        }();
        (void)filled;
        const ZT_parameter* p = getParameterInfo(i);
        if (p == nullptr || (p->flags & ZT_ParamFlag_ModSource) == 0) return 0;
        names = sourceNames;
        return 6;
    }

private:
    std::vector<ZT_parameter> m_records;
};

ZT_parameter matrixRecord(const char* shortName, const char* longName, int32_t type, float minimum,
                          float maximum, float defaultValue, uint32_t flags = 0,
                          const char* depth = nullptr) {
    ZT_parameter r = TestProduct::parameterRecord(shortName, longName, type, "", minimum, maximum,
                                                  defaultValue, flags);
    if (depth != nullptr) std::snprintf(r.pairedName, sizeof r.pairedName, "%s", depth);
    return r;
}

}  // namespace

MatrixTestProduct::MatrixTestProduct(int32_t pluginID) : TestProduct(pluginID) {}

void MatrixTestProduct::createModules() {
    constexpr uint32_t kSource = ZT_ParamFlag_ModSource | ZT_ParamFlag_Automatable;
    constexpr uint32_t kTarget = ZT_ParamFlag_Modulatable | ZT_ParamFlag_Automatable;
    createMainLoop(new MatrixTableModule(
        this, "Mod: Modulators", {matrixRecord("Src", "Source", k_integer, 0, 6, 0, kSource)}));
    createMainLoop(new MatrixTableModule(
        this, "Osc1: Oscillator",
        {matrixRecord("Pitch", "Pitch", k_float, -100, 100, 0, kTarget),
         matrixRecord("Shape", "Shape", k_float, -100, 100, 0, kTarget),
         matrixRecord("PSrc", "Pitch Source", k_integer, 0, 6, 0, kSource, "PDep"),
         matrixRecord("PDep", "Pitch Depth", k_float, -1, 1, 0, ZT_ParamFlag_Automatable)}));
    createMainLoop(new MatrixTableModule(
        this, "Flt1: Filter",
        {matrixRecord("Cutoff", "Cutoff", k_float, 0, 100, 50, kTarget),
         matrixRecord("FSrc", "Cutoff Source", k_integer, 0, 6, 0, kSource, "FDep"),
         matrixRecord("FDep", "Cutoff Depth", k_float, -1, 1, 0, ZT_ParamFlag_Automatable)}));
    for (int32_t m = 1; m <= kMatrices; ++m) {
        std::vector<ZT_parameter> records = {matrixRecord("Source", "Source", k_integer, 0, 6, 0),
                                             matrixRecord("Via", "Via", k_integer, 0, 6, 0)};
        for (int32_t k = 1; k <= kSlots; ++k) {
            auto slot = [&](const char* stem, int32_t type, float minimum, float maximum) {
                char name[16];
                std::snprintf(name, sizeof name, "%s%d", stem, static_cast<int>(k));
                records.push_back(matrixRecord(name, name, type, minimum, maximum, 0));
            };
            slot("Dest", k_integer, -1, 4096);
            slot("Depth", k_float, -100, 100);
            slot("Qntze", k_integer, 0, 12);
            slot("Curve", k_integer, 0, 3);
            slot("Rect", k_integer, 0, 1);
            slot("SH", k_integer, 0, 1);
            slot("Slew", k_float, 0, 1);
        }
        char name[32];
        std::snprintf(name, sizeof name, "MM%d: Matrix %d", static_cast<int>(m),
                      static_cast<int>(m));
        createMainLoop(new MatrixTableModule(this, name, std::move(records)));
    }
}

int32_t MatrixTestProduct::index(const std::string& moduleAndParameter) {
    const size_t colon = moduleAndParameter.find(':');
    if (colon == std::string::npos) return -1;
    const std::string module = moduleAndParameter.substr(0, colon);
    const std::string parameter = moduleAndParameter.substr(colon + 1);
    const int32_t n = getNumParameters(false);
    for (int32_t i = 0; i < n; ++i) {
        const ZT_parameter* p = getParamInfo(i, false);
        const ZT_parameterModuleInfo* m = p != nullptr ? getModuleInfo(p->moduleIndex) : nullptr;
        if (m != nullptr && module == m->shortName && parameter == p->shortName) return i;
    }
    return -1;
}

float MatrixTestProduct::value(const std::string& moduleAndParameter) {
    return getParameterValue(index(moduleAndParameter), false);
}

void MatrixTestProduct::set(const std::string& moduleAndParameter, float value) {
    setParameterValue(index(moduleAndParameter), false, value);
}

}  // namespace ZT_Test
