// ZT_ViewMan: the GUI-script parser. The tokenizer and the attribute table
// are the framework's (ZentrixFrame/ZT_GuiScriptTokenizer.h); this file
// turns tokenized lines into objects of one view manager, in line order.
//
// Keywords: CONTROL, PROPERTY, PARAMETER, LISTENER, V_PROPERTY, DEFAULT,
// COLOUR, COL_ELEMENT, GRAPHIC, GR_PROPERTY, INCLUDE, ALTERNATIVE, THEME.
// A line that begins with "." reaches every object of the host as message
// 189; a line whose first byte is below 'A' (taken as a signed byte, so
// also every byte from 0x80 up) is ignored, and so is a line with no
// keyword of the list.
//
// Design rules: one pass, no allocation per line (one line record for the
// whole parse, tokens point into it), and two lookup hints (the control
// made or addressed last, and the container it went into) that make the
// usual order of a script, children after their parent and a control's
// property lines together, cost one name comparison instead of a tree
// search. The hints are process-wide: every parse runs on the main thread
// and a nested load (INCLUDE, THEME) leaves them as its own lines left
// them. A line the parser cannot use is skipped, never the rest.
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Shapes/ZT_CaptionRect.h"
#include "ZT_View/Shapes/ZT_LolliRect.h"
#include "ZT_View/Shapes/ZT_RoundRect.h"
#include "ZT_View/Shapes/ZT_ShapeCirc.h"
#include "ZT_View/Shapes/ZT_ShapeHexaRect.h"
#include "ZT_View/Shapes/ZT_ShapeRotateTri.h"
#include "ZT_View/Shapes/ZT_ShapeStar.h"
#include "ZT_View/Shapes/ZT_ShapeTickRing.h"
#include "ZT_View/Stack/ZT_View_StackBlur.h"
#include "ZT_View/Stack/ZT_View_StackGraphic.h"
#include "ZT_View/Stack/ZT_View_StackHSV.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

ZT_ViewControl* s_currentScriptControl = nullptr;
ZT_ViewControl* s_currentScriptContainer = nullptr;

const char* orNull(const char* text) {
    return text != nullptr ? text : "(null)";
}

bool isWhole(float v) {
    return std::floor(v) == v;
}

ZT_ViewControl* containerAtOrAbove(ZT_ViewControl* c) {
    while (c != nullptr && !c->isContainer()) c = c->getParentControl();
    return c;
}

}  // namespace

void ZT_ViewMan::forgetScriptHints(const ZT_ViewControl* control) {
    if (s_currentScriptControl == control) s_currentScriptControl = nullptr;
    if (s_currentScriptContainer == control) s_currentScriptContainer = nullptr;
}

// The hints are reset by every parse and every file load.
void ZT_ViewMan::resetScriptHints() {
    s_currentScriptControl = m_rootControl;
    s_currentScriptContainer = m_rootControl;
}

void ZT_ViewMan::broadcastScriptCommand(ZT_ScriptLine* line, int32_t tokenCount) {
    sendMessage(ZT_ViewMask_All, ZT_ViewMessage_ScriptCommand, tokenCount, line);
}

void ZT_ViewMan::parseScript(const char* text, int32_t length, bool editable) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (text == nullptr || length <= 0) return;
    resetScriptHints();
    auto line = std::make_unique<ZT_ScriptLine>();
    int32_t position = 0;
    while (position < length) {
        tokenizeScript(position, text, length, *line);
        const char* keyword = line->tokens[0];
        if (keyword[0] == '.') {
            broadcastScriptCommand(line.get(), line->separatorCount + 1);
            continue;
        }
        if (static_cast<signed char>(keyword[0]) < 'A') continue;
        parseScriptLine(*line, editable);
    }
}

