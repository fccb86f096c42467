// ZT_ValueToStringObject: a named formatter that turns a parameter value
// into display text ("generic", "hertz", "msec", "percent", ...). One
// instance per name lives in the process-wide control-type registrar
// (ZT_View_ControlsRegistrar.h), chained as siblings and looked up by
// name; a port of a control holds the one its script names.
//
// The text follows the parameter's kind (0 integer, 1 and 2 floating
// point, 5 a reference to another parameter, the others "unknown value")
// and the formatter's unit rules. Rounded values are floor(v + 0.5) in
// single precision; fine display (two decimals where the rule has fewer)
// is on while the focus control's last press held Shift.
//
// Every formatter is told the size of its output and never writes beyond
// it: a reference to a parameter with long module and parameter names
// would not fit the 32 bytes of an info line.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZentrixFrame/ZT_Tree.h"

#include <cstddef>
#include <cstdint>

class ZT_ViewMan;
struct ZT_parameter;

class ZT_ValueToStringObject : public ZT_Tree {
public:
    // `name` at most 31 characters.
    explicit ZT_ValueToStringObject(const char* name);
    const char* getClassName() const override { return m_name; }
    const char* getName() const { return m_name; }

    // This object, else a match among its children, else among the
    // siblings after it; null when none.
    virtual ZT_ValueToStringObject* findFormatter(const char* name);
    virtual bool acceptsParameter(const ZT_parameter* parameter) { return true; }
    // Writes the text of *value into `text` (`size` bytes, always
    // terminated). Nothing without a parameter record, a value or room.
    // The view manager may be null (no fine display then).
    virtual void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                          char* text, size_t size);

protected:
    // The generic rules: kinds 1 and 2 "%.2f", 0 the truncated value, 5 the
    // referenced parameter "module: name" ("none" for -1), others
    // "unknown value".
    void genericText(ZT_ViewMan* viewMan, const ZT_parameter* parameter, float value, char* text,
                     size_t size);
    // Shift held at the focus control's last press.
    static bool fineDisplay(ZT_ViewMan* viewMan);
    // floor(v + 0.5) in single precision, as an integer.
    static int32_t rounded(float v);

private:
    char m_name[32] = {};
};

// The unit formatters; each overrides toString only.
class ZT_RatioValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_HertzValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_MsecValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_PercentValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_MixValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_BalanceValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_DBValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

class ZT_IpsValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};

// Two labels: the off label for a truncated value of 0 or less, else the
// on label (integer kinds; floating kinds take the generic rules).
class ZT_BtnValueToStringObject : public ZT_ValueToStringObject {
public:
    // The labels are static texts, not owned.
    ZT_BtnValueToStringObject(const char* name, const char* offLabel, const char* onLabel);
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;

private:
    const char* m_offLabel;
    const char* m_onLabel;
};

// The empty text for every kind.
class ZT_EmptyValueToStringObject : public ZT_ValueToStringObject {
public:
    using ZT_ValueToStringObject::ZT_ValueToStringObject;
    void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                  char* text, size_t size) override;
};
