// ZT_ViewControl: the context menu. In GUI-edit mode the base class fills
// it with the editor's tools for the control (creating children, binding
// ports, listeners, graphics, colours, layers, stacking order, the editor
// lock, renaming, selecting children); outside edit mode subclasses build
// their own menus and add the base's parameter sections. A chosen entry
// comes back to menuCommand as (command in the low 16 bits, signed
// argument in the high 16 bits) of its id.
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCheckable = ZT_MenuItem::kCheckable;
constexpr uint32_t kChecked = ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked;
constexpr uint32_t kCopied = ZT_MenuItem::kOwnedText;

bool portAccepts(const ZT_PortDescriptor* d, int32_t type) {
    for (int32_t k = 0; d != nullptr && k < d->numTypes; ++k)
        if (d->types[k] == type) return true;
    return false;
}

// The name saved while a rename waits for its text (one rename at a time).
char g_savedName[32] = {};
ZT_ViewControl* g_renameWaiting = nullptr;

// The record a colour answers message 33 with (argument 51).
struct ColourMenuRecord {
    int32_t subMenu;
    int32_t slot;
};

}  // namespace

// --- Building ---

bool ZT_ViewControl::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewMan* vm = m_viewMan;
    if (!vm->isEditModeOn()) return ZT_EditMenuFrame::end(*this, standalone);
    ZT_View_Interface* door = vm->getViewInterface();
    const int32_t modules = door != nullptr ? door->getNumModules() : 0;
    auto moduleName = [&](int32_t i) -> const char* {
        const ZT_parameterModuleInfo* m = door != nullptr ? door->getModuleInfo(i) : nullptr;
        return m != nullptr ? m->shortName : "?";
    };
    if (isContainer()) {
        const int32_t create = vm->addSubMenu(0, "create control", nullptr, false);
        for (ZT_ControlTypeInfo* row = vm->getControlTypeList(); row != nullptr; row = row->next)
            vm->addMenuItem(create, ZT_EditCommand::CreateControl, row->name, nullptr, 0, row);
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        const int32_t module = vm->addSubMenu(0, "module", nullptr, false);
        for (int32_t i = 0; i < modules; ++i)
            vm->addMenuItem(module, ZT_MenuItem::makeId(ZT_EditCommand::DefaultControls, i),
                            moduleName(i), nullptr, kCopied, nullptr);
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        const int32_t reassign = vm->addSubMenu(0, "reassign children", nullptr, false);
        for (int32_t i = 0; i < modules; ++i)
            vm->addMenuItem(reassign, ZT_MenuItem::makeId(ZT_EditCommand::Reassign, i),
                            moduleName(i), nullptr, kCopied, nullptr);
    }
    if (m_numPorts > 0 && door != nullptr) {
        const int32_t parameters = vm->addSubMenu(0, "Parameters", nullptr, false);
        const int32_t count = door->getNumParameters();
        auto addParameters = [&](int32_t menu, int32_t port, int32_t module) {
            const ZT_PortDescriptor* d = getPortDescriptor(port);
            for (int32_t k = 0; k < count; ++k) {
                ZT_parameter* p = door->getParamInfo(k, false);
                if (p == nullptr || p->moduleIndex != module || (p->flags & 0x10000000u) != 0 ||
                    !portAccepts(d, p->type))
                    continue;
                vm->addMenuItem(menu, ZT_MenuItem::makeId(ZT_EditCommand::ConnectPort, port),
                                p->longName, nullptr,
                                getParamInfo(port) == p ? kChecked : kCheckable, p);
            }
        };
        if (modules * m_numPorts > 100) {
            if (m_menuModule < 0 || m_menuModule >= modules) m_menuModule = 0;
            char title[64];
            std::snprintf(title, sizeof title, "Module: %s", moduleName(m_menuModule));
            vm->addMenuItem(parameters, 0, title, nullptr, kCopied, nullptr);
            for (int32_t port = 0; port < m_numPorts; ++port)
                addParameters(
                    vm->addSubMenu(parameters, getPortDescriptor(port)->name, nullptr, true), port,
                    m_menuModule);
            const int32_t select = vm->addSubMenu(parameters, "Select Module", nullptr, false);
            for (int32_t i = 0; i < modules; ++i)
                vm->addMenuItem(select, ZT_MenuItem::makeId(ZT_EditCommand::SelectModule, i),
                                moduleName(i), nullptr,
                                (i == m_menuModule ? kChecked : kCheckable) | kCopied, nullptr);
        } else {
            for (int32_t port = 0; port < m_numPorts; ++port) {
                const int32_t portMenu =
                    vm->addSubMenu(parameters, getPortDescriptor(port)->name, nullptr, true);
                for (int32_t i = 0; i < modules; ++i)
                    addParameters(vm->addSubMenu(portMenu, moduleName(i), nullptr, true), port, i);
            }
        }
    }
    if (m_numListeners > 0) {
        const int32_t listeners = vm->addSubMenu(0, "Listeners", nullptr, false);
        for (int32_t i = 0; i < m_numListeners; ++i) {
            int32_t sub = vm->addSubMenu(listeners, getListenerDescriptor(i)->name, nullptr, true);
            sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PortProviderSearch, i, &sub);
        }
    }
    if (m_numGraphics > 0) {
        const int32_t graphics = vm->addSubMenu(0, "Graphics", nullptr, false);
        for (int32_t i = 0; i < m_numGraphics; ++i) {
            const int32_t slot = vm->addSubMenu(graphics, getGraphicName(i), nullptr, true);
            vm->addMenuItem(slot, ZT_MenuItem::makeId(ZT_EditCommand::SetGraphic, i), "none",
                            nullptr, 0, nullptr);
            vm->addGraphicsMenu(slot, ZT_MenuItem::makeId(ZT_EditCommand::SetGraphic, i));
        }
    }
    if (m_numColours > 0) {
        const int32_t colours = vm->addSubMenu(0, "Colours", nullptr, false);
        for (int32_t i = 0; i < m_numColours; ++i) {
            const int32_t slot = vm->addSubMenu(colours, getColourName(i), nullptr, true);
            vm->addSubMenu(slot, "standard", nullptr, false);  // slot + 1
            vm->addSubMenu(slot, "default", nullptr, false);   // slot + 2
            vm->addMenuItem(slot, ZT_MenuItem::makeId(ZT_EditCommand::SetColour, i), "none",
                            nullptr, 0, nullptr);
            listColoursInMenu(slot, i);
        }
    }
    const int32_t mask = vm->addSubMenu(0, "LayerMask", nullptr, false);
    ZT_ViewControl* parent = getParentControl();
    for (int32_t n = 0; n < 32; ++n) {
        const char* name = parent != nullptr ? parent->getLayerName(n) : nullptr;
        char title[40];
        if (name == nullptr) {
            std::snprintf(title, sizeof title, "Layer %d", n + 1);
            name = title;
        }
        vm->addMenuItem(mask, ZT_MenuItem::makeId(ZT_EditCommand::LayerMask, n), name, nullptr,
                        ((m_layerMask >> n) & 1u) != 0 ? kChecked | kCopied : kCheckable | kCopied,
                        nullptr);
    }
    vm->addMenuItem(mask, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    vm->addMenuItem(mask, ZT_MenuItem::makeId(ZT_EditCommand::LayerMask, 32), "all layers", nullptr,
                    0, nullptr);
    if (getNumLayers() > 0) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        const int32_t layers = vm->addSubMenu(0, "Layers", nullptr, false);
        vm->addMenuItem(layers, ZT_EditCommand::NewLayer, "Create New", nullptr, 0, nullptr);
        vm->addMenuItem(layers, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        for (int32_t l = 0; l < getNumLayers(); ++l) {
            const char* name = getLayerName(l);
            vm->addMenuItem(layers, ZT_MenuItem::makeId(ZT_EditCommand::SetLayer, l),
                            name != nullptr ? name : "", nullptr, kCopied, nullptr);
        }
    }
    bool anyGraphic = false;
    for (int32_t i = 0; i < m_numGraphics; ++i) anyGraphic = anyGraphic || m_graphics[i] != nullptr;
    if (anyGraphic) {
        const int32_t fit = vm->addSubMenu(0, "size to fit", nullptr, false);
        for (int32_t i = 0; i < m_numGraphics; ++i)
            if (m_graphics[i] != nullptr)
                vm->addMenuItem(fit, ZT_EditCommand::SizeToFit, m_graphics[i]->getName(), nullptr,
                                0, m_graphics[i]);
    }
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_EditCommand::Stacking, 0), "bring to front", nullptr,
                    0, nullptr);
    vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_EditCommand::Stacking, 1), "send to back", nullptr, 0,
                    nullptr);
    if ((m_editFlags & kEditNoLockItem) == 0)
        vm->addMenuItem(0, ZT_EditCommand::ToggleLock, "locked", nullptr,
                        (m_editFlags & kEditLocked) != 0 ? kChecked : kCheckable, nullptr);
    vm->addMenuItem(0, ZT_EditCommand::Rename, "Rename Control", nullptr, 0, nullptr);
    if (getFirstChildControl() != nullptr)
        vm->addMenuItem(0, ZT_EditCommand::SelectChildren, "Select Children", nullptr, 0, nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_ViewControl::listColoursInMenu(int32_t slotMenu, int32_t slot) {
    ColourMenuRecord record = {slotMenu, slot};
    sendMessage(ZT_ViewMask_Colours, ZT_ViewMessage_Reply, ZT_ViewMessage_ListColour, &record);
}

void ZT_ViewControl::addParameterMenuItems(int32_t subMenu) {
    const int32_t n = m_numPorts < 20 ? m_numPorts : 20;
    for (int32_t i = 0; i < 20; ++i) m_menuParameters[i] = i < n ? m_ports[i].parameter : nullptr;
    ZT_ViewMan::addParameterMenuSection(subMenu, m_viewMan, m_menuParameters, n);
}

void ZT_ViewControl::addMidiLearnMenu(int32_t subMenu) {
    std::vector<ZT_parameter*> learnable;
    getLearnableParameters(learnable);
    if (learnable.size() > 20) learnable.resize(20);
    for (int32_t i = 0; i < 20; ++i)
        m_menuParameters[i] = i < static_cast<int32_t>(learnable.size()) ? learnable[i] : nullptr;
    if (learnable.empty() || m_viewMan == nullptr) return;
    if (learnable.size() == 1) {
        if ((learnable[0]->flags & 0x100u) != 0) return;
        m_viewMan->addMenuItem(subMenu, ZT_MenuItem::makeId(ZT_ContextCommand::MidiLearn, 0),
                               "MidiLearn", nullptr, 0, learnable[0]);
        m_viewMan->addMenuItem(subMenu, ZT_MenuItem::makeId(ZT_ContextCommand::MidiUnlearn, 0),
                               "MidiUnLearn", nullptr, 0, learnable[0]);
        return;
    }
    const int32_t learn = m_viewMan->addSubMenu(subMenu, "MidiLearn", nullptr, false);
    const int32_t unlearn = m_viewMan->addSubMenu(subMenu, "MidiUnLearn", nullptr, false);
    for (size_t i = 0; i < learnable.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        m_viewMan->addMenuItem(learn, ZT_MenuItem::makeId(ZT_ContextCommand::MidiLearn, index),
                               learnable[i]->longName, nullptr, 0, learnable[i]);
        m_viewMan->addMenuItem(unlearn, ZT_MenuItem::makeId(ZT_ContextCommand::MidiUnlearn, index),
                               learnable[i]->longName, nullptr, 0, learnable[i]);
    }
}

void ZT_ViewControl::addAssignMenu(int32_t parentMenu) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    const int32_t metas = door->getNumMetaParameters();
    if (metas <= 0) return;
    for (int32_t port = 0; port < m_numPorts; ++port) {
        const ZT_parameter* p = m_ports[port].parameter;
        if (p == nullptr || (p->type & 0xFF) != k_float || (p->flags & 0x8u) == 0) continue;
        const int32_t assign = m_viewMan->addSubMenu(parentMenu, "assign to", nullptr, false);
        door->getNumMetaParameters();  // restarts the name cursor
        for (int32_t m = 0; m < metas; ++m) {
            const char* name = door->getNextMetaParameterName();
            bool targeted = false;
            for (int32_t slot = 0; slot < door->getNumMetaTargets() && !targeted; ++slot)
                targeted = door->getMetaTarget(m, slot) == p->ParamID;
            const int32_t id =
                static_cast<int32_t>(static_cast<uint32_t>(ZT_ContextCommand::AssignMeta) |
                                     (static_cast<uint32_t>(m & 0xFF) << 16) |
                                     (static_cast<uint32_t>(port & 0xFF) << 24));
            m_viewMan->addMenuItem(assign, id, name, nullptr,
                                   (targeted ? kChecked : kCheckable) | kCopied, nullptr);
        }
    }
}

