#include "ZT_View/EditorTools/ZT_View_ColourView.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstdio>
#include <cstring>

namespace {

const ZT_PortDescriptor kColourViewListeners[] = {{0, "Red", 0, nullptr},
                                                  {1, "Green", 0, nullptr},
                                                  {2, "Blue", 0, nullptr},
                                                  {3, "Alpha", 0, nullptr}};
const char kColourViewColours[1][32] = {"Background"};
const char kColourViewGraphics[1][32] = {"Background"};
constexpr int32_t kMaxElementRows = 16;
constexpr int32_t kMaxWheelSteps = 300;

}  // namespace

ZT_ViewControl* ZT_View_ColourView::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_ColourView(viewMan, bounds);
    view->setFactory(&ZT_View_ColourView::create);
    return view;
}

ZT_View_ColourView::ZT_View_ColourView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 4, kColourViewListeners, 1, kColourViewColours, 1,
                 kColourViewGraphics, false);
}

std::string ZT_View_ColourView::rgbaText(const ZT_Colour* c) {
    if (c == nullptr) return {};
    float r, g, b, a;
    c->getRGBA(r, g, b, a);
    const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(r * 255)) * 0x1000000u +
                           static_cast<uint32_t>(static_cast<int32_t>(g * 255)) * 0x10000u +
                           static_cast<uint32_t>(static_cast<int32_t>(b * 255)) * 0x100u +
                           static_cast<uint32_t>(static_cast<int32_t>(a * 255));
    char text[32];
    std::snprintf(text, sizeof text, "RGBA: %X", value);
    return text;
}

bool ZT_View_ColourView::hasRedListener() const {
    return getListener(0) != nullptr;
}

void ZT_View_ColourView::editColour(ZT_Colour* colour) {
    m_colour = colour;
    setLabelText(colour != nullptr ? colour->getName() : "no colour");
    refreshHSV();
    validateColourChange();
    redraw();
}

void ZT_View_ColourView::refreshHSV() {
    if (m_colour == nullptr) return;
    m_colour->updateHSV();
    for (int i = 1; ZT_Colour* e = m_colour->getElement(i); ++i) e->updateHSV();
}

void ZT_View_ColourView::announce() {
    if (m_colour != nullptr)
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ColourViewSelectColour, -1, m_colour);
}

void ZT_View_ColourView::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    switch (id) {
        case ZT_ViewMessage_ColourViewSelectColour: {
            auto* colour = static_cast<ZT_Colour*>(data);
            if (colour == nullptr) {
                // An empty slot: the view shows "no colour", and a colour
                // chosen in it goes to the control that asked, for that
                // slot. (Clearing only for slot 1 left an inspector swatch
                // of another empty slot showing the colour of the control
                // inspected before, and handing its choice to that one.)
                if (argument >= 0) {
                    m_requester = dynamic_cast<ZT_ViewControl*>(sender);
                    m_requesterSlot = argument;
                    editColour(nullptr);
                }
                return;
            }
            if (argument >= 0) {
                m_requester = dynamic_cast<ZT_ViewControl*>(sender);
                m_requesterSlot = argument;
                ZT_STD::printv("%s ZT_Message_ColourViewSelectColour for %s colour %d", m_name,
                               m_requester != nullptr ? m_requester->getName() : "?", argument);
                if (colour->isPersistent() || !hasRedListener() || !m_mainEditor)
                    editColour(colour);
            } else if (hasRedListener() || m_mainEditor) {
                if (colour != m_colour) {
                    m_colour = colour;
                    setLabelText(colour->getName());
                    refreshHSV();
                    validateColourChange();
                    redraw();
                }
            }
            return;
        }
        case ZT_ViewMessage_ColourChanged:
            if (data != nullptr && data == m_colour) redraw();
            break;
        case ZT_ViewMessage_ColourAnswer: {
            auto* colour = dynamic_cast<ZT_Colour*>(sender);
            if (colour == nullptr || m_viewMan == nullptr) return;
            ZT_STD::printv("Colour: %s", colour->getName());
            if (colour->isPersistent() && !colour->isElement()) {
                ZT_STD::printv("Mutable!");
                m_viewMan->addMenuItem(
                    0, kColourChoose, colour->getName(), nullptr,
                    ZT_MenuItem::kOwnedText |
                        (colour == m_colour ? ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked : 0u),
                    colour);
            }
            return;
        }
        case ZT_ViewMessage_TextInputEnded:
            if (m_renaming != nullptr && data == m_renaming) {
                colourRenameEnded(argument != 0);
                return;
            }
            break;
        case ZT_ViewMessage_ControlRemoved:
            // The control that asked for a colour (an inspected control of
            // the inspector's swatches, say) hears of the choice only while
            // it lives.
            if (sender != nullptr && sender == static_cast<ZT_Object*>(m_requester))
                m_requester = nullptr;
            break;
        default:
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_ColourView::listenerValueChanged(int32_t i, void* value) {
    if (m_colour == nullptr || value == nullptr || i < 0 || i > 3) return;
    float v = 0;
    std::memcpy(&v, value, sizeof v);
    float c[4];
    m_colour->getRGBA(c[0], c[1], c[2], c[3]);
    c[i] = v;
    ZT_STD::printv("changing ColourProperty of %s", m_colour->getName());
    m_colour->setRGBA(c[0], c[1], c[2], c[3]);
    m_colour->updateHSV();
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ColourChanged, 0, m_colour);
    if (m_viewMan != nullptr) {
        ZT_displayInfo* info = m_viewMan->getDisplayInfo(1);
        if (info != nullptr) {
            info->object = this;
            std::snprintf(info->name, sizeof info->name, "%s", m_colour->getName());
            std::snprintf(info->value, sizeof info->value, "%s", rgbaText(m_colour).c_str());
        }
        m_viewMan->displayInfoChanged(1, true);
    }
    redraw();
}

