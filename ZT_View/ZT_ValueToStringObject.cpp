// The formatters. Texts are written with the C library's snprintf: its
// "%.0f" rounds to the nearest integer as the rules below expect (999.99
// Hz shows "1000Hz"), where the framework's own formatter truncates a
// value printed without decimals.
#include "ZT_View/ZT_ValueToStringObject.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void put(char* text, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Cuts the text to size - 1 characters and always terminates it, provided size is not 0; the
// toString methods rule that out before they get here.
void put(char* text, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, size, format, args);
    va_end(args);
}

// Spells out the widening to double that a variadic call applies to a float anyway; the value does
// not change.
double d(float v) {
    return static_cast<double>(v);
}

// Only the low byte of the type holds the kind, so a type of 0x105 counts as kind 5. The record
// must not be null, which is why toString checks it first.
int32_t valueKindOf(const ZT_parameter* p) {
    return p->type & 0xFF;
}

bool isFloating(const ZT_parameter* p) {
    return valueKindOf(p) == k_float || valueKindOf(p) == k_xyAxis;
}

}  // namespace

ZT_ValueToStringObject::ZT_ValueToStringObject(const char* name) {
    ZT_STD::copyName(m_name, name != nullptr ? name : "");
}

// Searches depth first from this node on. Siblings before it are not visited, so a full search has
// to start at the first formatter of the chain. Nodes of another class are skipped together with
// their children.
ZT_ValueToStringObject* ZT_ValueToStringObject::findFormatter(const char* name) {
    if (name == nullptr) return nullptr;
    for (ZT_Tree* node = this; node != nullptr; node = node->getNextSibling()) {
        auto* formatter = dynamic_cast<ZT_ValueToStringObject*>(node);
        if (formatter == nullptr) continue;
        if (std::strncmp(formatter->m_name, name, sizeof formatter->m_name) == 0) return formatter;
        // The call on the first child walks that child's later siblings too, so one call covers
        // the whole level below.
        if (auto* child = dynamic_cast<ZT_ValueToStringObject*>(formatter->getFirstChild()))
            if (ZT_ValueToStringObject* found = child->findFormatter(name)) return found;
    }
    return nullptr;
}

// Bit 0 of the modifiers decides. Without a view manager or a focus control the answer is false,
// so callers can pass a null manager straight through.
bool ZT_ValueToStringObject::fineDisplay(ZT_ViewMan* viewMan) {
    if (viewMan == nullptr) return false;
    const ZT_ViewControl* focus = viewMan->getFocusControl();
    return focus != nullptr && (focus->getMouseModifiers() & 1u) != 0;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The printf rounding of "%.0f"
// differs on exact halves, where 2.5 normally becomes 2. The value has to fit an int32_t.
int32_t ZT_ValueToStringObject::rounded(float v) {
    return static_cast<int32_t>(std::floor(v + 0.5f));
}

// The unit formatters fall back to this for kinds that their unit makes no sense for, after
// checking the pointers and the size themselves.
void ZT_ValueToStringObject::genericText(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                         float value, char* text, size_t size) {
    switch (valueKindOf(parameter)) {
        case k_float:
        case k_xyAxis:
            put(text, size, "%.2f", d(value));
            return;
        case k_integer:
            // Cut towards zero, not rounded: 2.7 shows "2" here, while the unit formatters show an
            // integer kind of 2.7 as 3.
            put(text, size, "%d", static_cast<int32_t>(value));
            return;
        case k_target: {
            const int32_t i = static_cast<int32_t>(value);
            if (i == -1) {
                put(text, size, "%s", "none");
                return;
            }
            // Each lookup depends on the one before it: no manager means no interface, and no
            // interface means no target. The module is therefore asked for only when the interface
            // is known to exist.
            ZT_View_Interface* door = viewMan != nullptr ? viewMan->getViewInterface() : nullptr;
            const ZT_parameter* target = door != nullptr ? door->getParamInfo(i, false) : nullptr;
            const ZT_parameterModuleInfo* module =
                target != nullptr ? door->getModuleInfo(target->moduleIndex) : nullptr;
            // The precisions stop reading at the size of each name field, so a name that fills its
            // field without a terminator is not read past its end.
            if (target != nullptr && module != nullptr)
                put(text, size, "%.*s: %.*s", static_cast<int>(sizeof module->shortName),
                    module->shortName, static_cast<int>(sizeof target->longName), target->longName);
            return;
        }
        default:
            put(text, size, "%s", "unknown value");
            return;
    }
}

void ZT_ValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                      const float* value, char* text, size_t size) {
    // The overrides do not call this method, so each one repeats this check; genericText and put
    // rely on it.
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    genericText(viewMan, parameter, *value, text, size);
}

