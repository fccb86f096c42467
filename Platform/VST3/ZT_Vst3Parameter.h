// Controller-side parameters: the information a host reads (ParameterInfo),
// the current normalised value, and the conversions between normalised
// values, plain values and display text. A plug-in subclasses Parameter for
// its own value mapping; RangeParameter (a linear or stepped plain range)
// and StringListParameter (a list of names) cover the usual cases.
//
// Display text: toString prints the plain value with `precision` digits
// after the point ("%.Nf"); fromString reads a number as the plain value
// (leading white space skipped, a trailing unit ignored) and answers false
// for text that is no number, leaving the value alone.
//
// Thread contract: main thread (controller calls), except that hosts may
// read values while the audio thread runs; a Parameter holds no lock.
#pragma once

#include "Platform/VST3/ZT_Vst3Abi.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZT_Vst3 {

class Parameter {
public:
    explicit Parameter(const ParameterInfo& info);
    Parameter(std::string_view title, ParamID id, std::string_view units = {},
              ParamValue defaultNormalized = 0.0, int32 stepCount = 0, int32 flags = kCanAutomate,
              UnitID unitId = kRootUnitId, std::string_view shortTitle = {});
    virtual ~Parameter() = default;

    const ParameterInfo& info() const { return m_info; }
    ParameterInfo& info() { return m_info; }
    ParamID id() const { return m_info.id; }

    ParamValue normalized() const { return m_normalized; }
    // Clamps to 0..1; answers whether the value changed.
    virtual bool setNormalized(ParamValue v);

    int32 precision() const { return m_precision; }
    void setPrecision(int32 digits) { m_precision = digits; }

    virtual void toString(ParamValue normalized, TChar* string /*String128*/) const;
    virtual bool fromString(const TChar* string, ParamValue& normalized) const;
    virtual ParamValue toPlain(ParamValue normalized) const { return normalized; }
    virtual ParamValue toNormalized(ParamValue plain) const;

private:
    ParameterInfo m_info;
    ParamValue m_normalized;
    int32 m_precision = 4;
};

// Plain values from `min` to `max`. With a step count of 1 or more the plain
// values are the step+1 evenly spaced values of the range and print as whole
// numbers; otherwise the mapping is linear and continuous.
class RangeParameter : public Parameter {
public:
    RangeParameter(std::string_view title, ParamID id, std::string_view units, ParamValue min,
                   ParamValue max, ParamValue defaultPlain, int32 stepCount = 0,
                   int32 flags = kCanAutomate, UnitID unitId = kRootUnitId,
                   std::string_view shortTitle = {});

    ParamValue min() const { return m_min; }
    ParamValue max() const { return m_max; }

    void toString(ParamValue normalized, TChar* string) const override;
    ParamValue toPlain(ParamValue normalized) const override;
    ParamValue toNormalized(ParamValue plain) const override;

private:
    ParamValue m_min;
    ParamValue m_max;
};

// One of a list of names; the plain value is the index. fromString accepts
// a name (exact) or an index number.
class StringListParameter : public Parameter {
public:
    StringListParameter(std::string_view title, ParamID id, std::vector<std::string> names,
                        int32 defaultIndex = 0, int32 flags = kCanAutomate | kIsList,
                        UnitID unitId = kRootUnitId, std::string_view shortTitle = {});

    void toString(ParamValue normalized, TChar* string) const override;
    bool fromString(const TChar* string, ParamValue& normalized) const override;
    ParamValue toPlain(ParamValue normalized) const override;
    ParamValue toNormalized(ParamValue plain) const override;

private:
    std::vector<std::string> m_names;
};

// The controller's parameters in declaration order, found by index or id.
class ParameterContainer {
public:
    // Takes ownership; an id already present is refused (null returned).
    Parameter* add(std::unique_ptr<Parameter> p);
    int32 count() const { return static_cast<int32>(m_params.size()); }
    Parameter* at(int32 index) const;
    Parameter* find(ParamID id) const;
    void clear();

private:
    std::vector<std::unique_ptr<Parameter>> m_params;
    std::unordered_map<ParamID, std::size_t> m_byId;
};

}  // namespace ZT_Vst3
