#include "ZT_View/Controls/Buttons/ZT_View_Button.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Controls/ZT_EngineMenu.h"
#include "ZT_View/Controls/Buttons/ZT_View_ControlDelegates.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/View_ButtonAction.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZT_View/Presets/ZT_View_PresetListModel.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <boost/filesystem.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace fs = boost::filesystem;

namespace {

const int32_t kValueTypes[] = {k_integer};
const int32_t kMenuTypes[] = {0x804};  // a complex parameter carrying a menu
const ZT_PortDescriptor kButtonPorts[] = {{0, "Button Value", 1, kValueTypes},
                                          {1, "Mirror Value", 1, kValueTypes},
                                          {2, "Context Menu", 1, kMenuTypes}};
const char kButtonColours[][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                   "TextHilite"};
const char kButtonGraphics[][32] = {"ButtonBackground", "ButtonForeGround", "ButtonONGraphic",
                                    "ButtonOFFGraphic"};
enum Colour { kBackground = 0, kBorder, kText, kBackgroundHilite, kTextHilite };
enum Graphic { kGraphicBackground = 0, kGraphicForeground, kGraphicOn, kGraphicOff };

constexpr int32_t kMasterValue = 46;  // a master's value (argument: as an integer)
constexpr int32_t kListContainers = 50;
constexpr uint32_t kNoHoverInfo = 0x100;
constexpr size_t kNameLimit = 30;
constexpr const char* kSeparator = "->";

// The help menu's entries (command Action, the argument).
enum HelpEntry : int32_t {
    kHelpSite = 616,
    kHelpForum = 617,
    kHelpSocial1 = 618,
    kHelpSocial3 = 620,
    kHelpGuide = 621,
    kHelpInstall = 623,
};
// The editor menu's own entries (command Action, the argument).
enum EditEntry : int32_t { kEditAction = 1, kEditButtonAction = 2, kEditPushOnly = 100 };

constexpr const char* kForumAddress = "https://forum.vorn.audio/";
constexpr const char* kSocialTitles[3] = {"Vorn News", "Vorn Videos", "Vorn Releases"};
constexpr const char* kSocialAddresses[3] = {"https://www.vorn.audio/news/",
                                             "https://www.vorn.audio/videos/",
                                             "https://www.vorn.audio/releases/"};
constexpr const char* kSiteTitle = "www.vorn.audio";

// An editor action by its four-character code, with a text (a link: the
// view manager opens only http and https links, without a shell).
void runEditorAction(ZT_ViewMan* viewMan, uint32_t code, const char* text) {
    if (viewMan != nullptr) viewMan->performAction(code, text);
}

// Every control from `first` on: each one, then its children, then the
// next sibling (the order of the tree's own walks).
template <typename F>
void walkControls(ZT_ViewControl* first, F&& f) {
    for (ZT_ViewControl* c = first; c != nullptr; c = c->getNextControl()) {
        f(c);
        if (ZT_ViewControl* child = c->getFirstChildControl()) walkControls(child, f);
    }
}

bool isOnValue(float value, float onValue) {
    return !(std::isnan(value) || std::isnan(onValue)) && value == onValue;
}

}  // namespace

