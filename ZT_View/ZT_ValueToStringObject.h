// ZT_ValueToStringObject: a named formatter that turns a parameter value
// into display text. One instance per name lives in the process-wide
// control-type registrar (ZT_View_ControlsRegistrar.h), chained as
// siblings and looked up by name.
//
// The names are registered now; the formatting rules of each kind
// (ratio, hertz, milliseconds, percent, ...) come with the formatter
// classes, which override toString. The base writes the value with two
// decimals.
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
    // Writes the text of *value into `text` (32 bytes).
    virtual void toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter, const float* value,
                          char* text);

private:
    char m_name[32] = {};
};
