// ZT_View_Interface: the editor's preset lists, the preset format and
// extension, single-module state, the host's preset hand-over, the stored
// preset name, the "JukeboxPatch" export and the root folders of the
// preset domains.
//
// The list models and the folder tree belong to the preset layer; the
// door reaches them through ZT_View_PresetLists.h.
#include "ZT_View/Interface/ZT_View_Interface.h"

#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The "JukeboxPatch" document's properties: module, parameter, property.
struct JukeboxRow {
    const char* module;
    std::string parameter;
    std::string property;
};

std::vector<JukeboxRow> jukeboxRows() {
    std::vector<JukeboxRow> rows = {
        {"Trem1", "TBase", "TimeBase"}, {"Trem1", "TUnits", "TimeUnits"},
        {"Trem1", "Phase", "Phase"},    {"Trem1", "Stereo", "ChannelOffset"},
        {"Trem1", "Sym", "Symmetry"},   {"Trem1", "Scale", "Scale"},
        {"Trem1", "Wave", "Wave"},      {"Trem1", "Vmod", "GainLaw"},
        {"Trem1", "Vol", "Vol"},        {"Trem1", "Del", "Delay"},
        {"Trem1", "Filt", "Filter"},    {"Trem1", "Gen", "Generator"},
        {"Trem1", "Stp", "Steps"},
    };
    for (int gate = 1; gate <= 11; ++gate)
        for (int step = 1; step <= 16; ++step) {
            const std::string g = std::to_string(gate), s = std::to_string(step);
            rows.push_back({"Trem1", std::string("G").append(g).append("S").append(s),
                            std::string("Gate").append(g).append("Step").append(s)});
        }
    return rows;
}

}  // namespace

// --- Lists ---

void ZT_View_Interface::addModulePresetList(const char* listName, const char* folder, int32_t kind,
                                            int32_t option) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (ModulePresetList* list = ZT_PresetLists::create(m_viewMan, listName, folder, kind,
                                                        static_cast<uint32_t>(option)))
        m_modulePresetLists.push_back(list);
}

ModulePresetList* ZT_View_Interface::findModulePresetList(const char* listName) {
    if (listName == nullptr || listName[0] == '\0') return nullptr;
    for (ModulePresetList* list : m_modulePresetLists)
        if (ZT_PresetLists::name(list) == listName) return list;
    return nullptr;
}

ZT_View_PresetListModel* ZT_View_Interface::findPresetListModel(const char* listName) {
    ModulePresetList* list = findModulePresetList(listName);
    if (list == nullptr) return nullptr;
    for (const auto& [owner, model] : m_presetListModels)
        if (owner == list) return model.get();
    m_presetListModels.emplace_back(list, ZT_PresetLists::model(list));
    return m_presetListModels.back().second.get();
}

void ZT_View_Interface::clearModulePresetLists() {
    m_presetListModels.clear();
    while (!m_modulePresetLists.empty()) {
        ZT_PresetLists::release(m_modulePresetLists.back());
        m_modulePresetLists.pop_back();
    }
}

const char* ZT_View_Interface::getTuningPresetListName(ZT_parameter* tuningParameter) {
    static const char kTuning[] = "Tuning";
    if (findModulePresetList(kTuning) != nullptr) return kTuning;
    const uint32_t option =
        tuningParameter != nullptr ? static_cast<uint32_t>(tuningParameter->maxValue) : 0u;
    ModulePresetList* list = ZT_PresetLists::create(m_viewMan, kTuning, kTuning, 4, option);
    if (list == nullptr) return "not applicable";
    m_modulePresetLists.push_back(list);
    if (tuningParameter != nullptr) ZT_PresetLists::bindParameter(list, tuningParameter->ParamID);
    return kTuning;
}

// --- State ---

