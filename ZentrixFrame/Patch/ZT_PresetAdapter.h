// A translator of another product's patch texts into this engine's
// parameters. The patch reader looks one up by the product name of a text's
// "#ZT=" line among the audio manager's named objects (addNamedObject) and,
// when one exists, lets it decide which sections it translates and how the
// parameter names map; this product's own patches need none.
//
// Thread contract: the patch reader's thread (main thread).
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_Object.h"

class PresetAdapter : public ZT_Object {
public:
    using ZT_Object::ZT_Object;

    // Whether the parameter names of the section "#cm=<name>" go through
    // translateParameter.
    virtual bool acceptModule(const char* sectionName) = 0;
    // The name to look up for a parameter name of an accepted section (the
    // name itself when there is no translation).
    virtual const char* translateParameter(const char* name) = 0;
    // After the last line, with the parameter manager's loading flag set.
    virtual void finishImport() = 0;
    // False: parameters the text does not name keep their values.
    virtual bool hasDefaults() = 0;
    // When the reader chose this adapter for a text.
    virtual void beginImport() = 0;
    // The version of the text's "#Vers" line.
    virtual void setVersion(int32_t version) = 0;
};
