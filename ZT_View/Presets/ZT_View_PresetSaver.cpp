#include "ZT_View/Presets/ZT_View_PresetSaver.h"

#include "Platform/ZT_EditorKeys.h"
#include <boost/filesystem.hpp>

#include <cstring>
#include <memory>

#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_ModuleNames.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

const int32_t kSaverPresetTypes[] = {0x604};
const int32_t kSaverFormatTypes[] = {0};
const int32_t kSaverLockTypes[] = {4, 0x104};
const ZT_PortDescriptor kSaverPorts[] = {{0, "MPreset", 1, kSaverPresetTypes},
                                         {1, "Format", 1, kSaverFormatTypes},
                                         {2, "Lockable", 2, kSaverLockTypes}};
const char kSaverColours[][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
const char kSaverGraphics[][32] = {"PresetSaverBackground", "PresetSaverForeGround"};

// The module state one saver copied, for every saver of the process.
struct SaverCopiedPreset {
    std::string key;
    std::string presetName;
    std::vector<uint8_t> state;
};

std::unique_ptr<SaverCopiedPreset>& saverCopiedPreset() {
    static std::unique_ptr<SaverCopiedPreset> copied;
    return copied;
}

std::string saverText(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

}  // namespace

ZT_ViewControl* ZT_View_PresetSaver::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* saver = new ZT_View_PresetSaver(viewMan, bounds);
    saver->setFactory(&ZT_View_PresetSaver::create);
    return saver;
}

ZT_View_PresetSaver::ZT_View_PresetSaver(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 3, kSaverPorts, 0, nullptr, 5, kSaverColours, 2, kSaverGraphics, false);
    m_presetName.reserve(64);
}

ModulePresetList* ZT_View_PresetSaver::list() {
    return ZT_PresetViews::findList(m_viewMan, m_listName);
}

ZT_ViewControl* ZT_View_PresetSaver::findNamed(const char* name) {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    return root != nullptr ? dynamic_cast<ZT_ViewControl*>(root->findByName(name)) : nullptr;
}

const char* ZT_View_PresetSaver::controlName(ZT_ViewControl* control) {
    return control != nullptr ? control->getName() : "";
}

int32_t ZT_View_PresetSaver::getPresetKind() {
    ZT_parameter* p = getParamInfo(0);
    if (p == nullptr || m_listName == "Presets") return kMainSaver;
    return std::strcmp(p->longName, "Tuning") == 0 ? kTuningSaver : kModuleSaver;
}

// --- Script ---

int ZT_View_PresetSaver::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    list[n++] = ZT_PropertyDescriptor::makeBoolean("openBrowserOption", &openBrowserOption, true);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("canCopyPaste", &canCopyPaste, true);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("canSave", &canSave, true);
    return n;
}

void ZT_View_PresetSaver::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (m_clientPane != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", getName(),
                     m_clientPane->getName());
}

void ZT_View_PresetSaver::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    if (name != nullptr && std::strcmp(name, "clientpane") == 0)
        m_clientPane = value != nullptr ? findNamed(value) : nullptr;
}

void ZT_View_PresetSaver::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                         void* data) {
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr &&
        sender == static_cast<ZT_Object*>(m_clientPane))
        m_clientPane = nullptr;
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

bool ZT_View_PresetSaver::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t sub = m_viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    if (ZT_ViewControl* root = m_viewMan->getRootControl())
        root->sendMessage(0x800, 50, sub, m_clientPane);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Ports ---

