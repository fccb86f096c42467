// ZT_ViewControl: the control's side of GUI scripts, copies and
// preferences.
//
// Round trip by construction: a control writes exactly what it reads. Its
// CONTROL, PARAMETER, PROPERTY and LISTENER lines come from the same slot
// tables, port records and property descriptors that setProperty,
// connectParameter and setListener fill when the parser reads them back,
// and every text goes through one escaping (escapeScriptValue) that the
// tokenizer undoes. A class with keys of its own writes them in its
// outputProperties and reads them in its setProperty, both next to each
// other (the font control's "font" line is the example).
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Null text becomes an empty string before escaping. The result is a temporary, so calling
// .c_str() on it inside an fprintf argument list is fine, since it lives until the call ends; text
// needed by several calls has to be held in a std::string.
std::string esc(const char* text) {
    return escapeScriptValue(text != nullptr ? text : "");
}

// Compares the record's own moduleIndex rather than its position in the list, so the two may
// differ. Null entries are skipped, and null comes back when no module carries the index.
const ZT_parameterModuleInfo* moduleWithIndex(ZT_View_Interface* door, int32_t index) {
    const int32_t n = door->getNumModules();
    for (int32_t i = 0; i < n; ++i) {
        const ZT_parameterModuleInfo* m = door->getModuleInfo(i);
        if (m != nullptr && m->moduleIndex == index) return m;
    }
    return nullptr;
}

}  // namespace

// --- Script lines ---

void ZT_ViewControl::outputControlTree(FILE* file) {
    // Walks this control and its following siblings and recurses into children, so calling it on
    // one control also writes the siblings after it. A parent's CONTROL line precedes those of its
    // children, which name it in their parent attribute.
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        if (!c->isPersistent()) continue;  // hides its whole subtree
        c->outputControl(file);
        if (ZT_ViewControl* child = c->getFirstChildControl()) child->outputControlTree(file);
    }
}

// Same walk as outputControlTree, but for lines that may name controls elsewhere in the tree
// (prototype, LISTENER). A caller that first runs outputControlTree to its end has the CONTROL
// lines of the persistent controls in the tree written before these references.
void ZT_ViewControl::outputPropertiesTree(FILE* file) {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        if (!c->isPersistent()) continue;
        c->outputProperties(file);
        if (ZT_ViewControl* child = c->getFirstChildControl()) child->outputPropertiesTree(file);
    }
}