struct ZT_View_Button::ScriptKeys {
    using B = ZT_View_Button;
    static ZT_ViewControl* findUnderRoot(const B& b, const char* name) {
        ZT_ViewControl* root = b.m_viewMan != nullptr ? b.m_viewMan->getRootControl() : nullptr;
        return root != nullptr ? dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, name))
                               : nullptr;
    }
    static constexpr ZT_ControlScriptKey<B> rows[] = {
        {"clientpane",
         [](B& b, const char* v) {
             ZT_ViewControl* pane = findUnderRoot(b, v);
             if (pane == nullptr)
                 ZT_STD::printv("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n",
                                b.getName(), v);
             b.setClientPane(pane);
         },
         [](const B& b, std::string& v) {
             if (b.m_clientPane == nullptr) return false;
             v = b.m_clientPane->getName();
             return true;
         },
         1},
        {"master",
         [](B& b, const char* v) {
             auto* master = dynamic_cast<ZT_View_Button*>(findUnderRoot(b, v));
             if (master == nullptr || master == &b) {
                 ZT_STD::printv("WOOOPS... %s wants master %s, but it doesn't exist...\n",
                                b.getName(), v);
                 master = nullptr;
             }
             b.m_master = master;
         },
         [](const B& b, std::string& v) {
             if (b.m_master == nullptr) return false;
             v = b.m_master->getName();
             return true;
         },
         1},
        {"ActionID",
         [](B& b, const char* v) {
             b.m_actionId = static_cast<uint32_t>(std::strtoul(v, nullptr, 16));
         },
         [](const B& b, std::string& v) {
             if (b.m_actionId == 0) return false;
             char text[16];
             std::snprintf(text, sizeof text, "%X", b.m_actionId);
             v = text;
             return true;
         },
         1},
        {"PushOnly", [](B& b, const char* v) { b.m_pushOnly = std::strcmp(v, "Yes") == 0 ? 1 : 0; },
         [](const B& b, std::string& v) {
             v = "Yes";
             return b.m_pushOnly != 0;
         },
         1},
        {"buttonAction", [](B& b, const char* v) { b.bindActionFromScript(v); }, nullptr, 0,
         [](const B& b, std::vector<std::string>& values) {
             for (View_ButtonAction* action : b.m_actions) {
                 View_AbstractButtonActionProvider* provider = action->getProvider();
                 const std::string providerName =
                     provider != nullptr ? provider->getButtonActionProviderName() : "";
                 const std::string& actionName = action->getActionName();
                 if (providerName.find(kSeparator) != std::string::npos ||
                     actionName.find(kSeparator) != std::string::npos) {
                     ZT_STD::printv(
                         "ERROR! And the lord said: You shall not use \"->\" in your action or "
                         "control names for that will be see as a separator in the script file! "
                         "Now go forth and multiply..");
                     ZT_STD::printv("provider: %s", providerName.c_str());
                     ZT_STD::printv("provider: %s", actionName.c_str());
                     continue;
                 }
                 values.push_back(providerName + kSeparator + actionName);
             }
         }},
    };
};

ZT_ViewControl* ZT_View_Button::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* button = new ZT_View_Button(viewMan, bounds);
    button->setFactory(&ZT_View_Button::create);
    return button;
}

ZT_View_Button::ZT_View_Button(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 3, kButtonPorts, 0, nullptr, 5, kButtonColours, 4, kButtonGraphics, false);
}

ZT_View_Button::~ZT_View_Button() {
    if (isTimerEnabled()) setTimerEnabled(false);
}

void ZT_View_Button::setAction(uint32_t actionId, const char* text, bool pushOnly) {
    m_onText = m_offText = text != nullptr ? text : "";
    m_pushOnly = pushOnly ? 1 : 0;
    m_actionId = actionId;
}

void ZT_View_Button::addButtonAction(View_ButtonAction* action, ZT_ViewControl* owner) {
    if (action == nullptr) return;
    m_actions.push_back(action);
    m_actionOwners.push_back(owner);
}

// --- Messages ---

void ZT_View_Button::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
    switch (id) {
        case ZT_ViewMessage_ViewInitialized:
            if (getParamInfo(0) != nullptr) updateClientPane();
            break;
        case kMasterValue:
            if (sender != nullptr && sender == static_cast<ZT_Object*>(m_master)) {
                m_value = static_cast<float>(argument);
                redraw();
            }
            break;
        case ZT_ViewMessage_ControlRemoved:
            if (sender == nullptr) break;
            if (sender == static_cast<ZT_Object*>(m_master)) m_master = nullptr;
            if (sender == static_cast<ZT_Object*>(m_clientPane)) m_clientPane = nullptr;
            for (size_t i = m_actions.size(); i-- > 0;)
                if (m_actionOwners[i] == sender) {
                    m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(i));
                    m_actionOwners.erase(m_actionOwners.begin() + static_cast<std::ptrdiff_t>(i));
                }
            break;
        default:
            break;
    }
}

