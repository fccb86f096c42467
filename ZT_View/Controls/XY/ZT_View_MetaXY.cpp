#include "ZT_View/Controls/XY/ZT_View_MetaXY.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kMetaXYTypes[] = {k_float, k_xyAxis};
const ZT_PortDescriptor kMetaXYPorts[] = {
    {0, "MetaX Value1", 2, kMetaXYTypes}, {1, "MetaX Value2", 2, kMetaXYTypes},
    {2, "MetaX Value3", 2, kMetaXYTypes}, {3, "MetaX Value4", 2, kMetaXYTypes},
    {4, "MetaY Value1", 2, kMetaXYTypes}, {5, "MetaY Value2", 2, kMetaXYTypes},
    {6, "MetaY Value3", 2, kMetaXYTypes}, {7, "MetaY Value4", 2, kMetaXYTypes}};
const char kMetaXYColours[][32] = {"DisplayInfoColour"};
const char kMetaXYGraphics[][32] = {"MetaXYBackground", "MetaXYActiveState", "MetaXYGrabFeedback",
                                    "MetaXYIndicator1", "MetaXYIndicator2",  "MetaXYIndicator3",
                                    "MetaXYIndicator4"};
enum MetaXYGraphic {
    kMetaXYBackground,
    kMetaXYActiveState,
    kMetaXYGrabFeedback,
    kMetaXYIndicator1
};
// The pairs in the order presses and double clicks visit them.
const int32_t kPairOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};

}  // namespace

int32_t& ZT_View_MetaXY::metaXYAssignMode() {
    ZT_AssertNotInRender();
    static int32_t mode = 0;
    return mode;
}

float ZT_View_MetaXY::stepForRange(float d, bool yAxis) {
    if (d > 10000.0f) return 200.0f;
    if (d > (yAxis ? 6400.0f : 5000.0f)) return 100.0f;
    if (d > (yAxis ? 1500.0f : 2500.0f)) return yAxis ? 20.0f : 50.0f;
    if (d > (yAxis ? 640.0f : 500.0f)) return 10.0f;
    if (d > 190.0f) return 4.0f;
    if (d > 130.0f) return 2.0f;
    if (d < 8.0f) return 0.04f;
    if (d < 16.0f) return 0.2f;
    if (d < 75.0f) return 0.4f;
    return 1.0f;
}

ZT_ViewControl* ZT_View_MetaXY::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pad = new ZT_View_MetaXY(viewMan, bounds);
    pad->setFactory(&ZT_View_MetaXY::create);
    return pad;
}

ZT_View_MetaXY::ZT_View_MetaXY(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 8, kMetaXYPorts, 0, nullptr, 1, kMetaXYColours, 7, kMetaXYGraphics, true);
}

int ZT_View_MetaXY::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    int n = 0;
    list[n++] = D::makeInteger("displayMode", &m_displayMode, 0, 3, 0, 1);
    list[n++] = D::makeFloat("displayLineWidth", &m_lineWidth, 0.1f, 5, 0.1f, 0.01f);
    list[n++] = D::makeFloat("displayPaddingSides", &m_paddingSides, 0, 50, 0, 0.1f);
    list[n++] = D::makeFloat("displayPaddingHigh", &m_paddingHigh, 0, 50, 0, 0.1f);
    list[n++] = D::makeFloat("sensitivityX", &m_sensitivityX, 0.1f, 10, 1, 0.1f);
    list[n++] = D::makeFloat("sensitivityY", &m_sensitivityY, 0.1f, 10, 1, 0.1f);
    return n;
}

void ZT_View_MetaXY::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && value != nullptr) {
        if (std::strcmp(name, "displayMode") == 0)
            SScanf(value, "%d", &m_displayMode);
        else if (std::strcmp(name, "displayLineWidth") == 0)
            SScanf(value, "%f", &m_lineWidth);
        else if (std::strcmp(name, "displayPaddingSides") == 0)
            SScanf(value, "%f", &m_paddingSides);
        else if (std::strcmp(name, "displayPaddingHigh") == 0)
            SScanf(value, "%f", &m_paddingHigh);
        else if (std::strcmp(name, "controlSensitivityX") == 0)
            SScanf(value, "%f", &m_sensitivityX);
        else if (std::strcmp(name, "controlSensitivityY") == 0)
            SScanf(value, "%f", &m_sensitivityY);
    }
    ZT_ViewControl::setProperty(name, index, value);
    redraw();
}