void ZT_ViewControl::outputControl(FILE* file) {
    if (isDisposed()) ZT_STD::printv("%s OUTPUTTING DESPITE DISPOSEFLAG!!!!\n", m_name);
    // A control without a type name gets no CONTROL line, as there would be nothing to create it
    // from. The note goes to the log, not to the script, and is printed even when file is null.
    const char* type = getTypeName();
    if (type == nullptr) {
        ZT_STD::printv("\n# unspecified control %s", m_name);
        return;
    }
    if (file == nullptr) return;
    const std::string name = esc(m_name);
    // Position is written as relative coordinates and size comes from m_bounds, all rounded to two
    // decimals: an x of 10.126 is written as 10.13. clone builds its bounds from the same four
    // values.
    std::fprintf(file, "\n\nCONTROL type='%s' name='%s' bounds='%.2f %.2f %.2f %.2f'",
                 esc(type).c_str(), name.c_str(), static_cast<double>(getRelativeX()),
                 static_cast<double>(getRelativeY()), static_cast<double>(m_bounds.w),
                 static_cast<double>(m_bounds.h));
    if (ZT_ViewControl* parent = getParentControl())
        std::fprintf(file, " parent='%s'", esc(parent->getName()).c_str());
    std::fprintf(file, " layerMask='%x'", m_layerMask);
    // Empty slots are written too, as 'none'. setProperty turns that word back into a null slot,
    // so a slot that was cleared does not keep whatever a newly made control puts there.
    for (int32_t i = 0; i < m_numColours; ++i) {
        if (m_colours[i] != nullptr)
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='%s'",
                         name.c_str(), i, esc(m_colours[i]->getName()).c_str());
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='none'",
                         name.c_str(), i);
    }
    for (int32_t i = 0; i < m_numGraphics; ++i) {
        if (m_graphics[i] != nullptr)
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'",
                         name.c_str(), i, esc(m_graphics[i]->getName()).c_str());
        else
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='none'",
                         name.c_str(), i);
    }
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // Without a view interface the loop does not run at all, because neither the base parameter
    // nor the module name can be looked up.
    for (int32_t i = 0; i < m_numPorts && door != nullptr; ++i) {
        const ZT_ViewControl_PortInstance& port = m_ports[i];
        if (port.parameter == nullptr) continue;
        // The parameter the port was made for: clones moved by an offset
        // write their base parameter.
        ZT_parameter* base =
            door->getParamInfo(port.parameter->ParamID - port.parameterOffset, false);
        // Example: a port bound to ParamID 23 with parameterOffset 3 looks up ParamID 20 and
        // writes that one. If the lookup finds nothing, the parameter actually bound is written
        // instead.
        if (base == nullptr) base = port.parameter;
        const ZT_parameterModuleInfo* module = moduleWithIndex(door, base->moduleIndex);
        // The PARAMETER line identifies its target by module and parameter short names, so a port
        // whose module is not listed cannot be written and is left out.
        if (module == nullptr) continue;
        std::fprintf(file, "\nPARAMETER control='%s' port='%s' module='%s' parameter='%s'",
                     name.c_str(), esc(port.descriptor->name).c_str(),
                     esc(module->shortName).c_str(), esc(base->shortName).c_str());
        // This is the name connectParameter receives as valueToStringName. Without the attribute
        // the port's formatter is left as it is when read back.
        if (port.valueToString != nullptr)
            std::fprintf(file, " valuestring='%s'",
                         esc(port.valueToString->getClassName()).c_str());
    }
}

void ZT_ViewControl::outputProperties(FILE* file) {
    if (file == nullptr) return;
    const std::string name = esc(m_name);
    if (m_prototype != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='prototype' id='0' value='%s'",
                     name.c_str(), esc(m_prototype->getName()).c_str());
    // m_listeners[i] points at a port record inside another control, while
    // m_listenerDescriptors[i] describes this control's own listener port, so both arrays must
    // stay in step by index. A source without an owner has no control name to write and is
    // skipped.
    for (int32_t i = 0; i < m_numListeners; ++i) {
        const ZT_ViewControl_PortInstance* source = m_listeners[i];
        if (source == nullptr || source->owner == nullptr) continue;
        std::fprintf(file, "\nLISTENER control='%s' port='%s' listento='%s' extport='%s'",
                     name.c_str(), esc(m_listenerDescriptors[i].name).c_str(),
                     esc(source->owner->getName()).c_str(), esc(source->descriptor->name).c_str());
    }
    ZT_PropertyDescriptor list[kMaxProperties];
    const int n = getPropertyList(list);
    for (int i = 0; i < n; ++i) {
        // Values equal to their default are left out, so reading back relies on a new control
        // starting with those defaults. Changing a default therefore also changes existing scripts
        // that do not mention the property. Types after kBoolean in the enum are not written here.
        if (list[i].type > ZT_PropertyDescriptor::kBoolean || !list[i].differsFromDefault())
            continue;
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%s'", name.c_str(),
                     esc(list[i].name).c_str(), esc(list[i].formatValue().c_str()).c_str());
    }
}

