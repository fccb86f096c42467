// The GUI-script lines one control writes: its control lines
// (outputControl) or its property lines (outputProperties), as text.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ZT_ControlsTest {

inline std::string controlLines(ZT_ViewControl* c, bool properties) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (properties)
        c->outputProperties(f);
    else
        c->outputControl(f);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

}  // namespace ZT_ControlsTest