// --- Ports and values ---

int ZT_View_Button::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_ViewControl::getPropertyList(list);
    ZT_ViewControl* owner = m_master != nullptr ? static_cast<ZT_ViewControl*>(m_master) : this;
    const ZT_parameter* p = owner->getParamInfo(0);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("isMaster", &m_isMaster, false);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("onValue", &m_onValue, p != nullptr ? p->minValue : 0.0f,
                                         p != nullptr ? p->maxValue : 1.0f, 1.0f, 1.0f);
    return n;
}

void ZT_View_Button::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_minimum = parameter->minValue;
        m_maximum = parameter->maxValue;
        m_default = parameter->defaultValue;
        const ZT_ValueToStringObject* formatter =
            getPort(0) != nullptr ? getPort(0)->valueToString : nullptr;
        if (formatter == nullptr || std::strcmp(formatter->getName(), "generic") == 0)
            m_valueNames.fillFromParameter(
                m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr, parameter);
        else
            m_valueNames.clear();
    } else if (n == 1 && getPort(0) != nullptr && getPort(1) != nullptr) {
        getPort(1)->valueToString = getPort(0)->valueToString;
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_Button::setParameterValue(int32_t n, void* value) {
    if (n != 0 || value == nullptr) return;
    m_value = *static_cast<const float*>(value);
    ZT_ViewControl::setParameterValue(n, value);
    if (m_isMaster)
        sendMessage(ZT_ViewMask_All, kMasterValue, static_cast<int32_t>(m_value), nullptr);
    updateClientPane();
}

// --- Input ---

void ZT_View_Button::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    mouseDown(point, modifiers);
    if (m_pushOnly != 0) mouseUp(point, modifiers);
}

bool ZT_View_Button::mouseDown(const vec2& point, uint32_t modifiers) {
    if (menuDelegate != nullptr) {
        const ZT_View_MenuDelegate::Result r = menuDelegate->performMenu(this, point, modifiers);
        if (r.handled) return r.track;
    }
    if (modifiers == ZT_Modifier::Control && getParamInfo(0) != nullptr && m_viewMan != nullptr) {
        return ZT_ParameterMenu::showParameters(*this, point);
    }
    if (m_isMaster)
        sendMessage(ZT_ViewMask_All, kMasterValue, static_cast<int32_t>(m_onValue), nullptr);
    if (m_master != nullptr) {
        m_master->sendMessage(ZT_ViewMask_All, kMasterValue, static_cast<int32_t>(m_onValue),
                              nullptr);
        float on = m_onValue;
        m_master->changeParameterValue(0, &on);
        m_master->updateInfoLine();
        redraw();
        return false;
    }
    float next = isOnValue(m_value, m_onValue) ? m_minimum : m_onValue;
    if (getParamInfo(1) != nullptr) {
        float mirror = next;
        changeParameterValue(1, &mirror);
    }
    changeParameterValue(0, &next);
    updateInfoLine();
    if (m_clientPane != nullptr) {
        m_value = m_clientPane->isVisible(false) ? 1.0f : 0.0f;
        updateClientPane();
    }
    if (m_actionId == kActionWeb) return showHelpMenu(point) != 0;
    if (m_actionId == kActionLink) {
        runEditorAction(m_viewMan, kActionLink, m_onText.c_str());
        return false;
    }
    if (m_actionId != 0) runEditorAction(m_viewMan, m_actionId, nullptr);
    // A copy: an action may change the bindings (a script reload).
    const std::vector<View_ButtonAction*> actions = m_actions;
    for (View_ButtonAction* action : actions) action->perform();
    if (m_pushOnly != 0) {
        ZT_STD::printv("ZT_View_Button::mouseDown PushOnly");
        m_pushCounter = kPushTicks;
        setTimerEnabled(true);
        return true;
    }
    if (m_clientPane != nullptr) setTimerEnabled(true);
    if (!isInEditMode()) showEngineMenu(point, modifiers);
    return false;
}