void ZT_View_ColourView::validateColourChange() {
    ZT_STD::printv("validateColourChange()");
    if (m_colour == nullptr) return;
    float c[4];
    m_colour->getRGBA(c[0], c[1], c[2], c[3]);
    for (int32_t i = 0; i < 4; ++i)
        if (ZT_ViewControl_PortInstance* port = getListener(i))
            if (port->owner != nullptr && port->descriptor != nullptr)
                port->owner->setParameterValue(port->descriptor->portId, &c[i]);
    if (m_viewMan != nullptr) {
        ZT_displayInfo* info = m_viewMan->getDisplayInfo(1);
        if (info != nullptr) {
            info->object = this;
            std::snprintf(info->name, sizeof info->name, "%s", m_colour->getName());
            std::snprintf(info->value, sizeof info->value, "%s", rgbaText(m_colour).c_str());
        }
        m_viewMan->displayInfoChanged(1, true);
    }
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ColourChanged, 0, m_colour);
    if (m_mainEditor) layOutChannelFields();
}

void ZT_View_ColourView::layOutChannelFields() {
    ZT_ViewControl* pane = getParentControl();
    if (pane == nullptr || m_viewMan == nullptr) return;
    ZT_ViewControl* root = m_viewMan->getRootControl();
    const float w = m_bounds.w;
    const int32_t n = m_colour->getNumElements();
    pane->changeBounds(false, 0, 0, w + 156 - pane->getBounds().w,
                       n * w + 48 - pane->getBounds().h);
    changeBounds(false, 0, 0, 0, n * w - m_bounds.h);
    auto* prototype =
        dynamic_cast<ZT_View_EditMenus*>(ZT_ViewMan::findViewNode(root, "*i*ColSlider_1_1"));
    int32_t e = 1;
    for (; e <= n && e <= kMaxElementRows; ++e) {
        ZT_Colour* element = m_colour->getElement(e - 1);
        if (element == nullptr) {
            ZT_STD::printv("no colour for gradient...");
            break;
        }
        if (prototype == nullptr) continue;
        for (int32_t c = 1; c <= 5; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "*i*ColSlider_%d_%d", e, c);
            auto* field = dynamic_cast<ZT_View_EditMenus*>(ZT_ViewMan::findViewNode(root, name));
            if (field == nullptr) {
                field = dynamic_cast<ZT_View_EditMenus*>(
                    prototype->clone(false, nullptr, 0, (c - 1) * 18.0f + (e - 1) * w));
                if (field == nullptr) continue;
                field->setName(name);
            }
            int32_t channel = c - 1;
            if (m_hsvSliders && channel <= 2) channel += 5;
            field->setColourComponentTarget(this, element, channel);
            field->setLayerMask(1);
        }
    }
    for (; e <= kMaxElementRows; ++e)
        for (int32_t c = 1; c <= 5; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "*i*ColSlider_%d_%d", e, c);
            if (auto* field =
                    dynamic_cast<ZT_View_EditMenus*>(ZT_ViewMan::findViewNode(root, name))) {
                field->setColourComponentTarget(this, nullptr, c - 1);
                field->setLayerMask(4);
            }
        }
    if (pane->isVisible(false)) pane->setVisible(true, kAllLayers, false);
}

