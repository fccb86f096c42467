// The GUI-script keys a control reads and writes itself, besides its
// property descriptors: one table per control class, whose rows both read
// a key (from setProperty) and write it (from outputControl), so that what
// a control writes is by construction what it reads back.
//
// A row without a writer is a key the control only reads (older scripts'
// keys); a writer that answers false writes nothing (a value at its
// default). Values are written as PROPERTY lines with the row's id (0
// unless the row names one), escaped like every script value. A row with
// `writeEach` writes one line per value it gives (a key a control repeats,
// such as a button's bound actions).
//
// Thread contract: main (GUI) thread, like the controls.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

template <class C>
struct ZT_ControlScriptKey {
    const char* name;
    void (*read)(C& control, const char* value);
    // Sets `value` to the text to write; false: nothing is written.
    bool (*write)(const C& control, std::string& value);
    int32_t id = 0;
    void (*writeEach)(const C& control, std::vector<std::string>& values) = nullptr;
};

namespace ZT_ControlScriptKeys {

// Reads every row named `name` (several rows may share a key); true when
// one did.
template <class C, size_t N>
bool read(C& control, const ZT_ControlScriptKey<C> (&keys)[N], const char* name,
          const char* value) {
    if (name == nullptr || value == nullptr) return false;
    bool taken = false;
    for (const ZT_ControlScriptKey<C>& key : keys)
        if (key.read != nullptr && std::strcmp(key.name, name) == 0) {
            key.read(control, value);
            taken = true;
        }
    return taken;
}

template <class C, size_t N>
void write(const C& control, const ZT_ControlScriptKey<C> (&keys)[N], const char* controlName,
           FILE* file) {
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(controlName != nullptr ? controlName : "");
    for (const ZT_ControlScriptKey<C>& key : keys) {
        std::vector<std::string> values(1);
        if (key.writeEach != nullptr) {
            values.clear();
            key.writeEach(control, values);
        } else if (key.write == nullptr || !key.write(control, values[0])) {
            continue;
        }
        for (const std::string& value : values)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s'", name.c_str(),
                         key.name, key.id, escapeScriptValue(value).c_str());
    }
}

// The conversions the rows share: "%f" and "%d" as scripts write them.
inline float toFloat(const char* value) {
    return static_cast<float>(std::strtod(value, nullptr));
}
inline int32_t toInt(const char* value) {
    return static_cast<int32_t>(std::strtol(value, nullptr, 10));
}
inline std::string fromFloat(float v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}
inline std::string fromInt(int32_t v) {
    return std::to_string(v);
}
// The older scripts' text keys every text control still reads:
// "labelTextAlignment", "labelTextVAlignment", "displayTextAlignment" and
// "displayTextVAlignment" ("%d"), "displayTextSize" and
// "displayTextVOffset" ("%f"). True when `name` was one of them.
inline bool readOlderTextKey(ZT_FontControl& control, const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return false;
    if (std::strcmp(name, "labelTextAlignment") == 0 ||
        std::strcmp(name, "displayTextAlignment") == 0)
        control.setFontAlignment(toInt(value));
    else if (std::strcmp(name, "labelTextVAlignment") == 0 ||
             std::strcmp(name, "displayTextVAlignment") == 0)
        control.setFontVAlignment(toInt(value));
    else if (std::strcmp(name, "displayTextSize") == 0)
        control.setFontSize(toFloat(value));
    else if (std::strcmp(name, "displayTextVOffset") == 0)
        control.setFontVOffset(toFloat(value));
    else
        return false;
    return true;
}

// The control's own yes/no keys are switched on by "yes" only.
inline bool isYes(const char* value) {
    return std::strcmp(value, "yes") == 0;
}

}  // namespace ZT_ControlScriptKeys
