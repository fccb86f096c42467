// The preferences menu's script configuration: its 26 property
// descriptors, the PROPERTY keys (layout values, groups, display names,
// ignore lists), the layout update and the lines it writes back.
//
// Parse rules of the list keys: "AddToGroup" and "PreferenceDisplayName"
// take "a->b", "ValueDisplayName" "preference:value->text"; a value
// without its delimiter is dropped with a log line. Texts are cut to 30
// characters (group names to 31), never refused. Alignments are kept in
// 0..2 (a script's 7 becomes 2, a negative one 0).
#include "ZT_View/Controls/Settings/ZT_View_PreferencesMenu.h"

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

std::string prefsCut(const std::string& s, size_t n) {
    return s.substr(0, std::min(s.size(), n));
}

bool prefsStartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

int ZT_View_PreferencesMenu::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    using D = ZT_PropertyDescriptor;
    list[n++] = D::makeFloat("headerWidth", &headerWidth, 1, 400, 200, 1);
    list[n++] = D::makeFloat("headerFontSize", &headerFontSize, 10, 50, 10, 1);
    list[n++] = D::makeFloat("headerHeight", &headerHeight, 10, 70, 10, 1);
    list[n++] = D::makeInteger("padding", &padding, 1, 30, 1, 1);
    list[n++] = D::makeInteger("headerTextVOffset", &headerTextVOffset, -30, 30, 0, 1);
    list[n++] = D::makeInteger("nameTextAlignment", &nameTextAlignment, 0, 2, 1, 1);
    list[n++] = D::makeInteger("headerTextAlignment", &headerTextAlignment, 0, 2, 1, 1);
    list[n++] = D::makeInteger("valueTextAlignment", &valueTextAlignment, 0, 2, 1, 1);
    list[n++] = D::makeFloat("gapYRow", &gapYRow, 1, 50, 10, 1);
    list[n++] = D::makeFloat("gapXColumn", &gapXColumn, 1, 100, 10, 1);
    list[n++] = D::makeFloat("rowHeightFactor", &rowHeightFactor, 1, 10, 1.2f, 0.1f);
    list[n++] = D::makeFloat("propertyNameOffsetX", &propertyNameOffsetX, 1, 300, 100, 1);
    list[n++] = D::makeFloat("valueWidth", &valueWidth, 1, 300, 100, 1);
    list[n++] = D::makeFloat("propertyNameWidth", &propertyNameWidth, 1, 300, 100, 1);
    list[n++] = D::makeFloat("scrollbarOffsetX", &scrollbarOffsetX, 1, 100, 10, 1);
    list[n++] = D::makeFloat("scrollbarWidth", &scrollbarWidth, 1, 100, 15, 1);
    list[n++] =
        D::makeFloat("expandButtonSizeFactor", &expandButtonSizeFactor, 0.1f, 1, 0.8f, 0.1f);
    list[n++] = D::makeFloat("scrollSpeed", &scrollSpeed, 1, 100, 1, 1);
    list[n++] = D::makeBoolean("showExpandButtons", &showExpandButtons, false);
    list[n++] = D::makeFloat("HLUnderscoreLength", &HLUnderscoreLength, 0, 300, 0, 1);
    list[n++] = D::makeFloat("HLUnderscoreOffsetY", &HLUnderscoreOffsetY, -50, 50, 0, 1);
    list[n++] = D::makeFloat("HLUnderscoreWidth", &HLUnderscoreWidth, 1, 10, 2, 0.1f);
    return n;
}

void ZT_View_PreferencesMenu::layoutUpdate() {
    m_bounds.w = std::max(100.0f, 2 * padding + scrollbarOffsetX + headerWidth + scrollbarWidth);
    m_listArea = {m_bounds.x + padding, m_bounds.y + 1, headerWidth, m_bounds.h - 2};
    rowHeight = m_fontSize * rowHeightFactor + gapYRow;
}

bool ZT_View_PreferencesMenu::isGroupIgnored(const char* ownerName) {
    const std::string owner = ownerName != nullptr ? ownerName : "";
    for (const std::string& e : m_groupIgnores)
        if (prefsStartsWith(owner, e)) return true;
    return false;
}