void ZT_View_MetaXY::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    if (file == nullptr || m_displayMode == 0) return;
    const char* name = getName();
    std::fprintf(file, "\nPROPERTY control='%s' name='displayMode' id='0' value='%d'", name,
                 m_displayMode);
    const std::pair<const char*, float> lines[] = {{"displayLineWidth", m_lineWidth},
                                                   {"displayPaddingHigh", m_paddingHigh},
                                                   {"displayPaddingSides", m_paddingSides},
                                                   {"controlSensitivityX", m_sensitivityX},
                                                   {"controlSensitivityY", m_sensitivityY}};
    for (const auto& [key, v] : lines)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", name, key,
                     static_cast<double>(v));
}

// --- Ports ---

void ZT_View_MetaXY::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (parameter != nullptr && n >= 0 && n < 8) {
        m_value[n] = 0.0f;
        m_minimum[n] = parameter->minValue;
        m_maximum[n] = parameter->maxValue;
        const float step = stepForRange(parameter->maxValue - parameter->minValue, n >= 4);
        (n < 4 ? m_stepX : m_stepY) = step;
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_MetaXY::setParameterValue(int32_t n, void* value) {
    if (m_displayMode == kPanWidth) redraw();
}

bool ZT_View_MetaXY::linearValue(int32_t port, float& v) {
    ZT_parameter* p = getParamInfo(port);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return false;
    const void* current = door->getParameterValue(p->ParamID);
    if (current == nullptr) return false;
    float raw = 0.0f;
    std::memcpy(&raw, current, sizeof raw);
    v = mapValueCurve(port, 1, raw);
    return true;
}

void ZT_View_MetaXY::sendLinear(int32_t port, float v) {
    changeParameterValue(port, &v);
}

// The axis's value-to-text object is the one of its first port, whichever
// port moved: the info line shows every parameter of the axis alike.
void ZT_View_MetaXY::announceValue(int32_t port, int32_t axisPort, float v) {
    ZT_ValueToStringObject* formatter = m_ports[axisPort].valueToString;
    ZT_parameter* p = getParamInfo(port);
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (formatter == nullptr || p == nullptr || info == nullptr) return;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    info->object = door != nullptr ? door->getModuleInfo(p->moduleIndex) : nullptr;
    std::snprintf(info->name, sizeof info->name, "%s", p->longName);
    formatter->toString(m_viewMan, p, &v, info->value, sizeof info->value);
    m_viewMan->displayInfoChanged(0, true);
}

void ZT_View_MetaXY::refreshValues() {
    for (int32_t p : kPairOrder) {
        float v = 0.0f;
        if (linearValue(p, v)) m_value[p] = v;
    }
}

// --- Mouse ---

bool ZT_View_MetaXY::mouseDown(const vec2& point, uint32_t modifiers) {
    if (m_displayMode == kMetaXYGrabFeedback) {
        ZT_Graphic* g = getGraphic(kMetaXYGrabFeedback);
        const float radius = g != nullptr ? g->getWidth() / 2.0f : 30.0f;
        const vec2 centre = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
        if (length(point - centre) > radius) return true;
    }
    m_grabbing = true;
    m_start = m_current = point;
    refreshValues();
    if (m_displayMode == kNoDisplay) m_inverted = (modifiers & ZT_Modifier::Command) != 0;
    m_fine = (modifiers & ZT_Modifier::Shift) != 0;
    redraw();
    return true;
}

void ZT_View_MetaXY::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_displayMode == kMetaXYGrabFeedback && !m_grabbing) return;
    m_current = point;
    const float dx = point.x - m_start.x, dy = m_start.y - point.y;
    const float kx = m_fine ? std::max(0.01f, 0.01f * m_stepX) : 0.5f * m_stepX;
    const float ky = m_fine ? std::max(0.01f, 0.01f * m_stepY) : 0.5f * m_stepY;
    const float ox = dx * kx * m_sensitivityX, oy = dy * ky * m_sensitivityY;
    for (int32_t i = 0; i < 4; ++i) {
        const float sign = m_inverted && (i % 2) == 1 ? -1.0f : 1.0f;
        if (getParamInfo(i) != nullptr) {
            const float v = std::clamp(m_value[i] + sign * ox, m_minimum[i], m_maximum[i]);
            sendLinear(i, v);
            announceValue(i, 0, v);
        }
        if (getParamInfo(i + 4) != nullptr) {
            const float v =
                std::clamp(m_value[i + 4] + sign * oy, m_minimum[i + 4], m_maximum[i + 4]);
            sendLinear(i + 4, v);
            announceValue(i + 4, 4, v);
        }
    }
    redraw();
}