bool ZT_View_ColourView::mouseDown(const vec2& point, uint32_t modifiers) {
    const bool plain = (modifiers & (ZT_Modifier::Shift | ZT_Modifier::Control |
                                     ZT_Modifier::Option | ZT_Modifier::Command)) == 0;
    if (plain && m_colour != nullptr && (!hasRedListener() || m_mainEditor)) {
        m_hsvSliders = !m_hsvSliders;
        refreshHSV();
        validateColourChange();
        announce();
        return false;
    }
    showColourMenu(point);
    return false;
}

void ZT_View_ColourView::showColourMenu(const vec2& point) {
    ZT_ViewMan* vm = m_viewMan;
    if (vm == nullptr) return;
    vm->beginMenu(this, &point, 0);
    vm->addMenuItem(0, kColourChoose, "create new Colour", nullptr, 0, nullptr);
    vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, kColourNewGradient),
                    "create new Gradient", nullptr, 0, nullptr);
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    if (m_colour != nullptr) {
        char title[64];
        std::snprintf(title, sizeof title, "Duplicate %s", m_colour->getName());
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, kColourDuplicate), title,
                        nullptr, ZT_MenuItem::kOwnedText, nullptr);
        std::snprintf(title, sizeof title, "Rename %s", m_colour->getName());
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, kColourRename), title,
                        nullptr, ZT_MenuItem::kOwnedText, nullptr);
        if (m_colour->isGradient())
            vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, kColourAddElement),
                            "add Gradient Element", nullptr, 0, nullptr);
    }
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    // Every colour answers; the persistent ones that are no gradient
    // elements add their entries (ZT_ViewMessage_ColourAnswer).
    sendMessage(ZT_ViewMask_Colours, ZT_ViewMessage_Reply, ZT_ViewMessage_ColourAnswer, nullptr);
    vm->showPopupMenu(0, 0);
}

void ZT_View_ColourView::afterChoice() {
    setLabelText(m_colour != nullptr ? m_colour->getName() : "no colour");
    refreshHSV();
    validateColourChange();
    redraw();
}