bool ZT_View_PreferencesMenu::isPreferenceIgnored(const char* preferenceName) {
    const std::string name = preferenceName != nullptr ? preferenceName : "";
    for (const std::string& e : m_preferenceIgnores)
        if (prefsStartsWith(name, e)) return true;
    return false;
}

void ZT_View_PreferencesMenu::setPreferenceDisplayName(const char* preferenceName,
                                                       const char* text) {
    const std::string name = prefsCut(preferenceName != nullptr ? preferenceName : "", 30);
    for (DisplayName& d : m_preferenceDisplayNames)
        if (d.preference == name) {
            d.text = text != nullptr ? text : "";
            return;
        }
    m_preferenceDisplayNames.push_back({name, "", text != nullptr ? text : ""});
}

void ZT_View_PreferencesMenu::setValueDisplayName(const char* preferenceName, const char* value,
                                                  const char* text) {
    const std::string name = preferenceName != nullptr ? preferenceName : "";
    const std::string v = value != nullptr ? value : "";
    for (DisplayName& d : m_valueDisplayNames)
        if (d.preference == name && d.value == v) {
            d.text = text != nullptr ? text : "";
            return;
        }
    m_valueDisplayNames.push_back({name, v, text != nullptr ? text : ""});
}

bool ZT_View_PreferencesMenu::setListProperty(const char* name, const char* value) {
    const std::string v = value;
    auto splitArrow = [&](const std::string& text, std::string& left, std::string& right) {
        const size_t arrow = text.find("->");
        if (text.size() < 2 || arrow == std::string::npos) {
            ZT_STD::printv(
                "ZT_View_PreferencesMenu::setProperty no delimiter '->' found, will ignore: %s",
                value);
            return false;
        }
        left = prefsCut(text.substr(0, arrow), 30);
        right = prefsCut(text.substr(arrow + 2), 30);
        return true;
    };
    std::string left, right;
    if (std::strcmp(name, "AddToGroup") == 0) {
        if (!splitArrow(v, left, right)) return true;
        for (const auto& g : m_scriptGroups)
            if (g->name == right) {
                g->owners.push_back(left);
                return true;
            }
        auto group = std::make_unique<PreferencesMenuGroup>();
        group->name = prefsCut(right, 31);
        group->owners.push_back(left);
        m_scriptGroups.push_back(std::move(group));
        return true;
    }
    if (std::strcmp(name, "PreferenceDisplayName") == 0) {
        if (splitArrow(v, left, right)) setPreferenceDisplayName(left.c_str(), right.c_str());
        return true;
    }
    if (std::strcmp(name, "ValueDisplayName") == 0) {
        const size_t colon = v.find(':');
        if (colon == std::string::npos) {
            ZT_STD::printv(
                "ZT_View_PreferencesMenu::setProperty no delimiter ':' found, will ignore: %s",
                value);
            return true;
        }
        const std::string preference = prefsCut(v.substr(0, colon), 30);
        if (splitArrow(v.substr(colon + 1), left, right))
            setValueDisplayName(preference.c_str(), left.c_str(), right.c_str());
        return true;
    }
    for (const auto& [key, list] : {std::pair<const char*, std::vector<std::string>*>{
                                        "AddToGroupIgnoreList", &m_groupIgnores},
                                    {"AddToPreferenceIgnoreList", &m_preferenceIgnores}}) {
        if (std::strcmp(name, key) != 0) continue;
        if (std::find(list->begin(), list->end(), v) == list->end()) list->push_back(v);
        return true;
    }
    return false;
}