// Names are tried in a fixed order: colour and graphic slots, the class's property descriptors,
// the prototype in edit mode, and finally the text command. The first two always end the call,
// even when the index is out of range.
void ZT_ViewControl::setProperty(const char* name, int32_t index, const char* value) {
    if (name == nullptr || value == nullptr) return;
    const bool none = std::strcmp(value, "none") == 0;
    // A slot index the control does not have is ignored: a script names
    // slots by number, and a skin written for another version of a
    // control may name more than it has.
    if (std::strcmp(name, "colours") == 0) {
        // The condition groups as (none || no view manager) ? nullptr : lookup, so 'none' clears
        // the slot without asking the view manager for a colour of that name.
        if (index >= 0 && index < m_numColours)
            m_colours[index] = none || m_viewMan == nullptr ? nullptr : m_viewMan->getColour(value);
        return;
    }
    if (std::strcmp(name, "graphics") == 0) {
        if (index >= 0 && index < m_numGraphics) {
            ZT_Graphic* g = none || m_viewMan == nullptr ? nullptr : m_viewMan->getGraphic(value);
            m_graphics[index] = g;
            if (g != nullptr) g->load();
        }
        return;
    }
    // Only kTakenFinally stops here. With any other result the name goes on to the prototype check
    // and the text command below.
    if (ZT_PropertyDescriptor::setByName(*this, name, value) ==
        ZT_PropertyDescriptor::kTakenFinally)
        return;
    // The prototype is looked up by control name from the root and is only taken in edit mode. A
    // name that finds no ZT_ViewControl leaves m_prototype unchanged and falls through to the text
    // command.
    if (isInEditMode() && std::strcmp(name, "prototype") == 0 && m_viewMan != nullptr) {
        auto* prototype = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), value));
        if (prototype != nullptr) {
            m_prototype = prototype;
            return;
        }
    }
    handleTextCommand(name);
}

void ZT_ViewControl::connectParameter(const char* portName, const char* moduleName,
                                      const char* parameterName, const char* valueToStringName) {
    if (portName == nullptr) return;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        // Ports are matched by the descriptor's exact, case-sensitive name. The first match
        // decides the call, whether or not a parameter is found for it.
        if (std::strcmp(m_ports[i].descriptor->name, portName) != 0) continue;
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        ZT_parameter* parameter =
            door != nullptr ? door->findParameter(moduleName, parameterName) : nullptr;
        // A failed lookup returns before the port record is touched, so an existing binding and
        // formatter survive.
        if (parameter == nullptr) {
            ZT_STD::printv("ZT_ViewControl::connectParameter no target -> '%s' '%s'!!!\n",
                           moduleName != nullptr ? moduleName : "",
                           parameterName != nullptr ? parameterName : "");
            return;
        }
        // m_viewMan needs no check here, because a parameter can only have been found through it.
        // The formatter is set before connectParameterPort, so it is in place while the port is
        // being bound. An unknown formatter, or one that refuses the parameter, leaves the
        // previous one.
        if (valueToStringName != nullptr)
            if (ZT_ValueToStringObject* v = m_viewMan->getValueToStringObject(valueToStringName))
                if (v->acceptsParameter(parameter)) m_ports[i].valueToString = v;
        connectParameterPort(i, parameter);
        return;
    }
    ZT_STD::printv("ZT_ViewControl::connectParameter wrong port!\n");
}

// --- Copies ---

namespace {

// Copies the property values of one descriptor list into another of the
// same class, in list order.
void copyPropertyValues(ZT_PropertyDescriptor* from, int nFrom, ZT_PropertyDescriptor* to,
                        int nTo) {
    // Entries are paired by position, so both lists must come from the same class and be built in
    // the same order. The shorter count and the type check keep a mismatch from writing one kind
    // of value into another.
    for (int i = 0; i < nFrom && i < nTo; ++i) {
        if (from[i].type != to[i].type || from[i].value == nullptr || to[i].value == nullptr)
            continue;
        switch (from[i].type) {
            case ZT_PropertyDescriptor::kText:
                if (to[i].textCapacity > 0) {
                    // The target's capacity limits the copy, and the text stays terminated: a
                    // capacity of 16 keeps at most 15 characters.
                    std::snprintf(static_cast<char*>(to[i].value),
                                  static_cast<size_t>(to[i].textCapacity), "%s",
                                  static_cast<const char*>(from[i].value));
                }
                break;
            case ZT_PropertyDescriptor::kBoolean:
                *static_cast<bool*>(to[i].value) = *static_cast<const bool*>(from[i].value);
                break;
            default:  // integers and floats: four bytes
                std::memcpy(to[i].value, from[i].value, 4);
                break;
        }
    }
}

}  // namespace