// --- Choosing ---

bool ZT_ViewControl::createControlFromMenu(const vec2& point, ZT_MenuItem* item) {
    ZT_ViewMan* vm = m_viewMan;
    const auto* row = static_cast<const ZT_ControlTypeInfo*>(item->data);
    if (row == nullptr || row->factory == nullptr || vm == nullptr) return false;
    const ZT_Rect bounds = {point.x - m_bounds.x, point.y - m_bounds.y, row->defaultWidth,
                            row->defaultHeight};
    ZT_ViewControl* child = row->factory(vm, &bounds);
    if (child == nullptr) return false;
    addControl(child, kAllLayers, true);
    child->setEditMode(true);
    child->setVisible(true, kAllLayers, false);
    redraw();
    if ((row->captionFlags & 0x3F00u) != 0) child->createLabel(row->captionFlags & 0x3F00u);
    return true;
}

void ZT_ViewControl::moveInStacking(int32_t argument) {
    ZT_ViewControl* parent = getParentControl();
    if (parent == nullptr) return;
    if (argument == 0 && m_nextSibling == nullptr) return;  // already in front
    if (argument != 0 && m_prevSibling == nullptr) return;  // already at the back
    // Unlinked, then linked at the end or the start of the chain.
    unlink();
    if (argument == 0) {
        ZT_ViewControl* last = parent->getFirstChildControl();
        while (last->getNextControl() != nullptr) last = last->getNextControl();
        insertAfter(last);
    } else {
        insertAsFirstChild(parent);
    }
    redraw();
}