std::vector<uint8_t> ZT_View_Interface::getStateInfo(const char* moduleName) {
    ZT_AssertOwnerThread(m_ownerThread);
    ModulePresetList* list = findModulePresetList(moduleName);
    const bool single = list != nullptr && ZT_PresetLists::kind(list) == 2;
    ZT_parameter* select = single ? findParameter("PCore", "SelMod") : nullptr;
    if (single) {
        const ZT_parameterModuleInfo* module = findModuleByLongName(moduleName);
        if (module == nullptr) {
            ZT_STD::printv("getStateInfo Module not found: %s", moduleName);
        } else {
            ZT_STD::printv("setting ModuleSelect %f - %s\n",
                           static_cast<double>(module->moduleIndex), moduleName);
            if (select == nullptr) {
                ZT_STD::printv("findParameter ( PCore, SelMod ) FAILED");
            } else {
                float index = static_cast<float>(module->moduleIndex);
                view_setParameter(select->ParamID, &index);
            }
        }
    }
    std::vector<uint8_t> state;
    if (ZT_AudioMan* engine = getAudioMan()) {
        int32_t length = 0;
        const char* text = engine->getStateInfo(&length, 0, nullptr);
        if (text != nullptr && length > 0) state.assign(text, text + length);
    }
    if (single && select != nullptr) {
        float none = 0.0f;
        view_setParameter(select->ParamID, &none);
    }
    return state;
}

// --- The host's preset hand-over ---

void ZT_View_Interface::presentPresetChanged() {
    if (!isOwnerThread()) {
        m_presetChangeQueued.store(true, std::memory_order_release);
        return;
    }
    applyPresentPresetChanged();
}

