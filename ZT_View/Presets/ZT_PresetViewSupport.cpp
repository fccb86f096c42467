#include "ZT_View/Presets/ZT_PresetViewSupport.h"

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

namespace ZT_PresetViews {

ModulePresetList* findList(ZT_ViewMan* viewMan, const std::string& listName) {
    ZT_View_Interface* door = viewMan != nullptr ? viewMan->getViewInterface() : nullptr;
    return door != nullptr ? door->findModulePresetList(listName.c_str()) : nullptr;
}

std::string trimInstanceNumber(const std::string& shortName) {
    size_t end = shortName.size();
    while (end > 1) {
        const auto c = static_cast<unsigned char>(shortName[end - 1]);
        if (c > 127 || !(c == ' ' || (c >= '0' && c <= '9'))) break;
        --end;
    }
    return shortName.substr(0, end);
}

ModulePresetList* attachModuleList(ZT_ViewMan* viewMan, const ZT_parameter& parameter,
                                   std::string& listName) {
    listName.assign(parameter.longName, strnlen(parameter.longName, sizeof parameter.longName));
    ZT_View_Interface* door = viewMan != nullptr ? viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return nullptr;
    if (door->findModulePresetList(listName.c_str()) == nullptr) {
        const std::string module = trimInstanceNumber(std::string(
            parameter.shortName, strnlen(parameter.shortName, sizeof parameter.shortName)));
        const float maximum = parameter.maxValue > 0.0f ? parameter.maxValue : 0.0f;
        door->addModulePresetList(listName.c_str(), module.c_str(),
                                  ModulePresetList::kModulePresets,
                                  static_cast<int32_t>(static_cast<uint32_t>(maximum)));
    }
    return door->findModulePresetList(listName.c_str());
}

bool databaseDrawable(const ModulePresetList& list) {
    if (!list.database) return true;
    const int32_t state = list.database->state();
    return state == 2 || state == 3 || state == ZT_Presets::kReady;
}

bool databaseReady(const ModulePresetList& list) {
    return !list.database || list.database->state() == ZT_Presets::kReady;
}

bool databaseIdle(const ModulePresetList& list) {
    if (!list.database) return true;
    if (list.database->state() != ZT_Presets::kReady) return false;
    const int32_t scan = list.database->getScanState();
    return scan == 0 || scan == 3;
}

void broadcastSelectionChanged(ZT_ViewMan* viewMan, ModulePresetList* list) {
    ZT_ViewControl* root = viewMan != nullptr ? viewMan->getRootControl() : nullptr;
    if (root != nullptr) root->sendMessage(0, kMessageSelectionChanged, 0, list);
}

const ZT_Clipboard::Item* findPresetItem(const ZT_Clipboard::Clipboard& clipboard,
                                         ZT_Clipboard::Type type) {
    if (type == ZT_Clipboard::kUnknown) return nullptr;
    const auto first = [&](ZT_Clipboard::Type wanted) -> const ZT_Clipboard::Item* {
        for (const ZT_Clipboard::Item& item : clipboard.items)
            if (item.kind == ZT_Clipboard::kFileItem && item.contentType == wanted) return &item;
        return nullptr;
    };
    const ZT_Clipboard::Item* item = first(type);
    if (item == nullptr && type == ZT_Clipboard::kPatch) item = first(ZT_Clipboard::kHostPreset);
    return item;
}

std::string fitRowText(ZT_Context* context, const std::string& text, float width) {
    const float pixels = width * context->getScaleFactor();
    if (pixels <= 0.0f) return {};
    if (context->getTextWidth(text.c_str()) <= pixels) return text;
    const char* shortened = context->shortenTextMiddle(text.c_str(), pixels);
    return shortened != nullptr ? std::string(shortened) : text;
}

namespace {

std::string labelKey(const std::string& prefix, const char* suffix) {
    return prefix.empty() ? std::string("labelText") + suffix : prefix + "LabelText" + suffix;
}

}  // namespace

bool LabelSettings::read(const std::string& prefix, const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return false;
    const std::string key = name;
    if (key == "labeltext")
        text = std::string(value).substr(0, 62);
    else if (key == labelKey(prefix, "Alignment"))
        std::sscanf(value, "%d", &alignment);
    else if (key == labelKey(prefix, "VAlignment"))
        std::sscanf(value, "%d", &vAlignment);
    else if (key == labelKey(prefix, "Size"))
        std::sscanf(value, "%f", &size);
    else if (key == labelKey(prefix, "VOffset"))
        std::sscanf(value, "%f", &vOffset);
    else
        return false;
    return true;
}

void LabelSettings::write(FILE* file, const std::string& prefix, const char* control) const {
    const auto line = [&](const std::string& key, const std::string& value) {
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='%s'", control,
                     key.c_str(), 0, value.c_str());
    };
    char number[32];
    line("labeltext", text);
    line(labelKey(prefix, "Alignment"), std::to_string(alignment));
    line(labelKey(prefix, "VAlignment"), std::to_string(vAlignment));
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(size));
    line(labelKey(prefix, "Size"), number);
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(vOffset));
    line(labelKey(prefix, "VOffset"), number);
}

void LabelSettings::copyLookTo(LabelSettings& other) const {
    other.alignment = alignment;
    other.vAlignment = vAlignment;
    other.size = size;
    other.vOffset = vOffset;
}

}  // namespace ZT_PresetViews