void ZT_View_Button::showEngineMenu(const vec2& point, uint32_t modifiers) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    std::unique_ptr<ZT_Menu::Menu> menu = takeEngineMenu(door, getParamInfo(2));
    if (menu == nullptr) return;
    m_viewMan->beginMenu(this, &point, 0);
    m_viewMan->runMenu(*menu, 0);
}

void ZT_View_Button::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_pushOnly == 0) return;
    if (m_pushCounter >= 1)
        m_pushCounter = -m_pushCounter;
    else
        releasePush();
}

void ZT_View_Button::releasePush() {
    float off = m_minimum;
    changeParameterValue(0, &off);
    updateInfoLine();
}

bool ZT_View_Button::mouseEnter(const vec2& previous, const vec2& point) {
    const ZT_parameter* p = getParamInfo(0);
    if (p != nullptr && (p->flags & kNoHoverInfo) != 0) return false;
    updateInfoLine();
    return true;
}

void ZT_View_Button::timer() {
    if (m_pushCounter > 0) {
        --m_pushCounter;
    } else if (m_pushCounter < 0 && ++m_pushCounter == 0) {
        releasePush();
    }
    if (m_clientPaneShown && (m_clientPane == nullptr || !m_clientPane->isVisible(false))) {
        ZT_STD::printv("resetting button state because client pane is null / not visible");
        m_value = 0.0f;
        redraw();
        m_clientPaneShown = false;
    }
}

// --- Client pane and info line ---

void ZT_View_Button::setClientPane(ZT_ViewControl* pane) {
    m_clientPane = pane;
    if (pane != nullptr) {
        pane->redraw();
        setTimerEnabled(true);
        m_clientPaneShown = true;
    }
    redraw();
}

void ZT_View_Button::updateClientPane() {
    if (m_clientPane == nullptr) return;
    m_clientPane->redraw();
    auto* pane = dynamic_cast<ZT_View_Pane*>(m_clientPane);
    if (m_value == 0.0f) {
        if (pane != nullptr) pane->setShownByButton(false);
        m_clientPane->setVisible(false, kAllLayers, false);
    } else {
        if (pane != nullptr) pane->setShownByButton(true);
        m_clientPane->setVisible(true, kAllLayers, false);
    }
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PaneLayerSwitched,
                m_clientPane->getCurrentLayer(), nullptr);
    if (m_value != 0.0f && m_clientPane->getTopLayerLevel() > 0 && m_viewMan != nullptr) {
        m_viewMan->removeTopLayerControl(m_clientPane);
        m_viewMan->addTopLayerControl(m_clientPane, true, true);
    }
}

void ZT_View_Button::updateInfoLine() {
    const ZT_parameter* p = getParamInfo(0);
    const ZT_ViewControl_PortInstance* port = getPort(0);
    if (p == nullptr || port == nullptr || m_viewMan == nullptr) return;
    if (port->valueToString != nullptr && m_valueNames.empty()) return;
    ZT_displayInfo* info = m_viewMan->getDisplayInfo(0);
    if (info == nullptr) return;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    info->object = door != nullptr ? door->getModuleInfo(p->moduleIndex) : nullptr;
    std::snprintf(info->name, sizeof info->name, "%s", p->longName);
    if (const char* name = m_valueNames.forValue(m_value, m_minimum))
        std::snprintf(info->value, sizeof info->value, "%s", name);
    m_viewMan->displayInfoChanged(0, true);
}

// --- Drawing ---