void ZT_View_PreferencesMenu::setProperty(const char* name, int32_t index, const char* value) {
    assertEditorThread();
    if (name == nullptr) return;
    if (value == nullptr) value = "";
    // "font", colours, graphics and the descriptors by name.
    ZT_FontControl::setProperty(name, index, value);
    auto integer = [value](int32_t& target) {
        if ((*value >= '0' && *value <= '9') || *value == '-') SScanf(value, "%d", &target);
    };
    auto alignment = [&](int32_t& target) {
        integer(target);
        target = std::min(std::max(target, 0), 2);
    };
    auto real = [value](float& target) {
        target = 0;
        SScanf(value, "%f", &target);
    };
    struct FloatKey {
        const char* key;
        float* target;
    };
    const FloatKey floats[] = {{"headerFontSize", &headerFontSize},
                               {"gapYRow", &gapYRow},
                               {"gapXColumn", &gapXColumn},
                               {"scrollbarOffsetX", &scrollbarOffsetX},
                               {"propertyNameOffsetX", &propertyNameOffsetX},
                               {"rowHeightFactor", &rowHeightFactor},
                               {"headerWidth", &headerWidth},
                               {"valueWidth", &valueWidth},
                               {"propertyNameWidth", &propertyNameWidth},
                               {"scrollSpeed", &scrollSpeed},
                               {"expandButtonSizeFactor", &expandButtonSizeFactor},
                               {"scrollbarWidth", &scrollbarWidth},
                               {"HLUnderscoreLength", &HLUnderscoreLength},
                               {"HLUnderscoreWidth", &HLUnderscoreWidth},
                               {"HLUnderscoreOffsetY", &HLUnderscoreOffsetY}};
    bool own = true;
    if (std::strcmp(name, "displayTextAlignment") == 0) {
        alignment(m_fontAlignment);
    } else if (std::strcmp(name, "displayTextVAlignment") == 0) {
        alignment(m_fontVAlignment);
    } else if (std::strcmp(name, "padding") == 0) {
        integer(padding);
    } else if (std::strcmp(name, "headerTextVOffset") == 0) {
        integer(headerTextVOffset);
    } else if (std::strcmp(name, "nameTextAlignment") == 0) {
        alignment(nameTextAlignment);
    } else if (std::strcmp(name, "headerTextAlignment") == 0) {
        alignment(headerTextAlignment);
    } else if (std::strcmp(name, "valueTextAlignment") == 0) {
        alignment(valueTextAlignment);
    } else if (std::strcmp(name, "showExpandButtons") == 0) {
        // A number decides; any other text keeps what the descriptor made
        // of it ("YES" turns the buttons on).
        int32_t on = showExpandButtons ? 1 : 0;
        integer(on);
        showExpandButtons = on != 0;
    } else {
        own = false;
        for (const FloatKey& k : floats)
            if (std::strcmp(name, k.key) == 0) {
                real(*k.target);
                own = true;
            }
    }
    if (!own && setListProperty(name, value)) return;
    layoutUpdate();
    redraw();
}

void ZT_View_PreferencesMenu::outputProperties(FILE* file) {
    ZT_FontControl::outputProperties(file);
    if (file == nullptr) return;
    for (const auto& [key, v] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"nameTextAlignment", nameTextAlignment},
             {"headerTextAlignment", headerTextAlignment},
             {"valueTextAlignment", valueTextAlignment},
             {"padding", padding},
             {"headerTextVOffset", headerTextVOffset},
             {"showExpandButtons", showExpandButtons ? 1 : 0}})
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%d'", m_name, key, v);
    for (const auto& g : m_scriptGroups)
        for (const std::string& owner : g->owners)
            std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroup' id='0' value='%s->%s'",
                         m_name, owner.c_str(), g->name.c_str());
    for (const DisplayName& d : m_preferenceDisplayNames)
        std::fprintf(file,
                     "\nPROPERTY control='%s' name='PreferenceDisplayName' id='0' value='%s->%s'",
                     m_name, d.preference.c_str(), d.text.c_str());
    for (const DisplayName& d : m_valueDisplayNames)
        std::fprintf(file,
                     "\nPROPERTY control='%s' name='ValueDisplayName' id='0' value='%s:%s->%s'",
                     m_name, d.preference.c_str(), d.value.c_str(), d.text.c_str());
    for (const std::string& e : m_groupIgnores)
        std::fprintf(file, "\nPROPERTY control='%s' name='AddToGroupIgnoreList' id='0' value='%s'",
                     m_name, e.c_str());
    for (const std::string& e : m_preferenceIgnores)
        std::fprintf(file,
                     "\nPROPERTY control='%s' name='AddToPreferenceIgnoreList' id='0' value='%s'",
                     m_name, e.c_str());
}
