/*
 * Converts between property values in an object's memory and their script text. The factories
 * build descriptors that point straight at the object's fields, so a descriptor must not outlive
 * its object. A writer asks differsFromDefault and then formatValue; a reader goes through
 * setByName, which fetches the object's list and lets parseValue store the result. Values are
 * written directly through the pointer, so no setter of the object runs and nothing is redrawn
 * from here.
 */
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The fields not set here keep the zero and null defaults of the struct, which the factories rely
// on.
ZT_PropertyDescriptor make(int32_t type, const char* name, void* value) {
    ZT_PropertyDescriptor d;
    d.type = type;
    ZT_STD::copyName(d.name, name);
    d.value = value;
    return d;
}

// Number of names before the empty one that ends the table.
int countNames(const char (*names)[32]) {
    // The table must end with an empty name, otherwise the count runs past it. For the same reason
    // an empty string can't be the name of a value.
    int n = 0;
    while (names[n][0] != '\0') ++n;
    return n;
}

}  // namespace

ZT_PropertyDescriptor ZT_PropertyDescriptor::makeFloat(const char* name, float* value, float min,
                                                       float max, float defaultValue, float step) {
    ZT_PropertyDescriptor d = make(kFloat, name, value);
    d.min = min;
    d.max = max;
    d.defaultValue = defaultValue;
    d.step = step;
    return d;
}

ZT_PropertyDescriptor ZT_PropertyDescriptor::makeInteger(const char* name, int32_t* value,
                                                         float min, float max, float defaultValue,
                                                         float step, const char (*valueNames)[32]) {
    // makeFloat takes a float pointer, so it gets null here, and the type and the int32 pointer
    // are filled in afterwards.
    ZT_PropertyDescriptor d = makeFloat(name, nullptr, min, max, defaultValue, step);
    d.type = kInteger;
    d.value = value;
    d.valueNames = valueNames;
    return d;
}

ZT_PropertyDescriptor ZT_PropertyDescriptor::makeBoolean(const char* name, bool* value,
                                                         bool defaultValue) {
    ZT_PropertyDescriptor d = make(kBoolean, name, value);
    // min stays 0 from the struct. The default is stored as exactly 1 or 0 because
    // differsFromDefault compares it with 1.
    d.max = 1.0f;
    d.defaultValue = defaultValue ? 1.0f : 0.0f;
    d.step = 1.0f;
    return d;
}

ZT_PropertyDescriptor ZT_PropertyDescriptor::makeText(const char* name, char* buffer,
                                                      int32_t capacity) {
    ZT_PropertyDescriptor d = make(kText, name, buffer);
    d.textCapacity = capacity;
    return d;
}

bool ZT_PropertyDescriptor::differsFromDefault() const {
    switch (type) {
        case kFloat: {
            const float v = *static_cast<const float*>(value);
            // NaN on either side counts as a difference, so such a value is written out.
            return v != defaultValue || std::isnan(v) || std::isnan(defaultValue);
        }
        case kInteger:
            // The default is held as a float and truncated here: a default of 2.9 would compare as
            // 2.
            return *static_cast<const int32_t*>(value) != static_cast<int32_t>(defaultValue);
        case kBoolean:
            return *static_cast<const bool*>(value) != (defaultValue == 1.0f);
        case kText:
            return true;
        default:
            return false;
    }
}

std::string ZT_PropertyDescriptor::formatValue() const {
    char text[512];
    switch (type) {
        case kFloat:
            // A step of 0.001 writes 0.12345 in full, a step of 0.1 writes it as 0.12. Even the
            // largest float has 39 digits before the point, so the buffer is ample.
            std::snprintf(text, sizeof text, usesFineFormat() ? "%.5f" : "%.2f",
                          static_cast<double>(*static_cast<const float*>(value)));
            return text;
        case kInteger: {
            const int32_t v = *static_cast<const int32_t*>(value);
            // A value without a name of its own (out of the table) is
            // written as its number, never read past the table.
            if (valueNames != nullptr && v >= 0 && v < countNames(valueNames)) return valueNames[v];
            std::snprintf(text, sizeof text, "%d", v);
            return text;
        }
        case kText:
            return static_cast<const char*>(value);
        case kBoolean:
            return *static_cast<const bool*>(value) ? "YES" : "NO";
        default:
            return {};
    }
}

void ZT_PropertyDescriptor::parseValue(const char* text) {
    if (text == nullptr) return;
    switch (type) {
        case kFloat:
            SScanf(text, "%f", static_cast<float*>(value));
            break;
        case kInteger: {
            int32_t* v = static_cast<int32_t*>(value);
            if (valueNames == nullptr) {
                SScanf(text, "%d", v);
                break;
            }
            // With the names Left, Center, Right, the range 0 to 2 and the default 1, the text
            // "Right" gives 2, "0" gives 0, and "7" or "2x" gives the default 1.
            const int names = countNames(valueNames);
            int32_t result = -1;
            bool named = false;
            for (int i = 0; i < names && !named; ++i)
                if (std::strcmp(valueNames[i], text) == 0) {
                    result = i;
                    named = true;
                }
            if (!named) {
                char* end = nullptr;
                const long number = std::strtol(text, &end, 10);
                // The whole text must be a number: strtol alone would accept "2x" as 2. Empty text
                // leaves end at the start and is refused too.
                const bool whole = end != text && *end == '\0';
                result = (whole && number >= INT32_MIN && number <= INT32_MAX)
                             ? static_cast<int32_t>(number)
                             : -1;
            }
            // The -1 of unreadable text is caught here when min is 0 or more. A property whose
            // range includes -1 would keep it as its value.
            if (static_cast<float>(result) < min || static_cast<float>(result) > max)
                result = static_cast<int32_t>(defaultValue);
            *v = result;
            break;
        }
        case kText:
            if (textCapacity > 0) {
                char* buffer = static_cast<char*>(value);
                // strncpy writes no terminator when the text fills the space, so the last byte is
                // set by hand. A capacity of 8 keeps seven characters.
                std::strncpy(buffer, text, static_cast<size_t>(textCapacity) - 1);
                buffer[textCapacity - 1] = '\0';
            }
            break;
        case kBoolean:
            *static_cast<bool*>(value) = std::strcmp(text, "YES") == 0;
            break;
        default:
            break;
    }
}

ZT_PropertyDescriptor::SetResult ZT_PropertyDescriptor::setByName(iView_PropertyInterface& object,
                                                                  const char* name,
                                                                  const char* value) {
    if (name == nullptr || value == nullptr) return kNotTaken;
    // getPropertyList gets no size, so an object must not list more than kMaxProperties
    // descriptors.
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    const int n = object.getPropertyList(list);
    SetResult result = kNotTaken;
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(list[i].name, name) != 0) continue;
        list[i].parseValue(value);
        result = kTaken;
        // Where a class lists one name twice, a float or text goes into both fields, while an
        // integer or boolean stops at the first.
        if (list[i].type == kInteger || list[i].type == kBoolean) return kTakenFinally;
    }
    return result;
}
