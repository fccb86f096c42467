/*
 * Converts parameter values between the normalised 0..1 scale, plain units and display text, and
 * keeps a controller's parameters in a list indexed by id. Text goes by way of the plain value:
 * printing calls the virtual toPlain and number parsing the virtual toNormalized, so a subclass
 * that overrides only the mapping gets matching text. Stepped mappings cut the 0..1 scale into
 * equal bands on the way to plain values and return evenly spaced positions on the way back.
 */
#include "Platform/VST3/ZT_Vst3Parameter.h"

#include "Platform/VST3/ZT_Vst3String.h"

#include <algorithm>
#include <cmath>

namespace ZT_Vst3 {

namespace {
// NaN needs its own test: every comparison with it is false, so std::clamp would hand it back
// unchanged.
ParamValue clamp01(ParamValue v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}
}  // namespace

Parameter::Parameter(const ParameterInfo& info)
    : m_info(info), m_normalized(clamp01(info.defaultNormalizedValue)) {}

Parameter::Parameter(std::string_view title, ParamID id, std::string_view units,
                     ParamValue defaultNormalized, int32 stepCount, int32 flags, UnitID unitId,
                     std::string_view shortTitle) {
    std::memset(&m_info, 0, sizeof(m_info));
    m_info.id = id;
    copyUtf16(title, m_info.title);
    copyUtf16(shortTitle, m_info.shortTitle);
    copyUtf16(units, m_info.units);
    m_info.stepCount = stepCount;
    m_info.defaultNormalizedValue = clamp01(defaultNormalized);
    m_info.unitId = unitId;
    m_info.flags = flags;
    m_normalized = m_info.defaultNormalizedValue;
}

// Compares after clamping, so 1.5 sent to a parameter that already stands at 1.0 answers false.
bool Parameter::setNormalized(ParamValue v) {
    v = clamp01(v);
    if (v == m_normalized) return false;
    m_normalized = v;
    return true;
}

void Parameter::toString(ParamValue normalized, TChar* string) const {
    printFloat(toPlain(normalized), m_precision, string, 128);
}

bool Parameter::fromString(const TChar* string, ParamValue& normalized) const {
    double plain = 0;
    if (!scanFloat(string, 128, plain)) return false;
    normalized = toNormalized(plain);
    return true;
}

ParamValue Parameter::toNormalized(ParamValue plain) const {
    return clamp01(plain);
}

// The base gets 0.0 as a placeholder default, because toNormalized needs m_min, m_max and the step
// count, and these are set only when the body runs. The body then derives both the default and the
// current value from defaultPlain.
RangeParameter::RangeParameter(std::string_view title, ParamID id, std::string_view units,
                               ParamValue min, ParamValue max, ParamValue defaultPlain,
                               int32 stepCount, int32 flags, UnitID unitId,
                               std::string_view shortTitle)
    : Parameter(title, id, units, 0.0, stepCount, flags, unitId, shortTitle),
      m_min(min),
      m_max(max) {
    info().defaultNormalizedValue = toNormalized(defaultPlain);
    setNormalized(info().defaultNormalizedValue);
}

ParamValue RangeParameter::toPlain(ParamValue normalized) const {
    normalized = clamp01(normalized);
    const int32 steps = info().stepCount;
    if (steps >= 1) {
        // Splits 0..1 into steps + 1 equal bands, one per plain value. For 0..100 with 4 steps,
        // 0.5 gives floor(2.5) = 2 and so 50; 1.0 gives 5, which min brings back to 4 and so 100.
        const ParamValue step = std::min<ParamValue>(steps, std::floor(normalized * (steps + 1)));
        return m_min + step * (m_max - m_min) / steps;
    }
    return m_min + normalized * (m_max - m_min);
}

ParamValue RangeParameter::toNormalized(ParamValue plain) const {
    // A range of zero width would divide by zero below.
    if (m_max == m_min) return 0.0;
    const ParamValue v = clamp01((plain - m_min) / (m_max - m_min));
    const int32 steps = info().stepCount;
    // Snaps to the nearest step: for 0..100 with 4 steps, plain 30 gives 0.3 * 4 = 1.2, rounded to
    // 1, so 0.25. toPlain maps that to 25, the step value itself.
    return steps >= 1 ? std::round(v * steps) / steps : v;
}

void RangeParameter::toString(ParamValue normalized, TChar* string) const {
    if (info().stepCount >= 1)
        printInt(static_cast<int64>(std::llround(toPlain(normalized))), string, 128);
    else
        Parameter::toString(normalized, string);
}

// The base is initialised before m_names, so names.size() is read before the vector is moved from.
// The max keeps an empty list at 0 steps instead of -1.
StringListParameter::StringListParameter(std::string_view title, ParamID id,
                                         std::vector<std::string> names, int32 defaultIndex,
                                         int32 flags, UnitID unitId, std::string_view shortTitle)
    : Parameter(title, id, {}, 0.0, std::max<int32>(0, static_cast<int32>(names.size()) - 1), flags,
                unitId, shortTitle),
      m_names(std::move(names)) {
    info().defaultNormalizedValue = toNormalized(defaultIndex);
    setNormalized(info().defaultNormalizedValue);
}

ParamValue StringListParameter::toPlain(ParamValue normalized) const {
    const int32 steps = info().stepCount;
    // With three names there are 2 steps: 0.5 gives floor(1.5) = 1, and 1.0 gives 3, capped to the
    // last index 2.
    return std::min<ParamValue>(steps, std::floor(clamp01(normalized) * (steps + 1)));
}

ParamValue StringListParameter::toNormalized(ParamValue plain) const {
    const int32 steps = info().stepCount;
    if (steps <= 0) return 0.0;
    return clamp01(std::round(plain) / steps);
}

void StringListParameter::toString(ParamValue normalized, TChar* string) const {
    const auto index = static_cast<std::size_t>(toPlain(normalized));
    // For an empty list toPlain gives 0, which is not below the size, so the text comes out empty.
    copyUtf16(index < m_names.size() ? std::string_view(m_names[index]) : std::string_view(),
              string, 128);
}

bool StringListParameter::fromString(const TChar* string, ParamValue& normalized) const {
    const std::string text = toUtf8(string, 128);
    // Names are tried before numbers, so an entry called "2" wins over index 2. Of two equal names
    // the first is taken.
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == text) {
            normalized = toNormalized(static_cast<ParamValue>(i));
            return true;
        }
    }
    int64 index = 0;
    if (!scanInt(string, 128, index) || index < 0 || index >= static_cast<int64>(m_names.size()))
        return false;
    normalized = toNormalized(static_cast<ParamValue>(index));
    return true;
}

Parameter* ParameterContainer::add(std::unique_ptr<Parameter> p) {
    if (!p || m_byId.count(p->id()) != 0) return nullptr;
    // Stores the position the parameter is about to take, so this must come before push_back.
    // Positions stay valid because entries are only appended, or all dropped together by clear.
    m_byId.emplace(p->id(), m_params.size());
    m_params.push_back(std::move(p));
    return m_params.back().get();
}

Parameter* ParameterContainer::at(int32 index) const {
    return index >= 0 && index < count() ? m_params[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

Parameter* ParameterContainer::find(ParamID id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : m_params[it->second].get();
}

void ParameterContainer::clear() {
    m_params.clear();
    m_byId.clear();
}

}  // namespace ZT_Vst3
