// ZT_View_Pane: its two menus. Outside GUI-edit mode a Control-click on a
// pane's own area opens the editor's general menu (alternative skins, GUI
// scales, text antialiasing, gamma); it is the menu of the editor's
// background, since the root control is a pane. In GUI-edit mode the
// pane's context menu adds its editor commands to those of every control:
// embedding the selection into the current layer, renaming the layer,
// the pane's flags and blend mode, saving it as a script of its own,
// editing and injecting scripts, renumbering and rounding its children.
//
// Every editor command that changes the script is one undo step. Saving
// goes through the view manager, which writes only next to the main
// script (never an included or theme file) and keeps names inside the
// Scripts folder.
#include "ZT_View/ZT_View_Pane.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kPaneCheckable = ZT_MenuItem::kCheckable;
constexpr uint32_t kPaneChecked = ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked;

bool hasMidiLearnPane(ZT_ViewMan* vm) {
    return ZT_ViewMan::findViewNode(vm->getRootControl(), "MidiLearnPane") != nullptr;
}

// The children's walk of "enumerate children" and "integerize children":
// a control, then its next sibling with that sibling's whole walk, then
// its first child; so a pane's direct children come first in list order,
// and the children of the last sibling before those of earlier ones.
template <typename F>
void paneChildWalk(ZT_ViewControl* c, F&& f) {
    if (c == nullptr) return;
    f(c);
    paneChildWalk(c->getNextControl(), f);
    paneChildWalk(c->getFirstChildControl(), f);
}

}  // namespace

// --- The general menu ---

void ZT_View_Pane::showGeneralMenu(const vec2& point, uint32_t modifiers) {
    ZT_ViewMan* vm = m_viewMan;
    if (vm == nullptr) return;
    vm->beginMenu(this, &point, 0);
    const bool learnPane = hasMidiLearnPane(vm);
    bool added = false;
    if (vm->getNumAlternativeScripts() >= 2) {
        const char* current = vm->getCurrentScriptPath();
        for (int32_t i = 0; i < vm->getNumAlternativeScripts(); ++i) {
            const ZT_ViewMan::AlternativeScript* s = vm->getAlternativeScript(i);
            const bool inUse = s->themeNumber != 0
                                   ? s->path == current
                                   : std::strcmp(ZT_ViewMan::getFileNamePart(s->path.c_str()),
                                                 ZT_ViewMan::getFileNamePart(current)) == 0;
            vm->addMenuItem(
                0, ZT_MenuItem::makeId(ZT_LookCommand::Skin, i), s->name.c_str(), nullptr,
                (inUse ? kPaneChecked : kPaneCheckable) | ZT_MenuItem::kOwnedText, nullptr);
            added = true;
        }
    }
    if (added && !learnPane) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_LookCommand::Skin, ZT_LookCommand::MakeDefault),
                        "make default", nullptr, 0, nullptr);
    }
    if (added) vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const vec2 safe = (modifiers & ZT_Modifier::Shift) != 0 ? vec2{0, 0} : vm->getSafeViewSize();
    vm->addGuiScaleMenuItems(0, ZT_LookCommand::Scale, safe);
    if (!learnPane) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        vm->addLookMenuItems(0, ZT_LookCommand::Antialiasing, ZT_LookCommand::Gamma);
    }
    vm->showPopupMenu(0, 0);
}

