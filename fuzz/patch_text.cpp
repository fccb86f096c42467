// Patch text, the product's preset and host-state format: the whole input
// read into the product's engine as a state (its meta block, header and
// source tables, parameter lines, "#lock" lines, directives, script blocks
// and the "$$$$" data section with its chunks), then one engine tick.
//
// The read mode follows from the input's length (length % 3: 0 a preset
// load, 1 a host project, 2 one module's state), so every mode is reached
// while the seeds stay plain patch texts.
//
// The reader promises more than survival: whatever the text, every
// parameter ends holding a finite value of its own range (or its old one,
// which was of its range). A value outside is a finding.
//
// dictionary: patch.dict
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "fuzz/ZT_FuzzEngine.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <cmath>

namespace fuzz_patch_text {

// Every plain parameter within its range (complex ones hold bytes).
void checkRanges(ZT_ParaMan& manager) {
    for (int32_t id = 0; id < manager.getParameterCount(); ++id) {
        const ZT_parameter* record = manager.getRecord(id);
        if (!record || ZT_isComplexType(record->type)) continue;
        const float value = manager.getValue(id, false);
        const float low = std::fmin(record->minValue, record->maxValue);
        const float high = std::fmax(record->minValue, record->maxValue);
        if (!std::isfinite(value) || value < low || value > high) __builtin_trap();
    }
}

}  // namespace fuzz_patch_text

ZT_FUZZ_TARGET(patch_text) {
    ZT_AudioMan& engine = ZT_Fuzz::productEngine();
    engine.setStateInfo(reinterpret_cast<const char*>(data), int32_t(size), int32_t(size % 3));
    ZT_Fuzz::tickProductEngine();
    if (ZT_ParaMan* manager = engine.getParaMan()) fuzz_patch_text::checkRanges(*manager);
    return 0;
}