void ZT_View_Button::draw(ZT_Context* context) {
    if (m_clientPane != nullptr) {
        const bool visible = m_clientPane->isVisible(false);
        m_value = visible ? 1.0f : 0.0f;
        if (visible) m_clientPaneShown = true;
    }
    if (m_master != nullptr) m_value = m_master->m_value;
    const bool on = isOnValue(m_value, m_onValue);
    ZT_Rect r = m_bounds;
    if (ZT_Graphic* g = getGraphic(kGraphicBackground)) g->paintSimple(context, &r, 1.0f);
    if (ZT_Graphic* g = getGraphic(kGraphicForeground))
        g->paintSimple(context, &r, on ? 1.0f : 0.0f);
    if (ZT_Graphic* g = getGraphic(kGraphicOn); g != nullptr && on)
        g->paintSimple(context, &r, 1.0f);
    if (ZT_Graphic* g = getGraphic(kGraphicOff); g != nullptr && !on)
        g->paintSimple(context, &r, 1.0f);
    ZT_Colour* fill = on && getColour(kBackgroundHilite) != nullptr ? getColour(kBackgroundHilite)
                                                                    : getColour(kBackground);
    if (fill != nullptr) {
        context->setColour(fill);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = getColour(kBorder)) {
        ZT_Rect frame = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&frame, 1.0f);
    }
    ZT_Colour* text = getColour(kText);
    if (text == nullptr) return;
    context->setFontSize(m_fontSize);
    context->setColour(on && getColour(kTextHilite) != nullptr ? getColour(kTextHilite) : text);
    ZT_Rect t = {r.x, r.y + m_textVOffset, r.w, r.h};
    context->drawTextNative(on ? m_onText.c_str() : m_offText.c_str(), &t, m_alignment,
                            m_vAlignment);
}

// --- Menus ---

std::string ZT_View_Button::findUserGuide() {
    const ZT_ProcessDescription* description =
        m_viewMan != nullptr ? &m_viewMan->getProcessDescription() : nullptr;
    ZT_OptionalPath folder =
        SFindDirectoryForProduct(ZT_FolderType::Documentation, ZT_FolderDomain::Local, description,
                                 ZT_FolderCreateMode::CreateIfMissing);
    boost::system::error_code ec;
    if (!folder || !fs::is_directory(*folder, ec)) return {};
    const std::string product = description != nullptr ? description->name : "";
    const fs::path named = *folder / (product + " user guide.pdf");
    if (fs::exists(named, ec)) return named.string();
    std::string found;
    int32_t count = 0;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().string().find("user guide.pdf") != std::string::npos) {
            found = it->path().string();
            ++count;
        }
    return count == 1 ? found : std::string();
}