bool ZT_View_Pane::generalMenuCommand(int32_t command, int32_t argument, ZT_MenuItem* item) {
    ZT_ViewMan* vm = m_viewMan;
    ZT_View_Interface* door = vm->getViewInterface();
    switch (command) {
        case ZT_LookCommand::Scale:
            if (argument >= 1 && argument <= ZT_ViewMan::kNumGuiScales) {
                if (door != nullptr)
                    if (ZT_parameter* scale = door->findParameter("PCore", "GScale")) {
                        float step = static_cast<float>(argument - 4);
                        door->view_setParameter(scale->ParamID, &step);
                    }
                vm->setGuiScale(ZT_ViewMan::guiScaleForIndex(argument - 1));
            } else if (argument == 15) {
                vm->showPreferencesPane();
            }
            return true;
        case ZT_LookCommand::Skin:
            if (argument == ZT_LookCommand::MakeDefault) {
                vm->makeDefaultTheme();
                return true;
            }
            if (vm->getAlternativeScript(argument) == nullptr) return true;
            vm->requestAlternativeScript(argument);
            if (door != nullptr && item != nullptr && item->text != nullptr)
                if (ZT_parameter* file = door->findParameter("PCore", "GFile"))
                    ZT_View_Interface::setComplexParameterText(door, file, item->text);
            return true;
        case ZT_LookCommand::Antialiasing:
            vm->toggleTextAntialiasing();
            return true;
        case ZT_LookCommand::Gamma:
            vm->setGraphicsGamma(argument);
            return true;
        default:
            return false;
    }
}

// --- The GUI editor's context menu ---

bool ZT_View_Pane::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewMan* vm = m_viewMan;
    ZT_ViewControl::createMenu(point, false);
    auto separator = [vm] {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    };
    auto item = [vm](int32_t menu, int32_t argument, const char* title, uint32_t flags) {
        vm->addMenuItem(menu, ZT_MenuItem::makeId(ZT_MenuCommand::Action, argument), title, nullptr,
                        flags, nullptr);
    };
    auto check = [](bool on) { return on ? kPaneChecked : kPaneCheckable; };
    if (vm->getFirstSelected() != nullptr) {
        separator();
        item(vm->addSubMenu(0, "Selection", nullptr, false), kPaneEmbedSelection, "embed to Layer",
             0);
    }
    separator();
    char rename[48];
    std::snprintf(rename, sizeof rename, "rename %s", m_layerNames[m_currentLayer]);
    item(0, kPaneRenameLayer, rename, ZT_MenuItem::kOwnedText);
    separator();
    item(0, kPaneMovable, "movable", check(m_movable));
    item(0, kPaneHideOnInit, "hideOnInit", check(m_hideOnInit));
    item(0, kPaneRackMember, "RackMember", check(m_rackMember));
    item(0, kPaneCollapsible, "collapsible", check(m_collapsible));
    item(0, kPaneKeepCached, "keepOffscreenCached", check(m_keepOffscreenCached));
    item(0, kPaneFiltersOnBackground, "filtersOnBackground", check(m_filtersOnBackground));
    const int32_t blend = vm->addSubMenu(0, "Blendmode", nullptr, false);
    for (int32_t mode = 0; mode < kNumBlendModes; ++mode)
        item(blend, kPaneBlendMode + mode, ZT_BlendMode[mode], check(mode == m_blendMode));
    separator();
    item(0, kPaneSaveToFile, "save to file", 0);
    item(0, kPaneEditScript, "edit script", 0);
    item(0, kPaneEnumerate, "enumerate children", 0);
    item(0, kPaneIntegerize, "integerize children", 0);
    item(0, kPaneResize, "resize", 0);
    item(0, kPaneUncache, "un-cache", 0);
    item(0, kPaneInject, "inject file", 0);
    return ZT_EditMenuFrame::end(*this, standalone);
}

std::string ZT_View_Pane::editorSettingsText() const {
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d", m_movable, m_hideOnInit, m_rackMember,
                  m_collapsible, m_keepOffscreenCached, m_filtersOnBackground, m_blendMode);
    return text;
}