void ZT_ViewMan::parseScriptLine(ZT_ScriptLine& line, bool editable) {
    const char* keyword = line.tokens[0];
    if (std::strcmp(keyword, "CONTROL") == 0) {
        parseControlLine(line, editable);
    } else if (std::strcmp(keyword, "PROPERTY") == 0) {
        const char* controlName = getScriptAttribute(line, kScriptRow_PROPERTY_control);
        if (controlName == nullptr) return;
        ZT_ViewControl* target = nullptr;
        if (s_currentScriptControl != nullptr &&
            std::strcmp(s_currentScriptControl->getName(), controlName) == 0)
            target = s_currentScriptControl;
        if (target == nullptr)
            target =
                dynamic_cast<ZT_ViewControl*>(findViewNode(s_currentScriptContainer, controlName));
        if (target == nullptr)
            target = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, controlName));
        if (target == nullptr) return;
        s_currentScriptControl = target;
        s_currentScriptContainer = containerAtOrAbove(target);
        const char* name = getScriptAttribute(line, kScriptRow_PROPERTY_name);
        int32_t idCount = 0;
        getScriptAttribute(line, kScriptRow_PROPERTY_id, &idCount);
        const int32_t id = idCount > 0 ? line.intValues[0] : 0;
        const char* value = getScriptAttribute(line, kScriptRow_PROPERTY_value);
        if (name != nullptr && value != nullptr) target->setProperty(name, id, value);
    } else if (std::strcmp(keyword, "PARAMETER") == 0) {
        const char* controlName = getScriptAttribute(line, kScriptRow_PARAMETER_control);
        const char* port = getScriptAttribute(line, kScriptRow_PARAMETER_port);
        const char* module = getScriptAttribute(line, kScriptRow_PARAMETER_module);
        const char* parameter = getScriptAttribute(line, kScriptRow_PARAMETER_parameter);
        if (!controlName || !port || !module || !parameter) return;
        ZT_ViewControl* target = nullptr;
        if (s_currentScriptControl != nullptr &&
            std::strcmp(s_currentScriptControl->getName(), controlName) == 0)
            target = s_currentScriptControl;
        if (target == nullptr)
            target = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, controlName));
        if (target == nullptr) return;
        target->connectParameter(port, module, parameter,
                                 getScriptAttribute(line, kScriptRow_PARAMETER_valuestring));
    } else if (std::strcmp(keyword, "LISTENER") == 0) {
        const char* controlName = getScriptAttribute(line, kScriptRow_LISTENER_control);
        const char* port = getScriptAttribute(line, kScriptRow_LISTENER_port);
        const char* source = getScriptAttribute(line, kScriptRow_LISTENER_listento);
        const char* sourcePort = getScriptAttribute(line, kScriptRow_LISTENER_extport);
        if (!controlName || !port || !source || !sourcePort) return;
        auto* control = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, controlName));
        auto* from = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, source));
        if (control == nullptr || from == nullptr) return;
        const int32_t k = control->findListenerIndex(port);
        ZT_ViewControl_PortInstance* p = from->findPort(sourcePort);
        if (k >= 0 && p != nullptr) control->setListener(k, p);
    } else if (std::strcmp(keyword, "V_PROPERTY") == 0) {
        const char* name = getScriptAttribute(line, kScriptRow_V_PROPERTY_name);
        int32_t idCount = 0;
        getScriptAttribute(line, kScriptRow_V_PROPERTY_id, &idCount);
        const int32_t id = idCount > 0 ? line.intValues[0] : 0;
        const char* value = getScriptAttribute(line, kScriptRow_V_PROPERTY_value);
        if (name != nullptr && value != nullptr) setViewProperty(name, id, value);
    } else if (std::strcmp(keyword, "DEFAULT") == 0) {
        const char* type = getScriptAttribute(line, kScriptRow_DEFAULT_type);
        const char* property = getScriptAttribute(line, kScriptRow_DEFAULT_property);
        int32_t idCount = 0;
        getScriptAttribute(line, kScriptRow_DEFAULT_id, &idCount);
        const int32_t id = idCount > 0 ? line.intValues[0] : 0;
        const char* value = getScriptAttribute(line, kScriptRow_DEFAULT_value);
        if (type == nullptr) {
            ZT_STD::printv("type NULL");
        } else if (property == nullptr) {
            ZT_STD::printv("property NULL");
        } else if (value == nullptr) {
            ZT_STD::printv("value NULL");
        } else {
            setPreference(type, property, value, id, 2, 0);
        }
    } else if (std::strcmp(keyword, "COLOUR") == 0 || std::strcmp(keyword, "COL_ELEMENT") == 0) {
        parseColourLine(line, editable, keyword[3] == '_');
    } else if (std::strcmp(keyword, "GRAPHIC") == 0) {
        parseGraphicLine(line, editable);
    } else if (std::strcmp(keyword, "GR_PROPERTY") == 0) {
        const char* graphicName = getScriptAttribute(line, kScriptRow_GR_PROPERTY_graphic);
        ZT_Graphic* graphic = graphicName != nullptr ? getGraphic(graphicName) : nullptr;
        const char* name = getScriptAttribute(line, kScriptRow_V_PROPERTY_name);
        const char* value = getScriptAttribute(line, kScriptRow_V_PROPERTY_value);
        int32_t idCount = 0;
        getScriptAttribute(line, kScriptRow_V_PROPERTY_id, &idCount);
        const int32_t id = idCount > 0 ? line.intValues[0] : 0;
        if (graphic != nullptr && name != nullptr && value != nullptr)
            graphic->setPropertyWithId(name, id, value);
    } else if (std::strcmp(keyword, "INCLUDE") == 0) {
        if (const char* file = getScriptAttribute(line, kScriptRow_INCLUDE_filename))
            loadSetupByName(file);
    } else if (std::strcmp(keyword, "ALTERNATIVE") == 0) {
        const char* file = getScriptAttribute(line, kScriptRow_ALTERNATIVE_filename);
        const char* name = getScriptAttribute(line, kScriptRow_ALTERNATIVE_name);
        if (file != nullptr && name != nullptr) addAlternativeScript(file, name, 0, false);
    } else if (std::strcmp(keyword, "THEME") == 0) {
        const char* name = getScriptAttribute(line, kScriptRow_THEME_name);
        if (name == nullptr) return;
        AlternativeScript* entry = findAlternativeScript(name);
        if (entry == nullptr) {
            ZT_STD::printv("Script doesn't exist, can't load Theme");
            return;
        }
        m_currentGraphicPath = entry->themeNumber;
        // Copies: the nested load may add entries and move the list.
        const std::string path = entry->path;
        if (entry->themeNumber != 0)
            loadSetup(path, 0, nullptr);
        else
            loadSetupByName(path.c_str());
    }
}