bool ZT_ViewControl::editMenuCommand(const vec2& point, int32_t command, int32_t argument,
                                     ZT_MenuItem* item) {
    ZT_ViewMan* vm = m_viewMan;
    switch (command) {
        case ZT_EditCommand::CreateControl:
            return createControlFromMenu(point, item);
        case ZT_EditCommand::Rename:
            if (vm == nullptr) return false;
            renameWithTextInput();
            return true;
        case ZT_EditCommand::DefaultControls:
            if (vm != nullptr) vm->createDefaultControlsForModule(this, argument);
            return true;
        case ZT_EditCommand::SetGraphic:
            setGraphic(static_cast<ZT_Graphic*>(item->data), argument);
            return true;
        case ZT_EditCommand::ConnectPort:
            connectParameterPort(argument, static_cast<ZT_parameter*>(item->data));
            return true;
        case ZT_EditCommand::SelectModule:
            setMenuModule(argument);
            return true;
        case ZT_EditCommand::SelectChildren:
            if (vm != nullptr)
                for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr;
                     c = c->getNextControl())
                    if (c->isVisible(false)) vm->selectControl(c, true);
            return true;
        case ZT_EditCommand::ToggleLock:
            m_editFlags ^= kEditLocked;
            return true;
        case ZT_EditCommand::Stacking:
            moveInStacking(argument);
            return true;
        case ZT_EditCommand::SetLayer:
            setLayer(argument);
            return true;
        case ZT_EditCommand::NewLayer:
            addLayer();
            return true;
        case ZT_EditCommand::LayerMask: {
            if (argument == 32) {
                setLayerMask(kAllLayers);
            } else if (argument >= 0 && argument < 32) {
                const uint32_t bit = 1u << argument;
                if (m_layerMask != bit) setLayerMask(m_layerMask ^ bit);
            }
            redraw();
            return true;
        }
        case ZT_EditCommand::SetColour:
            setColourWithUndo(static_cast<ZT_Colour*>(item->data), argument);
            showInInspector();
            return true;
        case ZT_EditCommand::SetListener:
            setListener(argument, static_cast<ZT_ViewControl_PortInstance*>(item->data));
            return true;
        case ZT_EditCommand::SizeToFit: {
            auto* graphic = static_cast<ZT_Graphic*>(item->data);
            if (graphic == nullptr || vm == nullptr) return false;
            vm->addUndoObject(new ZT_ViewControl_BoundsUndo(vm, "size to fit", this, true));
            changeBounds(true, 0, 0, graphic->getWidth() - m_bounds.w,
                         graphic->getHeight() - m_bounds.h);
            vm->closeUndoGroup();
            return false;
        }
        case ZT_EditCommand::Reassign:
            if (ZT_ViewControl* first = getFirstChildControl())
                first->reassignPorts(argument, true);
            return true;
        default:
            return false;  // the controls' own (Action, Object, SetFont) and unknown commands
    }
}