void ZT_View_Pane::applyEditorSettingsText(const std::string& text) {
    int v[7] = {};
    if (std::sscanf(text.c_str(), "%d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6]) != 7)
        return;
    m_movable = v[0] != 0;
    m_hideOnInit = v[1] != 0;
    m_rackMember = v[2] != 0;
    m_collapsible = v[3] != 0;
    m_keepOffscreenCached = v[4] != 0;
    m_filtersOnBackground = v[5] != 0;
    m_blendMode = v[6];
    m_cacheValid = false;
    redraw();
}

namespace {

// Names and geometry of a pane's children, one line each, in the walk's
// order: what "enumerate" and "integerize" change.
std::string paneChildrenText(ZT_ViewControl* first) {
    std::string text;
    paneChildWalk(first, [&text](ZT_ViewControl* c) {
        const ZT_Rect& b = c->getBounds();
        char line[160];
        std::snprintf(line, sizeof line, "%s\t%.9g %.9g %.9g %.9g\n", c->getName(), b.x, b.y, b.w,
                      b.h);
        text += line;
    });
    return text;
}

void restorePaneChildren(ZT_ViewControl* first, const std::string& text) {
    size_t at = 0;
    paneChildWalk(first, [&](ZT_ViewControl* c) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return;
        c->setName(line.substr(0, tab).c_str());
        float x, y, w, h;
        if (std::sscanf(line.c_str() + tab + 1, "%f %f %f %f", &x, &y, &w, &h) == 4) {
            const ZT_Rect& b = c->getBounds();
            c->moveTo({x, y}, false);
            c->changeBounds(false, 0, 0, w - b.w, h - b.h);
        }
        c->redraw();
    });
}

}  // namespace

bool ZT_View_Pane::menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    ZT_ViewMan* vm = m_viewMan;
    if (vm == nullptr) return false;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (value == 0 && generalMenuCommand(command, argument, item)) return true;
    if (value != ZT_MenuValue::GuiEdit || command != ZT_MenuCommand::Action) {
        if (value == ZT_MenuValue::GuiEdit && command == ZT_EditCommand::Reassign && m_rackMember)
            reassignRackMember(argument);
        return ZT_ViewControl::menuCommand(point, value, index, item);
    }
    // A change of the pane's own settings, as one undo step.
    auto settingsChange = [this, vm](auto&& change) {
        vm->addUndoObject(new ZT_TextStateUndo(
            vm, "pane settings", [this] { return editorSettingsText(); },
            [this](const std::string& t) { applyEditorSettingsText(t); }, {this}));
        change();
        vm->closeUndoGroup();
    };
    auto childrenChange = [this, vm](const char* label, auto&& change) {
        ZT_ViewControl* first = getFirstChildControl();
        if (first == nullptr) return;
        vm->addUndoObject(new ZT_TextStateUndo(
            vm, label, [first] { return paneChildrenText(first); },
            [first](const std::string& t) { restorePaneChildren(first, t); }, {this, first}));
        change(first);
        vm->closeUndoGroup();
    };
    switch (argument) {
        case kPaneMovable:
            settingsChange([this] { m_movable = !m_movable; });
            return true;
        case kPaneHideOnInit:
            settingsChange([this] { m_hideOnInit = !m_hideOnInit; });
            return true;
        case kPaneRackMember:
            settingsChange([this] { m_rackMember = !m_rackMember; });
            return true;
        case kPaneCollapsible:
            // Not the collapsible set-up: the pane does not join the timer chain here.
            settingsChange([this] { m_collapsible = !m_collapsible; });
            return true;
        case kPaneKeepCached:
            settingsChange([this] { m_keepOffscreenCached = !m_keepOffscreenCached; });
            return true;
        case kPaneFiltersOnBackground:
            settingsChange([this] { m_filtersOnBackground = !m_filtersOnBackground; });
            return true;
        case kPaneEmbedSelection: {
            ZT_STD::printv("wanna send ZT_Message_PaneEmbedToLayerReply");
            ZT_ViewControl* first = vm->getFirstSelected();
            if (first == nullptr) return true;
            ZT_STD::printv("sending!");
            // Each control's place and parent, restorable as one step.
            for (ZT_ViewControl* c = first; c != nullptr; c = c->getNextSelected())
                vm->addUndoObject(new ZT_ViewControl_ReparentUndo(vm, "embed to Layer", c));
            first->selectionMessage(this, ZT_ViewMessage_PaneEmbed,
                                    static_cast<int32_t>(1u << m_currentLayer), nullptr);
            vm->closeUndoGroup();
            return true;
        }
        case kPaneRenameLayer:
            std::memcpy(m_layerRenameOld, m_layerNames[m_currentLayer], sizeof m_layerRenameOld);
            // One line: Return accepts the name.
            vm->openTextInput(this, 32, m_layerNames[m_currentLayer], m_layerNames[m_currentLayer],
                              false);
            return true;
        case kPaneSaveToFile:
            vm->saveControlScript(this);
            return true;
        case kPaneEditScript:
            vm->openTextEditor();
            return true;
        case kPaneEnumerate:
            childrenChange("enumerate children", [this](ZT_ViewControl* first) {
                int32_t counter = 0;
                paneChildWalk(first, [&](ZT_ViewControl* c) {
                    const char* type = c->getTypeName() != nullptr ? c->getTypeName() : "??";
                    const char a = type[0], b = type[0] != 0 ? type[1] : 0;
                    char name[96];
                    const int n =
                        std::snprintf(name, sizeof name, "%s%c%c%d", m_name, a, b, counter);
                    if (n > 31) std::snprintf(name, sizeof name, "%c%c%d%s", a, b, counter, m_name);
                    name[31] = 0;
                    c->setName(name);
                    ++counter;
                });
            });
            return true;
        case kPaneIntegerize:
            childrenChange("integerize children", [](ZT_ViewControl* first) {
                paneChildWalk(first, [](ZT_ViewControl* c) {
                    const ZT_Rect b = c->getBounds();
                    c->moveTo({std::trunc(b.x), std::trunc(b.y)}, false);
                    float w = std::trunc(b.w), h = std::trunc(b.h);
                    if (std::fabs(w - h) <= 1.0f) w = h;
                    const ZT_Rect now = c->getBounds();
                    c->changeBounds(false, 0, 0, w - now.w, h - now.h);
                });
            });
            return true;
        case kPaneResize:
            boundsChanged();
            if (m_offscreen == nullptr) ZT_STD::printv("getOffScreenContext() == NULL");
            return true;
        case kPaneUncache:
            m_cacheValid = false;
            return true;
        case kPaneInject:
            vm->injectSetup(1, m_name);
            return true;
        default:
            if (argument >= kPaneBlendMode && argument < kPaneBlendMode + int32_t{kNumBlendModes}) {
                settingsChange([this, argument] { m_blendMode = argument - kPaneBlendMode; });
                return true;
            }
            return true;  // 15 and 17 to 99 change nothing
    }
}