bool ZT_View_ColourView::menuCommand(const vec2& point, int32_t value, int32_t index,
                                     ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    ZT_ViewMan* vm = m_viewMan;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (value == ZT_MenuValue::GuiEdit) {
        if (command == ZT_MenuCommand::Action && argument == 1) {
            m_mainEditor = !m_mainEditor;
            return true;
        }
        return ZT_ViewControl::menuCommand(point, value, index, item);
    }
    if (value != 0 || vm == nullptr) return ZT_ViewControl::menuCommand(point, value, index, item);
    if (command == kColourChoose) {
        auto* colour = static_cast<ZT_Colour*>(item->data);
        if (colour == nullptr) {
            colour = new ZT_Colour(vm, nullptr);
            vm->addColour(colour);
        }
        m_colour = colour;
        afterChoice();
        if (m_requester != nullptr)
            m_requester->receiveMessage(this, ZT_ViewMessage_SetColourAndInspect, m_requesterSlot,
                                        colour);
        if (!hasRedListener() && !m_mainEditor) announce();
        return true;
    }
    if (command != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    switch (argument) {
        case kColourNewGradient: {
            auto* gradient = new ZT_Colour(vm, "GRADIENT");
            gradient->setRGBA32(0xFFFFFFFF);
            auto* element = new ZT_Colour(vm, nullptr);
            element->setElement(true);
            element->setLocation(1.0f);
            gradient->add(element);
            vm->addColour(gradient);
            m_colour = gradient;
            afterChoice();
            return true;
        }
        case kColourDuplicate: {
            if (m_colour == nullptr) return true;
            ZT_STD::printv("DUPLICATED COLOUR");
            auto* copy = new ZT_Colour(m_colour, vm);
            vm->addColour(copy);
            m_colour = copy;
            ZT_STD::printv("-> %s", copy->getName());
            afterChoice();
            if (m_requester != nullptr)
                m_requester->receiveMessage(this, ZT_ViewMessage_SetColourAndInspect,
                                            m_requesterSlot, copy);
            return true;
        }
        case kColourRename:
            if (m_colour == nullptr) return true;
            m_renaming = m_colour;
            std::snprintf(m_renameOld, sizeof m_renameOld, "%s", m_colour->getName());
            // A single-line field: Return accepts the name.
            vm->openTextInput(this, 32, const_cast<char*>(m_colour->getName()), m_colour, false);
            return true;
        case kColourAddElement: {
            if (m_colour == nullptr || !m_colour->isGradient()) return true;
            auto* element = new ZT_Colour(vm, nullptr);
            element->setElement(true);
            element->setLocation(1.0f);
            ZT_STD::printv("adding colour %s to %s", element->getName(), m_colour->getName());
            m_colour->add(element);
            afterChoice();
            return true;
        }
        default:
            return true;
    }
}

void ZT_View_ColourView::colourRenameEnded(bool cancelled) {
    ZT_Colour* colour = m_renaming;
    m_renaming = nullptr;
    if (colour == nullptr || m_viewMan == nullptr) return;
    if (cancelled || colour->getName()[0] == 0 ||
        std::strncmp(colour->getName(), m_renameOld, sizeof m_renameOld) == 0) {
        colour->setName(m_renameOld);
    } else {
        const std::string wanted = colour->getName();
        colour->setName(m_renameOld);
        m_viewMan->addUndoObject(
            ZT_View_EditMenus::makeColourUndo(m_viewMan, "rename colour", colour));
        colour->setName(wanted);
        m_viewMan->closeUndoGroup();
    }
    setLabelText(colour->getName());
    redraw();
}

bool ZT_View_ColourView::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewMan* vm = m_viewMan;
    ZT_ViewControl::createMenu(point, false);
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, 1), "MainEditor", nullptr,
                    ZT_MenuItem::kCheckable | (m_mainEditor ? ZT_MenuItem::kChecked : 0u), nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_ColourView::mouseWheel(float delta, uint32_t) {
    if (m_viewMan == nullptr) return;
    ZT_Colour* first = m_viewMan->getColour(nullptr);
    if (first == nullptr) return;
    auto step = [&](ZT_Colour* from) -> ZT_Colour* {
        if (from == nullptr) return first;
        if (delta > 0) return from->getNext() != nullptr ? from->getNext() : first;
        ZT_Colour* previous = nullptr;
        for (ZT_Colour* c = first; c != nullptr && c != from; c = c->getNext()) previous = c;
        return previous != nullptr ? previous : first;
    };
    if (delta != 0) {
        ZT_Colour* next = step(m_colour);
        if (m_mainEditor)
            for (int32_t i = 0; i < kMaxWheelSteps && next != nullptr && !next->isPersistent(); ++i)
                next = step(next);
        m_colour = next;
    }
    setLabelText(m_colour != nullptr ? m_colour->getName() : "no colour");
    refreshHSV();
    validateColourChange();
    redraw();
    if (!hasRedListener()) announce();
}

void ZT_View_ColourView::draw(ZT_Context* context) {
    ZT_Rect inset = {m_bounds.x + 1, m_bounds.y + 1, m_bounds.w - 2, m_bounds.h - 2};
    if (ZT_Graphic* background = getGraphic(0)) {
        background->paintSimple(context, &m_bounds, 0.0f);
    } else {
        context->setColourRGBA32(0x000000FF);
        context->fillRect(&inset);
        context->setColourRGBA32(0xFFFFFFFF);
        ZT_Rect topLeft = {inset.x, inset.y, inset.w / 2, inset.h / 2};
        ZT_Rect bottomRight = {inset.x + inset.w / 2, inset.y + inset.h / 2, inset.w / 2,
                               inset.h / 2};
        context->fillRect(&topLeft);
        context->fillRect(&bottomRight);
    }
    if (ZT_Colour* background = getColour(0)) {
        context->setColour(background);
        context->fillRect(&inset);
    }
    if (m_colour != nullptr) {
        context->setColour(m_colour);
        context->fillRect(&inset);
    }
}

void ZT_View_ColourView::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    if (m_colour != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='editColour' id='0' value='%s'",
                     name.c_str(), escapeScriptValue(m_colour->getName()).c_str());
    if (m_mainEditor)
        std::fprintf(file, "\nPROPERTY control='%s' name='MainEditor' id='0' value='YES'",
                     name.c_str());
}

void ZT_View_ColourView::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && value != nullptr) {
        if (std::strcmp(name, "editColour") == 0) {
            m_colour = m_viewMan != nullptr ? m_viewMan->getColour(value) : nullptr;
            return;
        }
        if (std::strcmp(name, "MainEditor") == 0) {
            m_mainEditor = true;
            return;
        }
    }
    ZT_ViewControl::setProperty(name, index, value);
}
