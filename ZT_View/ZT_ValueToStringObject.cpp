#include "ZT_View/ZT_ValueToStringObject.h"

#include "ZentrixFrame/ZT_Strings.h"

#include <cstdio>
#include <cstring>

ZT_ValueToStringObject::ZT_ValueToStringObject(const char* name) {
    ZT_STD::copyName(m_name, name != nullptr ? name : "");
}

ZT_ValueToStringObject* ZT_ValueToStringObject::findFormatter(const char* name) {
    if (name == nullptr) return nullptr;
    for (ZT_Tree* node = this; node != nullptr; node = node->getNextSibling()) {
        auto* formatter = dynamic_cast<ZT_ValueToStringObject*>(node);
        if (formatter == nullptr) continue;
        if (std::strncmp(formatter->m_name, name, sizeof formatter->m_name) == 0) return formatter;
        if (auto* child = dynamic_cast<ZT_ValueToStringObject*>(formatter->getFirstChild()))
            if (ZT_ValueToStringObject* found = child->findFormatter(name)) return found;
    }
    return nullptr;
}

void ZT_ValueToStringObject::toString(ZT_ViewMan*, const ZT_parameter*, const float* value,
                                      char* text) {
    if (text == nullptr) return;
    std::snprintf(text, 32, "%.2f", value != nullptr ? static_cast<double>(*value) : 0.0);
}