void ZT_View_Pane::layerRenameEnded(bool cancelled) {
    char* name = m_layerNames[m_currentLayer];
    if (cancelled || std::strncmp(name, m_layerRenameOld, sizeof m_layerRenameOld) == 0 ||
        m_viewMan == nullptr) {
        if (cancelled) std::memcpy(name, m_layerRenameOld, sizeof m_layerRenameOld);
        redraw();
        return;
    }
    char wanted[32];
    std::memcpy(wanted, name, sizeof wanted);
    const int32_t layer = m_currentLayer;
    std::memcpy(name, m_layerRenameOld, sizeof m_layerRenameOld);
    m_viewMan->addUndoObject(new ZT_TextStateUndo(
        m_viewMan, "rename layer", [this, layer] { return std::string(m_layerNames[layer]); },
        [this, layer](const std::string& t) { setLayerName(layer, t.c_str()); }, {this}));
    setLayerName(layer, wanted);
    m_viewMan->closeUndoGroup();
    redraw();
}

void ZT_View_Pane::reassignRackMember(int32_t module) {
    ZT_STD::printv("reassigning Rackmember!");
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    const ZT_parameterModuleInfo* info = door != nullptr ? door->getModuleInfo(module) : nullptr;
    if (info == nullptr) return;
    ZT_STD::printv("setting first layer name to %s", info->shortName);
    setLayerName(0, info->shortName);
    ZT_STD::printv("asking parent to set us straight from %X", m_layerMask);
    if (ZT_ViewControl* parent = getParentControl())
        parent->receiveMessage(this, ZT_ViewMessage_RackLayer, 0, m_layerNames[0]);
    ZT_STD::printv("to %X", m_layerMask);
}