void ZT_ViewControl::lockPortParameters(bool lock, ZT_View_Interface* door) {
    for (int32_t i = 0; i < m_numPorts; ++i) {
        ZT_parameter* p = m_ports[i].parameter;
        if (p == nullptr) {
            ZT_STD::printv("Port %d empty", i);
            continue;
        }
        if ((p->type & 0xFF) == k_meter || (p->flags & (0x8000u | 0x400u | 0x100u)) != 0) {
            ZT_STD::printv("CAN NOT LOCK %s", p->longName);
            continue;
        }
        ZT_STD::printv("LOCKING %s", p->longName);
        if (door != nullptr) door->lockParameter(p, lock);
    }
    redraw();
}

bool ZT_ViewControl::contextMenuCommand(int32_t command, int32_t argument, ZT_MenuItem* item) {
    ZT_ViewMan* vm = m_viewMan;
    ZT_View_Interface* door = vm != nullptr ? vm->getViewInterface() : nullptr;
    switch (command) {
        case ZT_ContextCommand::AssignMeta: {
            const int32_t meta = (item->id >> 16) & 0xFF;
            const int32_t port = (item->id >> 24) & 0xFF;
            if (port >= m_numPorts) {
                ZT_STD::printv("AssignMeta Parameter Port exceeded");
                return false;
            }
            const ZT_parameter* p = m_ports[port].parameter;
            if (p == nullptr) {
                ZT_STD::printv("AssignMeta Parameter Port empty");
                return false;
            }
            if (door != nullptr) door->setMetaTarget(meta, p->ParamID, -1);
            return true;
        }
        case ZT_ContextCommand::SetValue: {
            const auto* parameterIndex = static_cast<const int32_t*>(item->data);
            if (parameterIndex == nullptr || door == nullptr) return false;
            ZT_STD::printv("setting Param %d to %d", *parameterIndex, argument);
            float v = static_cast<float>(argument);
            door->view_setParameter(*parameterIndex, &v);
            return false;
        }
        case ZT_ContextCommand::MidiLearn:
        case ZT_ContextCommand::MidiUnlearn: {
            const auto* p = static_cast<const ZT_parameter*>(item->data);
            if (p == nullptr || vm == nullptr) return false;
            if (command == ZT_ContextCommand::MidiLearn)
                vm->setMidiLearnTarget(p->ParamID);
            else
                vm->unlearnMidiTarget(p->ParamID);
            return true;
        }
        case ZT_ContextCommand::LockParameters:
            lockPortParameters((item->flags & ZT_MenuItem::kChecked) == 0, door);
            return true;
        case ZT_ContextCommand::WheelRaster: {
            if (argument != 1 || vm == nullptr) return false;
            const char* raster = vm->getPreference("All", "MouseWheel Raster");
            const bool on = raster != nullptr && std::strcmp(raster, "YES") == 0;
            vm->setPreference("All", "MouseWheel Raster", on ? "NO" : "YES", 0, 0, 1);
            return false;
        }
        default:
            return false;
    }
}

