/*
 * Lets the user choose the editor's skin, scale, text antialiasing and gamma from one popup menu.
 * A mouse press builds the menu, packing a command and an argument into each item id, and
 * menuCommand unpacks the id and applies the choice through the view manager. Skin and scale
 * choices also go out through the two ports, so the parameters connected in the constructor follow
 * the editor. The port constants, the descriptor table and the connections must therefore agree on
 * their numbering.
 */
#include "ZT_View/Controls/Settings/ZT_View_GSwitch.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>
#include <string>

namespace {

const int32_t kGSwitchFileTypes[] = {k_complexText};
const int32_t kGSwitchScaleTypes[] = {k_integer};
const ZT_PortDescriptor kGSwitchPorts[] = {{0, "File", 1, kGSwitchFileTypes},
                                           {1, "Scale", 1, kGSwitchScaleTypes}};
const char kGSwitchColours[][32] = {"Background", "Border"};
const char kGSwitchGraphics[][32] = {"GSwitchBackground"};
constexpr int32_t kGSwitchFilePort = 0;
constexpr int32_t kGSwitchScalePort = 1;
// The edit menu's "choose listed" command, which this switch swallows.

}  // namespace

ZT_ViewControl* ZT_View_GSwitch::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* control = new ZT_View_GSwitch(viewMan, bounds);
    control->setFactory(&ZT_View_GSwitch::create);
    return control;
}

ZT_View_GSwitch::ZT_View_GSwitch(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    // The counts passed here must match the lengths of the port, colour and graphic tables above.
    // The slots are declared before the constructor connects parameters to ports 0 and 1.
    declareSlots(0x1100, 2, kGSwitchPorts, 0, nullptr, 2, kGSwitchColours, 1, kGSwitchGraphics,
                 false);
    ZT_View_Interface* door = viewMan != nullptr ? viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    // A product without these core parameters still gets a switch: its
    // choices then only change the editor.
    if (ZT_parameter* file = door->findParameter("PCore", "GFile"))
        connectParameterPort(kGSwitchFilePort, file);
    if (ZT_parameter* scale = door->findParameter("PCore", "GScale"))
        connectParameterPort(kGSwitchScalePort, scale);
}

bool ZT_View_GSwitch::mouseDown(const vec2& point, uint32_t modifiers) {
    showSkinMenu(point);
    return false;
}

void ZT_View_GSwitch::showSkinMenu(const vec2& point) {
    ZT_ViewMan* vm = m_viewMan;
    if (vm == nullptr) return;
    vm->beginMenu(this, &point, 0);
    // The tick goes to the entry whose pointer equals this one, so two scripts with the same name
    // are still told apart.
    const ZT_ViewMan::AlternativeScript* loaded = vm->getCurrentAlternativeScript();
    for (int32_t i = 0; i < vm->getNumAlternativeScripts(); ++i) {
        const ZT_ViewMan::AlternativeScript* s = vm->getAlternativeScript(i);
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_LookCommand::Skin, i), s->name.c_str(), nullptr,
                        ZT_MenuItem::kCheckable | (s == loaded ? ZT_MenuItem::kChecked : 0u) |
                            ZT_MenuItem::kOwnedText,
                        nullptr);
    }
    // With no scripts listed there is nothing to make default, so the entry and both its
    // separators are left out.
    if (vm->getNumAlternativeScripts() > 0) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_LookCommand::Skin, ZT_LookCommand::MakeDefault),
                        "make default", nullptr, 0, nullptr);
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    }
    vm->addGuiScaleMenuItems(0, ZT_LookCommand::Scale, {0, 0});
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    vm->addLookMenuItems(0, ZT_LookCommand::Antialiasing, ZT_LookCommand::Gamma);
    vm->showPopupMenu(0, 0);
}

bool ZT_View_GSwitch::menuCommand(const vec2& point, int32_t value, int32_t index,
                                  ZT_MenuItem* item) {
    // Index 0 or a null item counts as handled with nothing done, which also guards the id read
    // below.
    if (index == 0 || item == nullptr) return true;
    ZT_ViewMan* vm = m_viewMan;
    // The low 16 bits hold the command and the bits above them the argument, the two values given
    // to makeId when the menu was built.
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (value == 0 && vm != nullptr) {
        switch (command) {
            case ZT_LookCommand::Scale:
                if (argument < 1 || argument > ZT_ViewMan::kNumGuiScales) return false;
                {
                    // Scale arguments start at 1, while the parameter takes a step centred on the
                    // fourth entry: argument 4 sends 0, argument 1 sends -3. The view manager's
                    // index starts at 0, so argument 5 sends step 1 and selects scale index 4.
                    float step = static_cast<float>(argument - 4);
                    changeParameterValue(kGSwitchScalePort, &step);
                }
                vm->setGuiScale(ZT_ViewMan::guiScaleForIndex(argument - 1));
                return true;
            case ZT_LookCommand::Skin:
                // MakeDefault shares the argument field with the script indices, so it has to be
                // tested before the argument is used as an index.
                if (argument == ZT_LookCommand::MakeDefault) {
                    vm->makeDefaultTheme();
                    return true;
                }
                // No request for a script that is not there: a request
                // stops the controls listening to preferences and holds
                // the mouse until the tick that would load it.
                if (const ZT_ViewMan::AlternativeScript* s = vm->getAlternativeScript(argument)) {
                    const std::string name = s->name;  // the request may move the list
                    vm->requestAlternativeScript(argument);
                    sendSkinName(name.c_str());
                }
                return true;
            case ZT_LookCommand::Antialiasing:
                vm->toggleTextAntialiasing();
                return true;
            case ZT_LookCommand::Gamma:
                vm->setGraphicsGamma(argument);
                return true;
            default:
                break;
        }
    }
    // These GUI-edit commands are consumed without effect; other commands not handled above go on
    // to the base class.
    if (value == ZT_MenuValue::GuiEdit &&
        (command == ZT_MenuCommand::Object || (command == ZT_LookCommand::Scale && argument == 1)))
        return true;
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_GSwitch::sendSkinName(const char* name) {
    ZT_ViewControl_PortInstance* port = getPort(kGSwitchFilePort);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // An unconnected port ends the call quietly, and the skin requested just before still applies
    // to the editor.
    if (port == nullptr || port->parameter == nullptr || door == nullptr) return;
    ZT_View_Interface::setComplexParameterText(door, port->parameter, name);
}

void ZT_View_GSwitch::draw(ZT_Context* context) {
    ZT_Rect r = m_bounds;
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &r, 0.0f);
    // The fill goes over the graphic, and the border comes last so that neither covers it.
    if (ZT_Colour* back = getColour(0)) {
        context->setColour(back);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = getColour(1)) {
        // A stroke of width 1 is centred on its path, so half a unit of inset keeps it inside the
        // bounds: with x 10 and w 100 the path runs from 10.5 to 109.5 and the line covers 10 to
        // 110.
        ZT_Rect inset = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&inset, 1.0f);
    }
}