// Builds a new control through the factory, then copies look, flags, properties and port bindings,
// then children, class settings, siblings and the rest of the selection. Returns null if there is
// no factory or it makes nothing; otherwise returns the copy of this control, not those of
// siblings or selected controls.
ZT_ViewControl* ZT_ViewControl::clone(bool withSiblings, ZT_ViewControl* parent, float dx,
                                      float dy) {
    if (m_factory == nullptr) {
        ZT_STD::printv("clone failed: %s has no factory\n", m_name);
        return nullptr;
    }
    const ZT_Rect bounds = {getRelativeX() + dx, getRelativeY() + dy, m_bounds.w, m_bounds.h};
    ZT_ViewControl* copy = m_factory(m_viewMan, &bounds);
    if (copy == nullptr) return nullptr;
    copy->setVisible(m_visible, kAllLayers, true);
    for (int32_t i = 0; i < m_numColours && i < copy->m_numColours; ++i)
        copy->setColour(m_colours[i], i);
    for (int32_t i = 0; i < m_numGraphics && i < copy->m_numGraphics; ++i)
        copy->setGraphic(m_graphics[i], i);

    // Without an explicit parent the copy joins the parent of the source. A source with no parent
    // either is added directly to the view manager.
    ZT_ViewControl* target = parent != nullptr ? parent : getParentControl();
    if (target != nullptr)
        target->addControl(copy, m_layerMask, true);
    else if (m_viewMan != nullptr)
        m_viewMan->addControl(copy, false);

    // The flags must be copied before kEditSelected is cleared on the source below. In this order
    // the selection mark passes from the source to the copy.
    copy->m_editFlags = m_editFlags;
    copy->m_prototype = this;
    // The second argument is the inverse of isPersistent, so a copy of a control left out of
    // scripts is left out as well.
    copy->setBuiltInFlags(isBuiltIn(), !isPersistent(), false);
    m_editFlags &= ~uint32_t{kEditSelected};

    // The descriptors hold pointers to the values of the control that listed them, so copying
    // through the two lists writes straight into the copy.
    ZT_PropertyDescriptor from[kMaxProperties], to[kMaxProperties];
    copyPropertyValues(from, getPropertyList(from), to, copy->getPropertyList(to));

    // Ports by the GUI editor's cloning mode.
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    // Cloning with command binds the copy to the same parameter and overrides the cloning mode.
    // Otherwise modes 1 to 16 add the mode to the ParamID (40 with mode 4 gives 44), and mode 17
    // takes the parameter of the same short name in the module with the next index. Any other mode
    // leaves the copy's ports unbound by this loop.
    const bool same = m_viewMan != nullptr && m_viewMan->isCloningWithCommand();
    const int32_t mode = m_viewMan != nullptr ? m_viewMan->getCloningMode() : 0;
    for (int32_t i = 0; i < m_numPorts && i < copy->m_numPorts && door != nullptr; ++i) {
        ZT_parameter* p = m_ports[i].parameter;
        if (p == nullptr) continue;
        ZT_parameter* target = nullptr;
        if (same) {
            target = p;
        } else if (mode >= 1 && mode <= 16) {
            target = door->getParamInfo(p->ParamID + mode, false);
        } else if (mode == 17) {
            const ZT_parameterModuleInfo* next = moduleWithIndex(door, p->moduleIndex + 1);
            if (next != nullptr) target = door->findParameter(next->shortName, p->shortName);
        }
        if (target == nullptr) continue;
        // The target found here is the copy's own base parameter. With offset 0, outputControl
        // looks up exactly that parameter instead of one shifted by the source's offset.
        copy->m_ports[i].parameterOffset = 0;
        copy->m_ports[i].valueToString = m_ports[i].valueToString;
        copy->connectParameterPort(i, target);
    }

    // Only the first child is called; withSiblings carries the cloning on to the rest. The offset
    // is zero because child bounds are relative, so dx and dy apply once, at the top.
    if (ZT_ViewControl* child = getFirstChildControl())
        if (child->clone(true, copy, 0.0f, 0.0f) == nullptr)
            ZT_STD::printv("ERROR: couldn't clone child of %s\n", m_name);
    // Runs after properties, ports and children are done, so an override can rely on them and has
    // the last word over the copied values.
    cloneSettingsTo(copy);
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl()) next->clone(true, parent, 0.0f, 0.0f);
    // Follows the chain of selected controls. Each is cloned under its own parent and moved by the
    // same dx and dy.
    if (m_nextSelected != nullptr) m_nextSelected->clone(false, nullptr, dx, dy);
    return copy;
}