void ZT_View_PresetSaver::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (n == 0 && parameter != nullptr && door != nullptr) {
        if (std::strcmp(parameter->longName, "Tuning") == 0) {
            m_listName = door->getTuningPresetListName(parameter);
            m_moduleName = m_listName;
            const ZT_parameterModuleInfo* module = door->getModuleInfo(parameter->moduleIndex);
            const std::string moduleShort =
                module != nullptr ? saverText(module->shortName, sizeof module->shortName) : "";
            if (ZT_parameter* table = door->findParameter(moduleShort.c_str(), "MTunT"))
                ZT_ViewControl::connectParameterPort(2, table);
            else
                ZT_STD::printv("NO TUNINGTBALE FOUND - %s", moduleShort.c_str());
        } else {
            m_listName = saverText(parameter->longName, sizeof parameter->longName);
            m_moduleName = saverText(parameter->shortName, sizeof parameter->shortName);
            if (door->findModulePresetList(m_listName.c_str()) == nullptr) {
                const float maximum = parameter->maxValue > 0.0f ? parameter->maxValue : 0.0f;
                door->addModulePresetList(m_listName.c_str(), m_moduleName.c_str(), 2,
                                          static_cast<int32_t>(static_cast<uint32_t>(maximum)));
            }
            if (ZT_ViewControl* label = findNamed("_PresetType"))
                label->setProperty("labeltext", 0, m_listName.c_str());
        }
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_PresetSaver::setParameterValue(int32_t n, void* value) {
    if (value != nullptr) {
        if (n == 1) {
            m_formatValue = static_cast<int32_t>(*static_cast<float*>(value));
            if (ZT_View_Interface* door =
                    m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr)
                door->setPresetFormat(m_formatValue);
        } else if (n == 0) {
            ZT_parameter* p = getParamInfo(0);
            const size_t room =
                p != nullptr && p->maxValue >= 1.0f ? static_cast<size_t>(p->maxValue) : 64;
            m_presetName.assign(static_cast<const char*>(value),
                                strnlen(static_cast<const char*>(value), room));
            redraw();
        }
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_PresetSaver::sendPresetName(const std::string& name) {
    ZT_parameter* p = getParamInfo(0);
    if (p == nullptr || p->maxValue < 1.0f) return;
    const auto m = static_cast<size_t>(p->maxValue);
    const std::string cut = ZT_STD::cutToGraphemes(name, m - 1);
    std::vector<char> block(std::max<size_t>(m, cut.size() + 1), '\0');
    std::memcpy(block.data(), cut.data(), cut.size());
    changeParameterValue(0, block.data());
}

// --- Pressing ---

bool ZT_View_PresetSaver::mouseDown(const vec2& point, uint32_t modifiers) {
    if (getParamInfo(0) == nullptr && getPresetKind() == kMainSaver)
        return mainSaverPress(point, modifiers);
    return moduleSaverPress(point, modifiers);
}

bool ZT_View_PresetSaver::mainSaverPress(const vec2& point, uint32_t modifiers) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    ModulePresetList* presets = list();
    if ((modifiers & ZT_Modifier::Control) != 0 && door != nullptr) {
        ZT_parameter* format = getParamInfo(1);
        if (format == nullptr) {
            format = door->findParameter("PCore", "PForm");
            if (format != nullptr) ZT_ViewControl::connectParameterPort(1, format);
        }
        if (format != nullptr) {
            m_viewMan->beginMenu(this, &point, 0);
            const int32_t current = door->getPresetFormat();
            int32_t number = kFirstFormat;
            for (auto v = static_cast<int32_t>(format->minValue);
                 v <= static_cast<int32_t>(format->maxValue); ++v) {
                float value = static_cast<float>(v);
                char text[64] = {};
                door->getParameterValue(format->ParamID, &value, text, sizeof text);
                if ((std::strcmp(text, "nksf") == 0 || std::strcmp(text, "nksfx") == 0) &&
                    !door->isNKSFormatAvailable())
                    continue;
                m_viewMan->addMenuItem(0, (number++ << 16) | ZT_MenuCommand::Action, text, nullptr,
                                       0x120000u | (v == current ? ZT_MenuItem::kChecked : 0u),
                                       nullptr);
            }
            if (ZT_ViewControl* tags = findNamed("TagPane")) {
                m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
                const bool open = tags->isVisible(false) && (tags->getLayerMask() & 1u) != 0;
                const bool ready = presets != nullptr && presets->database &&
                                   presets->database->state() == ZT_Presets::kReady;
                m_viewMan->addMenuItem(
                    0, ((open ? kCloseTags : kTagPatch) << 16) | ZT_MenuCommand::Action,
                    open ? "Close Tags" : "Tag this Patch", nullptr,
                    ready ? 0u : static_cast<uint32_t>(ZT_MenuItem::kDisabled), nullptr);
            }
            return m_viewMan->showPopupMenu(0, 0) != 0;
        }
    }
    // A sound that is no preset yet ("...", "initialize") has no name to
    // save under again: Command alone opens the save box as a plain click
    // does; with a step key held it only steps.
    const bool named =
        presets != nullptr && !ModulePresetList::isPlaceholderName(presets->currentPresetName);
    const bool step = (modifiers & (ZT_Modifier::Option | ZT_Modifier::Shift)) != 0;
    if ((modifiers & ZT_Modifier::Command) != 0 && (named || step)) {
        if (named && ZT_PresetViews::databaseReady(*presets) && presets->database)
            presets->savePreset(presets->currentPresetName, true, false, nullptr);
        if (presets != nullptr) {
            if ((modifiers & ZT_Modifier::Option) != 0)
                presets->selectPreviousPreset();
            else if ((modifiers & ZT_Modifier::Shift) != 0)
                presets->selectNextPreset();
        }
        return false;
    }
    ModulePresetList* main = ZT_PresetViews::findList(m_viewMan, "Presets");
    if (main != nullptr && main->database && main->database->state() == ZT_Presets::kReady) {
        const std::string suggested = main->suggestPresetName(true, main->currentPresetName);
        m_viewMan->openPresetSaveDialog("Presets", suggested.c_str(),
                                        static_cast<int32_t>(main->maxNameLength));
    }
    return false;
}

bool ZT_View_PresetSaver::showBrowserPane() {
    auto* folders = dynamic_cast<ZT_View_PresetManager*>(findNamed("_PresetFolders"));
    if (folders == nullptr) return false;
    ZT_parameter* p = getParamInfo(0);
    const std::string title = getPresetKind() == kTuningSaver || p == nullptr
                                  ? m_listName
                                  : saverText(p->longName, sizeof p->longName);
    ModulePresetList* target = ZT_PresetViews::findList(m_viewMan, title);
    folders->setList(title, title.empty() ? nullptr : target);
    folders->redraw();
    bool wasOwner = false;
    if (auto* presets = dynamic_cast<ZT_View_PresetSelector*>(findNamed("_ModulePresets"))) {
        wasOwner = presets->getOwnerSaver() == this;
        presets->setList(title, this, target);
    }
    if (ZT_ViewControl* label = findNamed("_PresetType"))
        label->setProperty("labeltext", 0, m_listName.c_str());
    if (m_clientPane != nullptr) {
        if (!m_clientPane->isVisible(false))
            m_clientPane->setVisible(true, kAllLayers, false);
        else if (wasOwner)
            m_clientPane->setVisible(false, kAllLayers, false);
    }
    return true;
}

bool ZT_View_PresetSaver::moduleSaverPress(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) == 0 && openBrowserOption && showBrowserPane())
        return false;
    if (m_viewMan == nullptr) return false;
    ZT_parameter* p = getParamInfo(0);
    ZT_ParameterMenu menu(*this, point);
    if (canCopyPaste) {
        menu.action(kCopy, "Copy");
        menu.action(kPaste, "Paste", canPaste() ? 0u : uint32_t{ZT_MenuItem::kDisabled});
    }
    if (canSave && getPresetKind() != kTuningSaver && p != nullptr) {
        char title[128];
        std::snprintf(title, sizeof title, "Save %s Settings", p->longName);
        menu.action(kSaveSettings, title, ZT_MenuItem::kOwnedText);
    }
    if (!m_listName.empty()) menu.action(kShowInFinder, "Show in Finder");
    if (ModulePresetList* presets = list()) {
        presets->refreshSelectedFolder(true);
        if (!presets->displayedPresets.empty()) {
            menu.separator();
            // Entries carry their row's index; the command finds the row
            // again and checks it is still the same preset.
            for (size_t i = 0; i < presets->displayedPresets.size(); ++i)
                menu.action(0, kLoadPreset, presets->displayedPresets[i].label().c_str(),
                            ZT_MenuItem::kOwnedText,
                            ZT_PresetViews::userDataOf(static_cast<intptr_t>(i)));
        }
    }
    if (getParamInfo(2) != nullptr) {
        menu.separator();
        menu.addParameterItems();
    }
    return menu.show();
}