void ZT_View_Interface::applyPresentPresetChanged() {
    ZT_AssertOwnerThread(m_ownerThread);
    ModulePresetList* list = findModulePresetList("Presets");
    if (list == nullptr) return;
    const std::string current = ZT_PresetLists::currentPresetName(list);
    if (current.empty()) {
        ZT_STD::printv("ZT_View_Interface::presentPresetChanged - NULL");
        return;
    }
    ZT_STD::printv("ZT_View_Interface::presentPresetChanged - '%s'", current.c_str());
    if (current != "..." && current != "initialize") return;
    char stored[256] = {};
    getPresetnameFromState(m_viewMan, stored, sizeof stored, false);
    if (stored[0] == '\0') return;
    ZT_STD::printv("ZT_View_Interface::presentPresetChanged stored preset: '%s'", stored);
    if (current == "initialize") {
        ZT_STD::printv("would normally return here... wrong?");
        return;
    }
    const char* name = stored;
    for (const char* c = stored; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\') name = c;
    ZT_STD::printv("ZT_View_Interface::presentPresetChanged settingpreset to '%s'", name);
    ZT_PresetLists::setPendingSelection(list, name, ".vpt");
}

// --- Static helpers ---

void ZT_View_Interface::setComplexParameterText(ZT_View_Interface* provider, ZT_parameter* record,
                                                const char* text) {
    if (provider == nullptr || record == nullptr || record->maxValue < 1.0f) return;
    const size_t size = static_cast<size_t>(record->maxValue);
    std::vector<char> block(size, '\0');
    if (text != nullptr) std::snprintf(block.data(), size, "%s", text);
    provider->view_setParameter(record->ParamID, block.data());
}

void ZT_View_Interface::getPresetnameFromState(ZT_ViewMan* viewMan, char* out, size_t size,
                                               bool keepExtension) {
    if (viewMan == nullptr || out == nullptr || size == 0) return;
    ZT_View_Interface* door = viewMan->getViewInterface();
    ZT_parameter* file = door != nullptr ? door->findParameter("PCore", "PFile") : nullptr;
    if (file == nullptr) return;
    const auto* text = static_cast<const char*>(door->getParameterValue(file->ParamID));
    const size_t room = file->maxValue >= 1.0f ? static_cast<size_t>(file->maxValue) : 0;
    const size_t length = text != nullptr ? strnlen(text, room) : 0;
    std::snprintf(out, size, "%.*s", static_cast<int>(length), text != nullptr ? text : "");
    ZT_STD::printv("ZT_View_Interface::getPresetnameFromState %s", out);
    const size_t n = std::strlen(out);
    if (keepExtension || n < 5) return;
    for (size_t i = n - 1; i >= 1; --i)
        if (out[i] == '.') {
            out[i] = '\0';
            break;
        }
}

void ZT_View_Interface::scanPresetFolders(PresetDBFolder** folder, int32_t folderType,
                                          int32_t domain, const char* displayName,
                                          const char* makerName, const char* productName,
                                          const char* alternativeProductName,
                                          const char* moduleName) {
    if (folder == nullptr) return;
    *folder = nullptr;
    auto text = [](const char* s) { return std::string_view(s != nullptr ? s : ""); };
    const auto where = static_cast<ZT_FolderDomain>(domain);
    const ZT_OptionalPath path =
        folderType == static_cast<int32_t>(ZT_FolderType::Modules)
            ? SFindModuleDirectory(where, text(makerName), text(productName),
                                   text(alternativeProductName), text(moduleName),
                                   ZT_FolderCreateMode::CreateIfMissing)
            : SFindDirectory(static_cast<ZT_FolderType>(folderType), where, text(makerName),
                             text(productName), text(alternativeProductName),
                             ZT_FolderCreateMode::CreateIfMissing);
    if (!path) {
        ZT_STD::printv("ZT_View_Interface::scanPresetFolders createDomainFolder failed");
        return;
    }
    std::string p = path->string();
    if (!p.empty() && p.back() == '/') p.pop_back();
    *folder = ZT_PresetLists::createDatabaseFolder(displayName, p);
}

// --- The "JukeboxPatch" document ---

std::vector<uint8_t> ZT_View_Interface::createJukeboxPatch() {
    ZT_AssertOwnerThread(m_ownerThread);
    const int32_t n = getNumParameters();
    std::string doc;
    doc.reserve(static_cast<size_t>(n) * 1000 + 4000);
    doc += "<?xml version=\"1.0\"?>\n<JukeboxPatch version=\"1.0\" >\n";
    doc += "\t<DeviceNameInEnglish>\n\t\tPulsemire\n\t</DeviceNameInEnglish>\n";
    doc += "\t<Properties deviceProductID=\"com.vorn.pulsemire\"  deviceVersion=\"0.0\" >\n";
    doc += "\t\t<Object name=\"custom_properties\" >\n";
    int32_t row = 0;
    for (const JukeboxRow& r : jukeboxRows()) {
        if (row++ >= n) break;
        ZT_parameter* p = findParameter(r.module, r.parameter.c_str());
        if (p == nullptr) {
            ZT_STD::printv("can't find %s:%s", r.module, r.parameter.c_str());
            return {};
        }
        const float value = getParameterValue(p->ParamID, false);
        char element[256];
        if (p->type == k_integer) {
            std::snprintf(element, sizeof element,
                          "\t\t\t<Value property=\"%s\"  type=\"number\" >\n\t\t\t\t%d\n\t\t\t"
                          "</Value>\n",
                          r.property.c_str(), static_cast<int32_t>(value + 0.1f - p->minValue));
        } else if (p->type == k_float) {
            float t = p->maxValue != p->minValue
                          ? (value - p->minValue) / (p->maxValue - p->minValue)
                          : 0.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            std::snprintf(element, sizeof element,
                          "\t\t\t<Value property=\"%s\"  type=\"number\" >\n\t\t\t\t%.6f\n\t\t\t"
                          "</Value>\n",
                          r.property.c_str(), static_cast<double>(t));
        } else {
            continue;
        }
        doc += element;
    }
    doc += "\t\t</Object>\n\t</Properties>\n</JukeboxPatch>";
    ZT_STD::printv("%s", doc.c_str());
    return std::vector<uint8_t>(doc.begin(), doc.end());
}
