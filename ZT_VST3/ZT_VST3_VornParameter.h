// VornParameter: a VST3 parameter description made from one of the engine's
// parameter records, for as long as one controller call needs it: the
// information a host reads (ParameterInfo) and the conversions between
// normalised values, plain values and display text.
//
// Plain values are the record's own: minimum + (maximum - minimum) x v in
// single precision, integers (type 0) rounded to whole numbers; text is the
// plain value with two decimals, and reading text takes a number (a unit
// after it is ignored).
//
// Thread contract: main thread (controller calls); holds a copy of the
// record, so it does not mind the engine changing values meanwhile.
#pragma once

#include "Platform/VST3/ZT_Vst3Parameter.h"
#include "ZentrixFrame/ZT_parameter.h"

class VornParameter : public ZT_Vst3::Parameter {
public:
    explicit VornParameter(const ZT_parameter& record);

    const ZT_parameter& record() const { return m_record; }
    // The host id of a record: its published number when it is automatable,
    // else 100000 + its internal index.
    static ZT_Vst3::ParamID hostId(const ZT_parameter& record);

    void toString(ZT_Vst3::ParamValue normalized, ZT_Vst3::TChar* string) const override;
    bool fromString(const ZT_Vst3::TChar* string, ZT_Vst3::ParamValue& normalized) const override;
    ZT_Vst3::ParamValue toPlain(ZT_Vst3::ParamValue normalized) const override;
    ZT_Vst3::ParamValue toNormalized(ZT_Vst3::ParamValue plain) const override;

private:
    ZT_parameter m_record;
};