int32_t ZT_View_Button::showHelpMenu(const vec2& point) {
    using ZT_ControlMenus::itemId;
    constexpr int32_t kAction = ZT_MenuCommand::Action;
    m_viewMan->beginMenu(this, &point, 0);
    m_viewMan->addMenuItem(0, itemId(kAction, kHelpSite), kSiteTitle, nullptr, 0, nullptr);
    if (!findUserGuide().empty())
        m_viewMan->addMenuItem(0, itemId(kAction, kHelpGuide), "User Guide", nullptr, 0, this);
    m_viewMan->addMenuItem(0, itemId(kAction, kHelpGuide), "Docs Folder", nullptr, 0, nullptr);
    m_viewMan->addMenuItem(0, itemId(kAction, kHelpForum), "Support Forum", nullptr, 0, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        m_viewMan->addMenuItem(0, itemId(kAction, kHelpSocial1 + i), kSocialTitles[i], nullptr, 0,
                               nullptr);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    ZT_View_PresetListModel* presets =
        door != nullptr ? door->findPresetListModel("Presets") : nullptr;
    const bool installAvailable = presets != nullptr && presets->isDatabaseReady();
    m_viewMan->addMenuItem(0, itemId(kAction, kHelpInstall), "Install Soundset...", nullptr,
                           installAvailable ? 0u : ZT_MenuItem::kDisabled, nullptr);
    return m_viewMan->showPopupMenu(0, 0);
}

void ZT_View_Button::helpCommand(int32_t argument, void* data) {
    switch (argument) {
        case kHelpSite: {
            const char* name = getName();
            const bool link = std::strncmp(name, "http", 4) == 0;
            runEditorAction(m_viewMan, m_actionId, link ? name : nullptr);
            break;
        }
        case kHelpForum:
            runEditorAction(m_viewMan, m_actionId, kForumAddress);
            break;
        case kHelpSocial1:
        case kHelpSocial1 + 1:
        case kHelpSocial3:
            runEditorAction(m_viewMan, m_actionId, kSocialAddresses[argument - kHelpSocial1]);
            break;
        case kHelpGuide:
            if (data == this) {
                const std::string guide = findUserGuide();
                if (!guide.empty()) revealInFinder(guide, false);
            } else {
                const ZT_ProcessDescription* description = &m_viewMan->getProcessDescription();
                ZT_OptionalPath folder =
                    SFindDirectoryForProduct(ZT_FolderType::Documentation, ZT_FolderDomain::Local,
                                             description, ZT_FolderCreateMode::CreateIfMissing);
                boost::system::error_code ec;
                if (folder && fs::is_directory(*folder, ec)) revealInFinder(*folder, true);
            }
            break;
        case kHelpInstall:
            installSoundsetFromOpenPanel(m_viewMan);
            break;
        default:
            break;
    }
}

void ZT_View_Button::collectButtonActions(int32_t subMenu) {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    if (root == nullptr) return;
    struct Listed {
        std::string actionName, providerKey;
    };
    std::vector<Listed> listed;
    walkControls(root, [&](ZT_ViewControl* c) {
        View_AbstractButtonActionProvider* provider = c->getButtonActionProvider();
        if (provider == nullptr || provider->getButtonActionProviderName() == getName()) return;
        std::vector<View_ButtonAction*> actions;
        provider->getButtonActions(actions);
        for (View_ButtonAction* action : actions) {
            // An action whose id names the provider's type is listed once
            // for all providers of that type.
            const bool byType =
                action->getId().rfind(provider->getButtonActionProviderTypeName() + ":", 0) == 0;
            const std::string key = byType ? provider->getButtonActionProviderTypeName()
                                           : provider->getButtonActionProviderName();
            bool seen = false;
            for (const Listed& l : listed)
                seen = seen || (l.actionName == action->getActionName() && l.providerKey == key);
            if (seen) continue;
            listed.push_back({action->getActionName(), key});
            action->setActionName(action->getActionName().c_str());
            bool held = false;
            for (View_ButtonAction* a : m_actions) held = held || a == action;
            m_viewMan->addMenuItem(
                subMenu, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kEditButtonAction),
                action->getId().c_str(), nullptr,
                ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                    (held ? ZT_MenuItem::kChecked : 0u),
                action);
        }
    });
}