void ZT_RatioValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                           const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    const float v = *value;
    if (valueKindOf(parameter) == k_integer)
        put(text, size, "%d:1", rounded(v));
    else if (!isFloating(parameter))
        genericText(viewMan, parameter, v, text, size);
    else if (v >= 10.0f)
        put(text, size, "%.0f : 1", d(v));
    else if (v >= 2.0f)
        put(text, size, "%.1f : 1", d(v));
    else
        put(text, size, "%.2f : 1", d(v));
}

namespace {

// A unit with a thousand-fold big unit ("Hz" and "kHz", "ms" and "s"):
// integers by the rounded value below 1000; floats with two decimals in
// the big unit from 1000, none from 100, one from `oneDecimalFrom`, else
// two.
void thousandsText(char* text, size_t size, bool integerKind, float v, const char* unit,
                   const char* bigUnit, float oneDecimalFrom) {
    // The same formula as rounded(), which is a protected member and out of reach for this free
    // function.
    const int32_t r = static_cast<int32_t>(std::floor(v + 0.5f));
    // The two kinds switch at different points. With 999.6 an integer kind rounds to 1000 first
    // and shows "1.00kHz", since the division uses the unrounded value; a floating kind is still
    // below 1000 and shows "1000Hz".
    if (integerKind ? r >= 1000 : v >= 1000.0f)
        put(text, size, "%.2f%s", d(v / 1000.0f), bigUnit);
    else if (integerKind)
        put(text, size, "%d%s", r, unit);
    else if (v >= 100.0f)
        put(text, size, "%.0f%s", d(v), unit);
    else if (v >= oneDecimalFrom)
        put(text, size, "%.1f%s", d(v), unit);
    else
        put(text, size, "%.2f%s", d(v), unit);
}

}  // namespace

// One decimal starts at 10: 4.5 shows "4.50Hz", 12.34 shows "12.3Hz", 440 shows "440Hz" and 2500
// shows "2.50kHz".
void ZT_HertzValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                           const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    if (valueKindOf(parameter) == k_integer || isFloating(parameter))
        thousandsText(text, size, valueKindOf(parameter) == k_integer, *value, "Hz", "kHz", 10.0f);
    else
        genericText(viewMan, parameter, *value, text, size);
}

// One decimal already starts at 1, lower than for hertz: 0.25 shows "0.25ms", 4.5 shows "4.5ms"
// and 1500 shows "1.50s".
void ZT_MsecValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                          const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    if (valueKindOf(parameter) == k_integer || isFloating(parameter))
        thousandsText(text, size, valueKindOf(parameter) == k_integer, *value, "ms", "s", 1.0f);
    else
        genericText(viewMan, parameter, *value, text, size);
}

void ZT_PercentValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                             const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    const float v = *value;
    // Integer kinds are settled before the fine display test, so Shift does not change them. For
    // floating kinds 12.34 shows "12%", or "12.34%" with Shift. The limit of 10 is tested with the
    // sign, so -50 shows "-50.0%".
    if (valueKindOf(parameter) == k_integer)
        put(text, size, "%d%%", rounded(v));
    else if (!isFloating(parameter))
        genericText(viewMan, parameter, v, text, size);
    else if (fineDisplay(viewMan))
        put(text, size, "%.2f%%", d(v));
    else if (v >= 10.0f)
        put(text, size, "%.0f%%", d(v));
    else
        put(text, size, "%.1f%%", d(v));
}

