// The first published parameter of an engine that MIDI learn may take
// (for tests that learn a controller through a front end).
#pragma once

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace ZT_Test {

inline const ZT_parameter* firstLearnableParameter(ZT_AudioMan& engine) {
    for (int32_t i = 0; i < engine.getNumParameters(true); ++i) {
        const ZT_parameter* r = engine.getParamInfo(i, true);
        if (r && !(r->flags & ZT_ParamFlag_NoMidiLearn)) return r;
    }
    return nullptr;
}

}  // namespace ZT_Test