void ZT_View_MetaXY::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
    m_grabbing = false;
    redraw();
}

void ZT_View_MetaXY::mouseWheel(float delta, uint32_t modifiers) {
    const float step =
        (modifiers & ZT_Modifier::Shift) != 0 ? std::max(0.01f, 0.01f * m_stepY) : m_stepY;
    const float o = delta * step;
    for (int32_t p = 4; p < 8; ++p) {
        if (!linearValue(p, m_value[p])) continue;
        const bool against = (modifiers & ZT_Modifier::Command) != 0 && (p == 5 || p == 7);
        sendLinear(
            p, std::clamp(against ? m_value[p] - o : m_value[p] + o, m_minimum[p], m_maximum[p]));
    }
    redraw();
}

void ZT_View_MetaXY::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_displayMode == kNoDisplay || m_displayMode == kMetaXYGrabFeedback) {
        for (int32_t p : kPairOrder)
            if (ZT_parameter* r = getParamInfo(p))
                sendLinear(p, mapValueCurve(p, 1, r->defaultValue));
    } else if (m_displayMode == kPanWidth) {
        bool anyAtMaximum = false;
        for (int32_t p = 4; p < 8; ++p) {
            float v = 0.0f;
            if (getParamInfo(p) != nullptr && linearValue(p, v) && v == m_maximum[p])
                anyAtMaximum = true;
        }
        for (int32_t p : kPairOrder) {
            ZT_parameter* r = getParamInfo(p);
            if (r == nullptr) continue;
            if (p < 4)
                sendLinear(p, mapValueCurve(p, 1, r->defaultValue));
            else
                sendLinear(p, anyAtMaximum ? m_minimum[p] : m_maximum[p]);
        }
    }
    redraw();
}

void ZT_View_MetaXY::timer() {
    if (m_displayMode != kMetaXYGrabFeedback || m_grabbing || m_fade >= 1.0f) return;
    m_fade = std::min(1.0f, std::max(m_fade, 0.5f) + 0.08f);
    redraw();
}

// --- Assignment and menus ---

void ZT_View_MetaXY::assignFromSelection(bool yAxis) {
    ZT_STD::printv(yAxis ? "assign Y from selection\n" : "assign X from selection\n");
    const int32_t first = yAxis ? 4 : 0;
    for (int32_t p = first; p < first + 4; ++p) connectParameterPort(p, nullptr);
    metaXYAssignMode() = yAxis ? 2 : 1;
    sendMessage(ZT_ViewMask_All, ZT_ViewMessage_CollectSelected, kMessageAssign, this);
    metaXYAssignMode() = 0;
}

