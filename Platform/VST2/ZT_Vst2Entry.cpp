/*
 * Answers null to the host for a missing argument, a version call that returns 0, a factory
 * without an effect, or an exception, which must not cross into the host.
 */
#include "Platform/VST2/ZT_Vst2Entry.h"

#include "Platform/VST2/ZT_Vst2AudioEffectX.h"

namespace ZT_VST2 {

AEffect* pluginMain(audioMasterCallback host, EffectFactory factory) {
    if (host == nullptr || factory == nullptr) return nullptr;
    try {
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        AudioEffectX* effect = factory(host);
        return effect ? &effect->m_aeffect : nullptr;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace ZT_VST2