bool ZT_ViewControl::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;  // arithmetic: negative arguments too
    if (value == ZT_MenuValue::GuiEdit) return editMenuCommand(point, command, argument, item);
    if (value != 0) return false;
    return contextMenuCommand(command, argument, item);
}

void ZT_ViewControl::forgetPendingRename() {
    if (g_renameWaiting == this) g_renameWaiting = nullptr;
}

void ZT_ViewControl::renameWithTextInput() {
    if (m_viewMan == nullptr) return;
    ZT_STD::printv("ZT_EditMenuCmd_RenameControl, ok");
    std::memcpy(g_savedName, m_name, sizeof g_savedName);
    g_renameWaiting = this;
    // One line: Return accepts the name.
    m_viewMan->openTextInput(this, 32, m_name, m_name, false);
}

void ZT_ViewControl::setColourWithUndo(ZT_Colour* colour, int32_t i) {
    ZT_ViewMan* vm = m_viewMan;
    if (vm == nullptr || !isInEditMode() || i < 0 || i >= m_numColours) {
        setColour(colour, i);
        return;
    }
    vm->addUndoObject(new ZT_TextStateUndo(
        vm, "colour",
        [this, i] { return std::string(m_colours[i] != nullptr ? m_colours[i]->getName() : ""); },
        [this, i, vm](const std::string& name) {
            setColour(name.empty() ? nullptr : vm->getColour(name.c_str()), i);
            redraw();
        },
        {this}));
    setColour(colour, i);
    vm->closeUndoGroup();
}