void ZT_View_MetaXY::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == kMessageAssign && data == this && sender != this && metaXYAssignMode() != 0) {
        auto* control = dynamic_cast<ZT_ViewControl*>(sender);
        ZT_parameter* p =
            control != nullptr && control->getNumPorts() > 0 ? control->getParamInfo(0) : nullptr;
        if (p != nullptr) {
            const int32_t first = metaXYAssignMode() == 2 ? 4 : 0;
            for (int32_t port = first; port < first + 4; ++port) {
                if (getParamInfo(port) != nullptr) continue;
                connectParameterPort(port, p);
                break;
            }
        }
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

bool ZT_View_MetaXY::createMenu(const vec2& point, bool standalone) {
    using namespace ZT_ControlMenus;
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    ZT_ViewMan* vm = m_viewMan;
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t modes = vm->addSubMenu(0, "Display Mode", nullptr, false);
    const char* titles[3] = {"no display", "pan width", "grab feedback"};
    for (int32_t m = 0; m < 3; ++m)
        vm->addMenuItem(
            modes, itemId(ZT_MenuCommand::Object, m + 3), titles[m], nullptr,
            ZT_MenuItem::kCheckable | (m_displayMode == m ? uint32_t{ZT_MenuItem::kChecked} : 0u),
            nullptr);
    vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, 1), "Selection 2 X", nullptr, 0, nullptr);
    vm->addMenuItem(0, itemId(ZT_MenuCommand::Action, 2), "Selection 2 Y", nullptr, 0, nullptr);
    ZT_View_ControlsRegistrar* registrar = vm->getRegistrar();
    const std::pair<const char*, int32_t> lists[2] = {{"Value To String X", 7},
                                                      {"Value To String Y", 11}};
    for (int32_t axis = 0; axis < 2; ++axis) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        const int32_t sub = vm->addSubMenu(0, lists[axis].first, nullptr, false);
        const ZT_ValueToStringObject* current = m_ports[axis * 4].valueToString;
        for (ZT_Tree* f = registrar != nullptr ? registrar->getFirstValueToString() : nullptr;
             f != nullptr; f = f->getNextSibling()) {
            auto* formatter = static_cast<ZT_ValueToStringObject*>(f);
            const bool same =
                current != nullptr && std::strcmp(current->getName(), formatter->getName()) == 0;
            vm->addMenuItem(sub, itemId(ZT_MenuCommand::Object, lists[axis].second),
                            formatter->getName(), nullptr,
                            ZT_MenuItem::kCheckable | (same ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                            formatter);
        }
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_MetaXY::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    using namespace ZT_ControlMenus;
    if (index == 0 || item == nullptr) return true;
    const int32_t command = itemCommand(item), argument = itemArgument(item);
    if (value == ZT_MenuValue::GuiEdit) {
        if (command == ZT_MenuCommand::Object && argument >= 3 && argument <= 5) {
            m_displayMode = argument - 3;
            return ZT_ViewControl::menuCommand(point, value, index, item);
        }
        if (command == ZT_MenuCommand::Object && argument > 5 && item->data != nullptr) {
            m_ports[argument < 10 ? 0 : 4].valueToString =
                static_cast<ZT_ValueToStringObject*>(item->data);
            redraw();
            return true;
        }
        if (command == ZT_MenuCommand::Action && (argument == 1 || argument == 2)) {
            assignFromSelection(argument == 2);
            return true;
        }
        return ZT_ViewControl::menuCommand(point, value, index, item);
    }
    if (value == 0) {
        ZT_parameter* p = getParamInfo(0);
        if (command == ZT_MenuCommand::Action && p != nullptr && m_viewMan != nullptr) {
            if (argument == 200) m_viewMan->setMidiLearnTarget(p->ParamID);
            if (argument == 201) m_viewMan->unlearnMidiTarget(p->ParamID);
        }
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_MetaXY::draw(ZT_Context* context) {
    const ZT_Rect r = m_bounds;
    if (ZT_Graphic* g = getGraphic(kMetaXYBackground)) {
        ZT_Rect area = r;
        g->paintSimple(context, &area, 0.0f);
    }
    if (m_grabbing)
        if (ZT_Graphic* g = getGraphic(kMetaXYActiveState)) {
            ZT_Rect area = r;
            g->paintSimple(context, &area, 0.0f);
        }
    if (m_displayMode == kPanWidth) {
        float pan = 0.0f, width = 0.0f;
        for (int32_t i = 0; i < 4; ++i) {
            float v = 0.0f;
            if (getParamInfo(i) != nullptr && linearValue(i, v)) {
                const float range = m_maximum[i] - m_minimum[i];
                pan = m_minimum[i] < 0.0f ? v / (0.5f * range) : (v - m_minimum[i]) / range;
            }
            if (getParamInfo(i + 4) != nullptr && linearValue(i + 4, v)) {
                const float range = m_maximum[i + 4] - m_minimum[i + 4];
                width = m_minimum[i + 4] < 0.0f ? v / range * 0.5f : (v - m_minimum[i + 4]) / range;
            }
        }
        const float w2 = std::min(1.0f - std::fabs(pan), width);
        const float left = std::max(-1.0f, pan - w2), right = std::min(1.0f, pan + w2);
        const float l = 0.5f * left + 0.5f, rr = 0.5f * right + 0.5f;
        if (ZT_Colour* colour = getColour(0)) {
            const float sp = m_paddingSides, hp = m_paddingHigh, lw = m_lineWidth;
            const auto place = [&](float n) {
                return std::clamp(r.x + sp + (r.w - 2.0f * sp) * n, r.x + sp + lw / 2.0f,
                                  r.x + r.w - sp - lw / 2.0f);
            };
            const float xa = place(l), xb = place(rr);
            context->setColour(colour);
            vec2 a0 = {xa, r.y + hp}, a1 = {xa, r.y + r.h - hp};
            context->drawLine(&a0, &a1, lw);
            if (std::fabs(xb - xa) > lw) {
                vec2 b0 = {xb, r.y + hp}, b1 = {xb, r.y + r.h - hp};
                context->drawLine(&b0, &b1, lw);
                ZT_Colour band;
                if (colour->isGradient() && colour->getNumElements() >= 2) {
                    band.setFromGradient(colour, rr - l);
                } else {
                    float red = 0, green = 0, blue = 0, alpha = 0;
                    colour->getRGBA(red, green, blue, alpha);
                    band.setRGBA(red, green, blue, 0.4f);
                }
                ZT_Rect area = {std::min(xa, xb), r.y + hp, std::fabs(xb - xa), r.h - 2.0f * hp};
                context->setColour(&band);
                context->fillRect(&area);
            }
        }
    } else if (m_displayMode == kMetaXYGrabFeedback) {
        if (ZT_Graphic* g = getGraphic(kMetaXYGrabFeedback)) {
            const float s = g->getWidth();
            if (m_grabbing) {
                const float a = 1.0f - std::min(length(m_current - m_start), 50.0f) / 50.0f;
                if (a > 0.0f) {
                    ZT_Rect area = {m_current.x - s / 2.0f, m_current.y - s / 2.0f, s, s};
                    g->paint(context, &area, nullptr, nullptr, 0.0f, 0.0f, a);
                }
                m_fade = 0.0f;
            } else if (m_fade > 0.0f) {
                ZT_Rect area = {r.x + (r.w - s) / 2.0f, r.y + (r.h - s) / 2.0f, s, s};
                g->paint(context, &area, nullptr, nullptr, 0.0f, 0.0f, m_fade);
            }
        }
        // The strongest deflection of each axis, -1..1.
        const auto deflection = [&](int32_t first) {
            float best = 0.0f;
            for (int32_t p = first; p < first + 4; ++p) {
                float v = 0.0f;
                if (getParamInfo(p) == nullptr || !linearValue(p, v)) continue;
                const float range = m_maximum[p] - m_minimum[p];
                const float d = range != 0.0f ? 2.0f * ((v - m_minimum[p]) / range - 0.5f) : 0.0f;
                if (std::fabs(d) > std::fabs(best)) best = d;
            }
            return best;
        };
        const float X = deflection(0), Y = deflection(4);
        const float weights[4] = {std::min(1.0f, Y - X), std::min(1.0f, Y + X),
                                  std::min(1.0f, -Y - X), std::min(1.0f, X - Y)};
        for (int32_t q = 0; q < 4; ++q) {
            ZT_Graphic* g = getGraphic(kMetaXYIndicator1 + q);
            if (g == nullptr || weights[q] <= 0.0f) continue;
            ZT_Rect area = {r.x + (q % 2) * r.w / 2.0f, r.y + (q / 2) * r.h / 2.0f, r.w / 2.0f,
                            r.h / 2.0f};
            g->paint(context, &area, nullptr, nullptr, 0.0f, 0.0f, weights[q]);
        }
    }
}