// --- Menu commands ---

bool ZT_View_PresetSaver::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t kind = item->id & 0xFFFF, number = item->id >> 16;
    if (value == ZT_MenuValue::GuiEdit && kind == ZT_MenuCommand::Object) {
        m_clientPane = static_cast<ZT_ViewControl*>(item->data);
        ZT_STD::printv("adding clientPane to %s", getName());
        ZT_STD::printv("done adding clientPane to %s", getName());
        redraw();
        return true;
    }
    if (value != 0 || kind != ZT_MenuCommand::Action || (number >= 10 && number < 20))
        return ZT_ViewControl::menuCommand(point, value, index, item);
    switch (number) {
        case kSaveSettings:
            saveSettings();
            break;
        case kShowInFinder:
            showInFinder();
            break;
        case kLoadPreset: {
            ModulePresetList* presets = list();
            const auto i = static_cast<size_t>(ZT_PresetViews::userDataNumber(item->data));
            if (presets == nullptr || i >= presets->displayedPresets.size() ||
                item->text == nullptr || presets->displayedPresets[i].label() != item->text)
                break;  // the list changed while the menu was open
            m_viewMan->addUndoObject(
                new ZT_ViewControl_StateUndo(m_viewMan, "preset", m_viewMan->getRootControl()));
            const PresetListItem& row = presets->displayedPresets[i];
            const std::string name = row.record ? row.record->name : std::string();
            presets->loadPreset(row);
            sendPresetName(name);
            break;
        }
        case kCopy:
            copy();
            break;
        case kPaste:
            paste();
            break;
        case kTagPatch:
        case kCloseTags:
            if (ZT_ViewControl* tags = findNamed("TagPane"))
                tags->setVisible(number == kTagPatch, kAllLayers, false);
            break;
        default:
            if (number >= kFirstFormat)
                chooseFormat(number - kFirstFormat);
            else
                return ZT_ViewControl::menuCommand(point, value, index, item);
    }
    return true;
}