// --- Messages ---

bool ZT_ViewControl::receiveMenuMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    ZT_ViewMan* vm = m_viewMan;
    switch (id) {
        case 47:  // panes with layers: a choice of the current client pane
            if (vm != nullptr && getNumLayers() >= 2 && !isDisposed())
                vm->addMenuItem(argument, ZT_MenuCommand::Object, m_name, nullptr,
                                (data == this ? kChecked : kCheckable) | kCopied, this);
            return true;
        case 49: {  // controls of a type: 32 bytes of type name, then the current one
            if (vm == nullptr || isDisposed() || data == nullptr) return true;
            const auto* typeName = static_cast<const char*>(data);
            ZT_ViewControl* current = nullptr;
            std::memcpy(&current, typeName + 32, sizeof current);
            if (getTypeName() != nullptr && std::strncmp(getTypeName(), typeName, 32) == 0)
                vm->addMenuItem(argument, ZT_MenuCommand::Object, m_name, nullptr,
                                (current == this ? kChecked : kCheckable) | kCopied, this);
            return true;
        }
        case 50:  // every container
            if (vm != nullptr && isContainer() && !isDisposed())
                vm->addMenuItem(argument, ZT_MenuCommand::Object, m_name, nullptr,
                                (data == this ? kChecked : kCheckable) | kCopied, this);
            return true;
        case ZT_ViewMessage_ListColour: {
            auto* colour = dynamic_cast<ZT_Colour*>(sender);
            const auto* record = static_cast<const ColourMenuRecord*>(data);
            if (vm == nullptr || colour == nullptr || record == nullptr) return true;
            int32_t menu = record->subMenu + 1;  // "standard"
            if (colour->isPersistent())
                menu = std::strncmp(colour->getName(), "default", 7) == 0 ? record->subMenu + 2
                                                                          : record->subMenu;
            const bool current = record->slot >= 0 && record->slot < m_numColours &&
                                 m_colours[record->slot] == colour;
            vm->addMenuItem(menu, ZT_MenuItem::makeId(ZT_EditCommand::SetColour, record->slot),
                            colour->getName(), nullptr, (current ? kChecked : kCheckable) | kCopied,
                            colour);
            return true;
        }
        case ZT_ViewMessage_TextInputEnded:
            // The end of a rename of this control (its name field edited).
            if (g_renameWaiting != this || data != m_name || !isInEditMode()) return false;
            g_renameWaiting = nullptr;
            if (argument != 0 || std::strncmp(m_name, g_savedName, sizeof g_savedName) == 0) {
                std::memcpy(m_name, g_savedName, sizeof g_savedName);
            } else if (std::strlen(m_name) <= 2) {
                std::memcpy(m_name, g_savedName, sizeof g_savedName);
            } else {
                char wanted[32];
                std::memcpy(wanted, m_name, sizeof wanted);
                setName("###");
                if (vm != nullptr &&
                    ZT_ViewMan::findViewNode(vm->getRootControl(), wanted) != nullptr) {
                    ZT_STD::printv("A Control called %s already exists!", wanted);
                    setName(g_savedName);
                } else if (vm != nullptr) {
                    setName(g_savedName);
                    vm->addUndoObject(new ZT_TextStateUndo(
                        vm, "rename control", [this] { return std::string(m_name); },
                        [this](const std::string& name) {
                            setName(name.c_str());
                            redraw();
                        },
                        {this}));
                    setName(wanted);
                    vm->closeUndoGroup();
                } else {
                    setName(wanted);
                }
            }
            redraw();
            return true;
        default:
            return false;
    }
}
