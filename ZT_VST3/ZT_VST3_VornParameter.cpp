#include "ZT_VST3/ZT_VST3_VornParameter.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "Platform/VST3/ZT_Vst3String.h"

using namespace ZT_Vst3;

namespace {

// The first name of a name field (a field with alternative names holds
// several, each ended by a zero byte).
std::string_view fieldText(const char* field, size_t size) {
    return std::string_view(field, strnlen(field, size));
}

ParameterInfo describe(const ZT_parameter& r) {
    ParameterInfo info;
    std::memset(&info, 0, sizeof info);
    info.id = VornParameter::hostId(r);
    copyUtf16(fieldText(r.longName, sizeof r.longName), info.title, 61);
    copyUtf16(fieldText(r.shortName, sizeof r.shortName), info.shortTitle, 33);
    const float range = r.maxValue - r.minValue;
    info.stepCount = r.type == k_integer && std::isfinite(range) && range >= 0.0f && range < 2e9f
                         ? int32(range)
                         : 0;
    if (r.maxValue != r.minValue) {
        const double v = (double(r.defaultValue) - r.minValue) / (double(r.maxValue) - r.minValue);
        info.defaultNormalizedValue = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    }
    info.unitId = r.moduleIndex + 1;
    if (r.flags & ZT_ParamFlag_Automatable) info.flags |= kCanAutomate;
    if (r.type == k_meter) info.flags |= kIsReadOnly;
    return info;
}

}  // namespace

VornParameter::VornParameter(const ZT_parameter& record)
    : Parameter(describe(record)), m_record(record) {}

ParamID VornParameter::hostId(const ZT_parameter& r) {
    return (r.flags & ZT_ParamFlag_Automatable) != 0 ? ParamID(r.publishedIndex)
                                                     : ParamID(100000 + r.ParamID);
}

ParamValue VornParameter::toPlain(ParamValue normalized) const {
    const ZT_parameter& r = m_record;
    float plain = r.maxValue == r.minValue
                      ? r.minValue
                      : r.minValue + (r.maxValue - r.minValue) * float(normalized);
    if (r.type == k_integer) plain = std::floor(plain + 0.5f);
    return plain;
}

ParamValue VornParameter::toNormalized(ParamValue plain) const {
    const ZT_parameter& r = m_record;
    if (r.maxValue == r.minValue) return 0.0;
    const double v = (plain - r.minValue) / (double(r.maxValue) - r.minValue);
    if (std::isnan(v)) return 0.0;
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

void VornParameter::toString(ParamValue normalized, TChar* string) const {
    printFloat(toPlain(normalized), 2, string, 32);
}

bool VornParameter::fromString(const TChar* string, ParamValue& normalized) const {
    double plain = 0.0;
    if (!scanFloat(string, 128, plain)) return false;
    normalized = toNormalized(plain);
    return true;
}