void ZT_View_PresetSaver::chooseFormat(int32_t n) {
    ZT_STD::printv("menuCommand_FirstFormat -> %d", n);
    float value = static_cast<float>(n);
    if (ZT_parameter* format = getParamInfo(1)) {
        value = static_cast<float>(static_cast<int32_t>(static_cast<float>(n) + format->minValue));
        changeParameterValue(1, &value);
        ZT_STD::printv("menuCommand_FirstFormat ParameterValueSet -> %f",
                       static_cast<double>(value));
    }
    m_formatValue = static_cast<int32_t>(value);
    if (ZT_View_Interface* door = m_viewMan->getViewInterface())
        door->setPresetFormat(m_formatValue);
}

void ZT_View_PresetSaver::saveSettings() {
    ZT_parameter* p = getParamInfo(0);
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    if (p == nullptr || door == nullptr) return;
    const std::string longName = saverText(p->longName, sizeof p->longName);
    ModulePresetList* presets = ZT_PresetViews::findList(m_viewMan, longName);
    if (presets == nullptr) return;
    const auto* current = static_cast<const char*>(door->getParameterValue(p->ParamID));
    const size_t room = p->maxValue >= 1.0f ? static_cast<size_t>(p->maxValue) : 0;
    const std::string suggested = presets->suggestPresetName(
        true, current != nullptr ? std::string(current, strnlen(current, room)) : std::string());
    presets->nameParameterID = p->ParamID;
    m_viewMan->openPresetSaveDialog(longName.c_str(), suggested.c_str(),
                                    static_cast<int32_t>(static_cast<uint32_t>(p->maxValue)));
}

void ZT_View_PresetSaver::showInFinder() {
    if (m_listName.empty()) return;
    ModulePresetList* presets = list();
    if (!m_presetName.empty() && presets != nullptr) {
        for (auto it = presets->displayedPresets.rbegin(); it != presets->displayedPresets.rend();
             ++it)
            if (it->record && it->record->name == m_presetName) {
                const std::string path = it->getFullPath();
                boost::system::error_code error;
                if (fs::exists(path, error)) revealInFinder(path, true);
                return;
            }
    }
    const ZT_ProcessDescription& d = m_viewMan->getProcessDescription();
    const ZT_OptionalPath folder = SFindModuleDirectory(
        ZT_FolderDomain::Local, saverText(d.manufacturer, sizeof d.manufacturer),
        saverText(d.main, sizeof d.main), saverText(d.sub, sizeof d.sub),
        normaliseModuleName(m_listName), ZT_FolderCreateMode::CreateIfMissing);
    boost::system::error_code error;
    if (folder && fs::exists(*folder, error)) revealInFinder(*folder, false);
}

// --- Copy and paste ---

void ZT_View_PresetSaver::copy() {
    ZT_STD::printv("void ZT_View_PresetSaver::copy()");
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    std::unique_ptr<SaverCopiedPreset>& copied = saverCopiedPreset();
    if (!copied) copied = std::make_unique<SaverCopiedPreset>();
    copied->state = door->getStateInfo(m_listName.c_str());
    copied->key = normaliseModuleName(m_listName);
    copied->presetName = m_presetName;
}