// --- Preferences ---

bool ZT_ViewControl::preferenceGroup(const ZT_PreferenceDescriptor& d, char (&group)[32]) const {
    // The group decides who shares a stored value: all controls, those with the same type name, or
    // those with the same control name. False means the descriptor has no group for this control,
    // and forEachDeclaredPreference skips it.
    switch (d.kind) {
        case kPreferenceScopeAll:
            ZT_STD::copyName(group, "All");
            return true;
        case kPreferenceScopeType:
            if (getTypeName() == nullptr) return false;
            ZT_STD::copyName(group, getTypeName());
            return true;
        case kPreferenceScopeInstance:
            ZT_STD::copyName(group, m_name);
            return true;
        default:
            return false;
    }
}

template <typename F>
void ZT_ViewControl::forEachDeclaredPreference(bool withSiblings, F&& f) {
    forEachInTree(withSiblings, [&](ZT_ViewControl* c) {
        std::vector<ZT_PreferenceDescriptor*> descriptors;
        c->getPreferenceDescriptors(descriptors);
        for (ZT_PreferenceDescriptor* d : descriptors) {
            // The group text lives in this local buffer for one descriptor only, so f must not
            // keep the pointer after it returns.
            char group[32];
            if (d != nullptr && c->preferenceGroup(*d, group)) f(c, d, group);
        }
    });
}

void ZT_ViewControl::registerPreferences(bool withSiblings,
                                         std::vector<ZT_PreferenceDescriptor*>& registered) {
    if (m_viewMan == nullptr) return;
    forEachDeclaredPreference(
        withSiblings, [&](ZT_ViewControl* c, ZT_PreferenceDescriptor* d, const char* group) {
            // The default is stored only when no value exists yet, so a saved setting is kept.
            // When several controls share a group, the first one visited stores the default and
            // the others find it.
            if (m_viewMan->getPreference(group, d->name, d->key) == nullptr)
                m_viewMan->storePreference(group, d->name, d->defaultValue, d->key,
                                           kPreferenceKindView, 0);
            // Controls can hand out the same descriptor object, so it is listed once, compared by
            // address. The GUI info and listener calls below still run for each control and group.
            if (std::find(registered.begin(), registered.end(), d) == registered.end())
                registered.push_back(d);
            m_viewMan->setPreferenceGUIInfo(group, d->name, d->key, d);
            if (c->wantsPreference(d->name))
                m_viewMan->registerPreferenceListener(group, d->name, d->key, c);
        });
}

// Groups are worked out again here rather than remembered. A control's name, type name,
// descriptors and wantsPreference answers must be the same as at registration, or the call names a
// different entry and the listener registered earlier is not the one addressed.
void ZT_ViewControl::unregisterPreferences(bool withSiblings,
                                           std::vector<ZT_PreferenceDescriptor*>& registered) {
    if (m_viewMan == nullptr) return;
    forEachDeclaredPreference(
        withSiblings, [&](ZT_ViewControl* c, ZT_PreferenceDescriptor* d, const char* group) {
            if (!c->wantsPreference(d->name)) return;
            ZT_STD::printv("unregister %s from prefs", c->getName());
            m_viewMan->unregisterPreferenceListener(group, d->name, d->key, c);
        });
}

void ZT_ViewControl::reloadPreferences() {
    if (m_viewMan != nullptr)
        forEachDeclaredPreference(
            false, [&](ZT_ViewControl*, ZT_PreferenceDescriptor* d, const char* group) {
                // A preference with no stored value sends no notification; the default is not
                // substituted here.
                if (const char* value = m_viewMan->getPreference(group, d->name, d->key))
                    notifyPreferenceChanged(d->name, value);
            });
    // Called once after all the values have been delivered, and also when there is no view
    // manager, so work that depends on several preferences together can go there.
    preferencesReloaded();
}