bool ZT_View_Button::createMenu(const vec2& point, bool standalone) {
    using ZT_ControlMenus::itemId;
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    ZT_ViewMan* vm = m_viewMan;
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, kEditPushOnly), "Push Only", nullptr,
                    ZT_MenuItem::kCheckable | (m_pushOnly != 0 ? ZT_MenuItem::kChecked : 0u),
                    nullptr);
    const int32_t panes = vm->addSubMenu(0, "Attach Pane", nullptr, false);
    sendMessage(ZT_ViewMask_Controls, kListContainers, panes, m_clientPane);
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    vm->addActionMenuItems(0, itemId(ZT_MenuCommand::Action, kEditAction));
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t actions = vm->addSubMenu(0, "Button Actions", nullptr, false);
    collectButtonActions(actions);
    const int32_t formatters = vm->addSubMenu(0, "Value To String", nullptr, false);
    ZT_ViewControl_PortInstance* port = getPort(0);
    if (port != nullptr && port->valueToString == nullptr) {
        port->valueToString = vm->getValueToStringObject("generic");
        if (port->valueToString == nullptr)
            ZT_STD::printv("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", "generic");
    }
    ZT_View_ControlsRegistrar* registrar =
        ZT_View_ControlsRegistrar::exists() ? ZT_View_ControlsRegistrar::getInstance() : nullptr;
    for (ZT_ValueToStringObject* f = registrar != nullptr ? registrar->getFirstValueToString()
                                                          : nullptr;
         f != nullptr; f = dynamic_cast<ZT_ValueToStringObject*>(f->getNextSibling())) {
        const bool current = port != nullptr && port->valueToString != nullptr &&
                             std::strcmp(port->valueToString->getName(), f->getName()) == 0;
        vm->addMenuItem(formatters, itemId(ZT_MenuCommand::Object, 1), f->getName(), nullptr,
                        ZT_MenuItem::kCheckable | (current ? ZT_MenuItem::kChecked : 0u), f);
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Button::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (value == 0 && command == ZT_MenuCommand::Action && argument >= kHelpSite &&
        argument <= kHelpInstall) {
        helpCommand(argument, item->data);
        return true;
    }
    if (value == ZT_MenuValue::GuiEdit) {
        if (command == ZT_MenuCommand::Action && argument == kEditPushOnly) {
            m_pushOnly = m_pushOnly != 0 ? 0 : 1;
            return true;
        }
        if (command == ZT_MenuCommand::Action && argument == kEditAction) {
            if (const auto* record = static_cast<const ZT_ViewMan::ActionRecord*>(item->data))
                m_actionId = record->code;
            return true;
        }
        if (command == ZT_MenuCommand::Action && argument == kEditButtonAction) {
            auto* action = static_cast<View_ButtonAction*>(item->data);
            for (size_t i = 0; i < m_actions.size(); ++i)
                if (m_actions[i] == action) {
                    m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(i));
                    m_actionOwners.erase(m_actionOwners.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
            ZT_ViewControl* owner = nullptr;
            if (m_viewMan != nullptr && m_viewMan->getRootControl() != nullptr)
                walkControls(m_viewMan->getRootControl(), [&](ZT_ViewControl* c) {
                    if (c->getButtonActionProvider() == action->getProvider()) owner = c;
                });
            addButtonAction(action, owner);
            return true;
        }
        if (command == ZT_MenuCommand::Object && argument == 0) {
            auto* pane = static_cast<ZT_ViewControl*>(item->data);
            setClientPane(pane);
            return true;
        }
        if (command == ZT_MenuCommand::Object && argument == 1) {
            if (ZT_ViewControl_PortInstance* port = getPort(0))
                port->valueToString = static_cast<ZT_ValueToStringObject*>(item->data);
            redraw();
            return true;
        }
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Script and copies ---

void ZT_View_Button::bindActionFromScript(const char* value) {
    const char* separator = std::strstr(value, kSeparator);
    if (separator == nullptr) {
        ZT_STD::printv(
            "View_ButtonActionClient::setButtonActionProperty no delimiter '->' found, will "
            "ignore: %s",
            value);
        return;
    }
    const std::string providerName(value, std::min<size_t>(separator - value, kNameLimit));
    const std::string actionName = std::string(separator + 2).substr(0, kNameLimit);
    ZT_ViewControl* provider = ScriptKeys::findUnderRoot(*this, providerName.c_str());
    if (provider == nullptr) {
        ZT_STD::printv("Okay.. provider control with name %s totally not found..",
                       providerName.c_str());
        return;
    }
    View_AbstractButtonActionProvider* actions = provider->getButtonActionProvider();
    if (actions == nullptr) return;
    std::vector<View_ButtonAction*> offered;
    actions->getButtonActions(offered);
    for (View_ButtonAction* action : offered)
        if (action->getActionName() == actionName) {
            ZT_STD::printv("yo, action found");
            addButtonAction(action, provider);
        }
}

void ZT_View_Button::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Button::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}

ZT_ViewControl* ZT_View_Button::clone(bool withSiblings, ZT_ViewControl* parent, float dx,
                                      float dy) {
    ZT_ViewControl* copy = ZT_ViewControl::clone(withSiblings, parent, dx, dy);
    if (auto* button = dynamic_cast<ZT_View_Button*>(copy); button != nullptr && m_isMaster) {
        button->m_isMaster = false;
        button->m_master = this;
    }
    return copy;
}