void ZT_ViewMan::parseControlLine(ZT_ScriptLine& line, bool editable) {
    const char* type = getScriptAttribute(line, kScriptRow_CONTROL_type);
    if (type == nullptr) return;
    const char* name = getScriptAttribute(line, kScriptRow_CONTROL_name);
    int32_t boundsCount = 0;
    getScriptAttribute(line, kScriptRow_CONTROL_bounds, &boundsCount);
    ZT_Rect bounds = {line.floatValues[0], line.floatValues[1], line.floatValues[2],
                      line.floatValues[3]};
    if (boundsCount > 0 && (!isWhole(bounds.x + bounds.w) || !isWhole(bounds.y + bounds.h))) {
        ZT_STD::printv("Crazy Bounds - %s", orNull(name));
        ZT_STD::printv("%s: %f %f %f %f", "Bounds", static_cast<double>(bounds.x),
                       static_cast<double>(bounds.y), static_cast<double>(bounds.w),
                       static_cast<double>(bounds.h));
    }
    ZT_ViewControl* control = createControl(type, boundsCount > 0 ? &bounds : nullptr);
    if (control == nullptr) return;
    if (editable) {
        control->setEditFlags(control->getEditFlags() | ZT_ViewControl::kEditMode);
    } else {
        control->setBuiltInFlags(false, true, false);
        control->setEditFlags(control->getEditFlags() & ~uint32_t{ZT_ViewControl::kEditMode});
    }
    if (name != nullptr) control->setName(name);
    int32_t maskCount = 0;
    getScriptAttribute(line, kScriptRow_CONTROL_layerMask, &maskCount);
    const uint32_t layerMask = maskCount > 0 ? line.hexValues[0] : ZT_ViewControl::kAllLayers;

    const char* parentName = getScriptAttribute(line, kScriptRow_CONTROL_parent);
    ZT_ViewControl* parent = nullptr;
    if (parentName != nullptr) {
        for (ZT_ViewControl* c = s_currentScriptControl; c != nullptr && parent == nullptr;
             c = c->getParentControl())
            if (std::strcmp(c->getName(), parentName) == 0) parent = c;
        if (parent == nullptr)
            parent = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, parentName));
    }
    if (parent == nullptr) {
        ZT_STD::printv("CONSISTENCY ERROR: Control %s wants parent %s, but couldn't find it",
                       control->getName(), orNull(parentName));
        parent = m_rootControl;
    }
    if (parent == nullptr) {  // no root yet: the control starts the root chain
        addControl(control, false);
        s_currentScriptControl = control;
        return;
    }
    if (parent->getViewMan() != this)
        ZT_STD::printv("NOT SAME VIEWMAN - newParent->getViewMan() != this");
    parent->addControl(control, layerMask, true);
    s_currentScriptControl = control;
    if (parent->isContainer()) s_currentScriptContainer = parent;
}