bool ZT_View_PresetSaver::canPaste() {
    const std::unique_ptr<SaverCopiedPreset>& copied = saverCopiedPreset();
    return copied && copied->key == normaliseModuleName(m_listName);
}

void ZT_View_PresetSaver::paste() {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr || !canPaste()) return;
    const SaverCopiedPreset& copied = *saverCopiedPreset();
    m_viewMan->addUndoObject(
        new ZT_ViewControl_StateUndo(m_viewMan, "preset", m_viewMan->getRootControl()));
    door->setStateInfo(copied.state.data(), static_cast<int32_t>(copied.state.size()),
                       m_listName.c_str(), 0);
    std::vector<char> name(copied.presetName.begin(), copied.presetName.end());
    name.resize(std::max<size_t>(name.size() + 1, 64), '\0');
    if (getParamInfo(0) != nullptr) changeParameterValue(0, name.data());
    door->updateAllControls();
}

// --- Drops ---

const ZT_Clipboard::Item* ZT_View_PresetSaver::droppedItem(ZT_DragDrop::SessionCore& session) {
    ModulePresetList* presets = list();
    if (presets == nullptr) return nullptr;
    const ZT_Clipboard::Type type = presets->presetType();
    if (type == ZT_Clipboard::kUnknown) return nullptr;  // never a throw into the drag layer
    const ZT_Clipboard::Item* item = nullptr;
    for (const ZT_Clipboard::Item& candidate : session.mClipboard.items)
        if (candidate.kind == ZT_Clipboard::kFileItem && candidate.contentType == type) {
            item = &candidate;
            break;
        }
    if (item == nullptr || item->content != ZT_Clipboard::Item::Content::kPaths ||
        item->paths.size() != 1)
        return nullptr;
    if (type == ZT_Clipboard::kModulePreset) {
        const std::optional<std::string> module = item->getString("ShortModuleType");
        if (!module || *module != normaliseModuleShortName(m_moduleName)) return nullptr;
    }
    return item;
}

ZT_DragDrop::Info ZT_View_PresetSaver::getDropInfo(ZT_DragDrop::Session& session) {
    ZT_DragDrop::Info info;
    const ZT_Clipboard::Item* item = droppedItem(session);
    if (item == nullptr) return info;
    if ((session.mClipboard.operations & 1) == 0) {
        session.mInfo.mOperation = 0;
        return info;
    }
    session.mInfo.mOperation = 1;
    info.mOperation = 1;
    info.mAffectedItems = 1;
    info.mMessageArg = fs::path(item->paths.front()).stem().string();
    const ModulePresetList* presets = list();
    if (presets->listKind == ModulePresetList::kTunings)
        info.mMessage = "Load Tune File %1";
    else if (presets->listKind == ModulePresetList::kMainPatches)
        info.mMessage = "Load Preset %1";
    else
        info.mMessage = "Load " + m_listName + " Preset %1";
    return info;
}

bool ZT_View_PresetSaver::drop(ZT_DragDrop::Session& session) {
    const ZT_Clipboard::Item* item = droppedItem(session);
    ModulePresetList* presets = list();
    if (item == nullptr || presets == nullptr) return false;
    const std::string path = item->paths.front();
    presets->loadPresetByPath(path);
    const size_t limit = presets->maxNameLength > 2 ? presets->maxNameLength - 2 : 0;
    sendPresetName(ZT_STD::cutToGraphemes(fs::path(path).stem().string(), limit));
    return true;
}

// --- Drawing ---

void ZT_View_PresetSaver::draw(ZT_Context* context) {
    context->saveState();
    ZT_Rect bounds = m_bounds;
    context->setClipRect(&bounds);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &bounds, 1.0f);
    if (ZT_Colour* c = getColour(0)) {
        context->setColour(c);
        context->fillRect(&bounds);
    }
    if (ZT_Colour* c = getColour(1)) {
        ZT_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->setColour(c);
        context->strokeRect(&frame, 1.0f);
    }
    if (ZT_Colour* c = getColour(2); c != nullptr && getParamInfo(0) != nullptr) {
        context->setFontSize(m_fontSize);
        context->setColour(c);
        ZT_Rect text{bounds.x, bounds.y + m_textOffset, bounds.w, bounds.h};
        context->drawTextNative(m_presetName.empty() ? "none" : m_presetName.c_str(), &text,
                                m_alignH, m_alignV);
    }
    context->restoreState();
}