// The value is the second share and 100 minus it the first. Unlike the percent text, integer kinds
// follow fine display here too.
void ZT_MixValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                         const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    const float v = *value;
    if (valueKindOf(parameter) != k_integer && !isFloating(parameter)) {
        genericText(viewMan, parameter, v, text, size);
        return;
    }
    const int32_t r = rounded(v);
    // Values within 0.005 of a whole number print as whole numbers, and the first share is taken
    // from the rounded one so that both add up to 100. 30.004 shows "70 : 30", 30.25 shows "69.75
    // : 30.25", and 30 with Shift shows "70.00 : 30.00".
    if (!fineDisplay(viewMan) && std::fabs(v - static_cast<float>(r)) <= 0.005f)
        put(text, size, "%d : %d", 100 - r, r);
    else
        put(text, size, "%.2f : %.2f", d(100.0f - v), d(v));
}

void ZT_BalanceValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                             const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    const float v = *value;
    if (valueKindOf(parameter) != k_integer && !isFloating(parameter)) {
        genericText(viewMan, parameter, v, text, size);
        return;
    }
    // Both sides are full at the centre and only one drops away from it: 50 gives 100 and 100, 25
    // gives 100 and 50, 75 gives 50 and 100. Only the upper end is capped, so the value is
    // expected within 0 to 100.
    const float left = std::min(100.0f, 2.0f * (100.0f - v));
    const float right = std::min(100.0f, 2.0f * v);
    // Fine display adds one decimal here: 25.3 shows "100 : 51", or "100.0 : 50.6" with Shift.
    if (fineDisplay(viewMan))
        put(text, size, "%.1f : %.1f", d(left), d(right));
    else
        put(text, size, "%d : %d", rounded(left), rounded(right));
}

void ZT_DBValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                        const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    const float v = *value;
    // The single-precision number nearest to 99.9999: 100 shows "100dB",
    // 99.99 "100.0dB".
    constexpr float kWhole = 99.9999f;
    // The limits compare the magnitude, so negative levels get the same decimals as positive ones:
    // -6.5 shows "-6.50dB", -12.34 shows "-12.3dB" and -120 shows "-120dB".
    if (valueKindOf(parameter) == k_integer)
        put(text, size, "%ddB", rounded(v));
    else if (!isFloating(parameter))
        genericText(viewMan, parameter, v, text, size);
    else if (std::fabs(v) >= kWhole)
        put(text, size, "%.0fdB", d(v));
    else if (std::fabs(v) >= 10.0f)
        put(text, size, "%.1fdB", d(v));
    else
        put(text, size, "%.2fdB", d(v));
}

void ZT_IpsValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                         const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    const float v = *value;
    // Decimals shrink at magnitudes of 10 and 50: 7.5 shows "7.50ips", 15.3 shows "15.3ips" and
    // 60.4 shows "60ips".
    if (valueKindOf(parameter) == k_integer)
        put(text, size, "%dips", rounded(v));
    else if (!isFloating(parameter))
        genericText(viewMan, parameter, v, text, size);
    else if (std::fabs(v) >= 50.0f)
        put(text, size, "%.0fips", d(v));
    else if (std::fabs(v) >= 10.0f)
        put(text, size, "%.1fips", d(v));
    else
        put(text, size, "%.2fips", d(v));
}

// The label pointers are stored as given and read at each toString, so a label in a temporary
// buffer would dangle.
ZT_BtnValueToStringObject::ZT_BtnValueToStringObject(const char* name, const char* offLabel,
                                                     const char* onLabel)
    : ZT_ValueToStringObject(name), m_offLabel(offLabel), m_onLabel(onLabel) {}

void ZT_BtnValueToStringObject::toString(ZT_ViewMan* viewMan, const ZT_parameter* parameter,
                                         const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    // Truncation decides, not rounding: 0.9 becomes 0 and shows the off label, 1.0 shows the on
    // label.
    if (valueKindOf(parameter) == k_integer)
        put(text, size, "%s", static_cast<int32_t>(*value) <= 0 ? m_offLabel : m_onLabel);
    else
        genericText(viewMan, parameter, *value, text, size);
}

void ZT_EmptyValueToStringObject::toString(ZT_ViewMan*, const ZT_parameter* parameter,
                                           const float* value, char* text, size_t size) {
    if (parameter == nullptr || value == nullptr || text == nullptr || size == 0) return;
    // Needs room for one byte, which the size check above guarantees.
    text[0] = '\0';
}