void ZT_ViewMan::parseColourLine(ZT_ScriptLine& line, bool editable, bool element) {
    const int32_t nameRow = element ? kScriptRow_COL_ELEMENT_name : kScriptRow_COLOUR_name;
    const int32_t rgbaRow = element ? kScriptRow_COL_ELEMENT_rgba : kScriptRow_COLOUR_rgba;
    const int32_t locationRow =
        element ? kScriptRow_COL_ELEMENT_location : kScriptRow_COLOUR_location;
    ZT_Colour* parent = nullptr;
    if (element) {
        const char* parentName = getScriptAttribute(line, kScriptRow_COL_ELEMENT_parent);
        parent = parentName != nullptr ? getColour(parentName) : nullptr;
        if (parent == nullptr) return;
    }
    const char* name = getScriptAttribute(line, nameRow);
    int32_t rgbaCount = 0;
    getScriptAttribute(line, rgbaRow, &rgbaCount);
    const uint32_t rgba = rgbaCount > 0 ? line.hexValues[0] : 0;
    // A fully transparent black cannot be declared: rgba 0 means absent.
    if (name == nullptr || rgba == 0) return;
    ZT_Colour* colour = getColour(name);
    if (colour != nullptr) {
        colour->setRGBA32(rgba);
    } else {
        colour = new ZT_Colour(this, name, rgba);
        if (element)
            parent->add(colour);
        else
            addColour(colour);
        if (!editable) colour->setBuiltInFlags(true, true, false);
    }
    if (element) colour->setElement(true);
    int32_t locationCount = 0;
    getScriptAttribute(line, locationRow, &locationCount);
    if (locationCount > 0) colour->setLocation(line.floatValues[0]);
}

void ZT_ViewMan::parseGraphicLine(ZT_ScriptLine& line, bool editable) {
    const char* type = getScriptAttribute(line, kScriptRow_GRAPHIC_type);
    const char* name = getScriptAttribute(line, kScriptRow_GRAPHIC_name);
    if (type == nullptr || name == nullptr) return;
    ZT_Graphic* graphic = getGraphic(name);
    if (graphic == nullptr) {
        // Image graphics come from the image folders; the vector shapes and
        // layer stacks are made by the graphic factories of their layer.
        int32_t pathCount = 0;
        getScriptAttribute(line, kScriptRow_GRAPHIC_path, &pathCount);
        const int32_t pathId = pathCount > 0 ? line.intValues[0] : 0;
        graphic = createScriptGraphic(type, name, pathId);
        if (graphic == nullptr) return;
    }
    if (editable)
        graphic->setBuiltInFlags(true, false, false);
    else
        graphic->setBuiltInFlags(false, true, false);
}

ZT_Graphic* ZT_ViewMan::createScriptGraphic(const char* type, const char* name, int32_t pathId) {
    ZT_ScriptGraphicFactory factory = findScriptGraphicFactory(type);
    if (factory == nullptr) return nullptr;
    ZT_Graphic* graphic = factory(this, m_currentGraphicPath);
    if (graphic == nullptr) return nullptr;
    graphic->setName(name);
    addGraphic(graphic);
    graphic->setPathId(pathId);
    return graphic;
}

// --- The graphic types a GRAPHIC line makes ---

namespace {

struct ScriptGraphicType {
    const char* name;
    ZT_ScriptGraphicFactory factory;
};

template <class Kind>
ZT_Graphic* makeScriptGraphic(ZT_ViewMan* viewMan, int32_t path) {
    return new Kind(viewMan, path);
}

// Every graphic kind the writer writes, so that none vanishes on reload
// (the filters too: image layers of stacks name them). "png" makes nothing
// (images come from folders).
ScriptGraphicType s_scriptGraphicTypes[] = {
    {"circ", &makeScriptGraphic<ZT_ShapeCirc>},
    {"rotate tri", &makeScriptGraphic<ZT_ShapeRotateTri>},
    {"rounded rect", &makeScriptGraphic<ZT_RoundRect>},
    {"lolli rect", &makeScriptGraphic<ZT_LolliRect>},
    {"captioned rect", &makeScriptGraphic<ZT_CaptionRect>},
    {"star shape", &makeScriptGraphic<ZT_ShapeStar>},
    {"tick ring", &makeScriptGraphic<ZT_ShapeTickRing>},
    {"hexarect", &makeScriptGraphic<ZT_ShapeHexaRect>},
    {"stack", &makeScriptGraphic<ZT_View_StackGraphic>},
    {"blur", &makeScriptGraphic<ZT_View_StackBlur>},
    {"hsv", &makeScriptGraphic<ZT_View_StackHSV>},
};

}  // namespace

bool ZT_ViewMan::provideScriptGraphicFactory(const char* type, ZT_ScriptGraphicFactory factory) {
    if (type == nullptr) return false;
    for (ScriptGraphicType& t : s_scriptGraphicTypes)
        if (std::strcmp(t.name, type) == 0) {
            t.factory = factory;
            return true;
        }
    return false;
}

ZT_ScriptGraphicFactory ZT_ViewMan::findScriptGraphicFactory(const char* type) {
    if (type == nullptr) return nullptr;
    for (const ScriptGraphicType& t : s_scriptGraphicTypes)
        if (std::strcmp(t.name, type) == 0) return t.factory;
    return nullptr;
}
