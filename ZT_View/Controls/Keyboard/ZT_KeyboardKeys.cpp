// The keyboards' shared ports, the tick's copies of the engine's held keys
// and meters, and the note sends.
#include "ZT_View/Controls/Keyboard/ZT_KeyboardKeys.h"

#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

namespace ZT_KeyboardKeys {

const char kColourNames[kColours][32] = {"Background", "Border", "Value", "Quantize"};
const char kGraphicNames[kGraphics][32] = {"KeyboardBackground",
                                           "KeyboardValue",
                                           "KeyboardHandle",
                                           "key_wp",
                                           "key_cp",
                                           "key_csp",
                                           "key_dp",
                                           "key_dsp",
                                           "key_ep",
                                           "key_fp",
                                           "key_fsp",
                                           "key_gp",
                                           "key_gsp",
                                           "key_ap",
                                           "key_asp",
                                           "key_hp"};

const ZT_PortDescriptor* ports() {
    static const int32_t kMeterType[] = {k_meter};
    static const int32_t kValueType[] = {k_integer};
    static const int32_t kKeyStateType[] = {k_complexBinary};
    static const ZT_PortDescriptor table[] = {{kKeyMeter, "KeyMeter", 1, kMeterType},
                                              {kVelMeter, "VelMeter", 1, kMeterType},
                                              {kInternalKey, "InternalKey", 1, kValueType},
                                              {kInternalVel, "InternalVel", 1, kValueType},
                                              {kKeyPressed, "KeyPressed", 1, kKeyStateType},
                                              {kQuantizeBits, "QuantizeBits", 1, kValueType}};
    return table;
}

bool KeyState::store(int32_t port, const void* value) {
    if (value == nullptr) return false;
    float v = 0.0f;
    switch (port) {
        case kKeyMeter:
            std::memcpy(&keyMeter, value, sizeof v);
            return true;
        case kVelMeter:
            std::memcpy(&velMeter, value, sizeof v);
            return true;
        case kInternalKey:
            std::memcpy(&internalKey, value, sizeof v);
            return true;
        case kInternalVel:
            std::memcpy(&internalVel, value, sizeof v);
            return true;
        default:
            return false;
    }
}

bool KeyState::poll(ZT_ViewControl& control) {
    ZT_ViewMan* vm = control.getViewMan();
    ZT_View_Interface* door = vm != nullptr ? vm->getViewInterface() : nullptr;
    if (door == nullptr) return false;
    bool changed = false;
    const auto current = [&](int32_t port) -> const void* {
        const ZT_parameter* p = control.getParamInfo(port);
        return p != nullptr ? door->getParameterValue(p->ParamID) : nullptr;
    };
    for (auto [port, field] : {std::pair{kKeyMeter, &keyMeter}, std::pair{kVelMeter, &velMeter}}) {
        const void* value = current(port);
        if (value == nullptr) continue;
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        if (v != *field) {
            *field = v;
            changed = true;
        }
    }
    // The bitmap is copied whole before it is compared: the engine's block
    // is read once, never while drawing.
    const ZT_parameter* keys = control.getParamInfo(kKeyPressed);
    if (const void* value = current(kKeyPressed);
        value != nullptr && keys != nullptr && keys->maxValue >= float(sizeof held)) {
        uint8_t copy[sizeof held];
        std::memcpy(copy, value, sizeof copy);
        if (std::memcmp(copy, held, sizeof held) != 0) {
            std::memcpy(held, copy, sizeof held);
            changed = true;
        }
    }
    return changed;
}

void releaseSounding(ZT_ViewControl& control, KeyState& state) {
    if (!(state.internalVel > 0.5f)) return;
    state.internalVel = 0.0f;
    float note = state.internalKey, zero = 0.0f;
    control.changeParameterValue(kInternalKey, &note);
    control.changeParameterValue(kInternalVel, &zero);
}

void sendNote(ZT_ViewControl& control, int32_t note, int32_t velocity) {
    float n = static_cast<float>(note), v = static_cast<float>(velocity);
    control.changeParameterValue(kInternalKey, &n);
    control.changeParameterValue(kInternalVel, &v);
}

void play(ZT_ViewControl& control, KeyState& state, int32_t note, int32_t velocity) {
    releaseSounding(control, state);
    sendNote(control, note, velocity);
}

}  // namespace ZT_KeyboardKeys
