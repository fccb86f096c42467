// The data graph control: ports and properties, the process-wide graph
// mode with its menu and preference, the timer's update and standby
// logic, the wheel, and the scope source selection. Painting is in
// ZT_DataGraphPaint.cpp, the sources in ZT_DataGraphSources.cpp.
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"

#include "ZT_View/Controls/Graph/ZT_GraphSurfaces.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The process-wide graph state: one editor thread per process.
int32_t s_graphMode = ZT_View_DataGraph::kGlow;
int32_t s_liveGraphs = 0;
ZT_PreferenceDescriptor s_modeDescriptor;
bool s_modeDescriptorMade = false;

constexpr int32_t kModeArgumentBase = ZT_GraphSurfaces::kModeArgumentBase;

const ZT_PortDescriptor* dataGraphPorts() {
    static const int32_t kKeyBlock[] = {k_complexBinary};
    static const int32_t kMeterType[] = {k_meter};
    static const int32_t kBlock[] = {k_complex};
    static const int32_t kFloatType[] = {k_float};
    static const int32_t kPointBlock[] = {1796};
    static const int32_t kSelector[] = {k_integer};
    static const ZT_PortDescriptor ports[ZT_View_DataGraph::kPorts] = {
        {0, "DataGraph Value", 1, kKeyBlock}, {1, "Oscilloscope", 1, kKeyBlock},
        {2, "DoUpdate", 1, kMeterType},       {3, "Plain Spectrum", 1, kBlock},
        {4, "Blur", 1, kFloatType},           {5, "Meter Value (On)", 1, kMeterType},
        {6, "Points", 1, kPointBlock},        {7, "Meter Value (Off)", 1, kMeterType},
        {8, "ScopeSource1", 1, kSelector},    {9, "ScopeSource2", 1, kSelector},
        {10, "ScopeSource3", 1, kSelector},   {11, "ScopeSource4", 1, kSelector},
        {12, "Wheel", 1, kFloatType}};
    return ports;
}

const char kDataGraphColourNames[ZT_View_DataGraph::kColours][32] = {
    "Background", "Border", "Value", "Value2", "Marks", "Grid", "Value3", "Value4"};
const char kDataGraphGraphicNames[2][32] = {"DataGraphBackground", "DataGraphAlphaMask"};

}  // namespace

const char ZT_View_DataGraph::kModeNames[kModes + 1][32] = {"eco",  "fast", "glow",
                                                            "fire", "wind", ""};

int32_t ZT_View_DataGraph::graphMode() {
    return s_graphMode;
}
void ZT_View_DataGraph::setGraphMode(int32_t mode) {
    if (mode >= 0 && mode < kModes) s_graphMode = mode;
}

ZT_ViewControl* ZT_View_DataGraph::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_DataGraph(viewMan, bounds);
    view->setFactory(&ZT_View_DataGraph::create);
    return view;
}

ZT_View_DataGraph::ZT_View_DataGraph(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    ++s_liveGraphs;
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, dataGraphPorts(), 0, nullptr, kColours, kDataGraphColourNames, 2,
                 kDataGraphGraphicNames, true);
    m_columns.labelX[0] = ZT_SpectrumAxis::kLabelEnd;
    boundsChanged();
}

ZT_View_DataGraph::~ZT_View_DataGraph() {
    delete m_surface;
    delete m_mask;
    // The shared descriptor goes with the last graph; a later request
    // makes it again.
    if (--s_liveGraphs == 0) s_modeDescriptorMade = false;
}

int ZT_View_DataGraph::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    using D = ZT_PropertyDescriptor;
    list[n++] = D::makeFloat("min dB", &m_minDb, -100, 10, -24, 1);
    list[n++] = D::makeFloat("range dB", &m_rangeDb, 6, 120, 48, 1);
    list[n++] = D::makeFloat("Line Width Graph", &m_lineGraph, 0.5f, 5, 1, 0.1f);
    list[n++] = D::makeFloat("Line Width Normal", &m_lineNormal, 0.5f, 5, 1, 0.1f);
    list[n++] = D::makeFloat("Line Width Thick", &m_lineThick, 0.5f, 5, 1, 0.1f);
    list[n++] = D::makeInteger("Redraws before Standby", &m_redrawsBeforeStandby, 1, 100, 5, 0.1f);
    list[n++] = D::makeInteger("PolygonLine", &m_polygonLine, 0, 3, 0, 1);
    list[n++] = D::makeFloat("Poly Xoff", &m_polyXoff, -10, 10, 0, 0.05f);
    list[n++] = D::makeFloat("Poly Yoff", &m_polyYoff, 0.5f, 10, 1, 0.05f);
    list[n++] = D::makeFloat("AverageFactor", &m_averageFactor, 1, 20, 7, 0.1f);
    list[n++] = D::makeFloat("xResolution", &m_xResolution, 0.1f, 1, 0.1f, 0.1f);
    list[n++] = D::makeInteger("Label Position", &m_labelPosition, 0, 2, 0, 1);
    list[n++] = D::makeFloat("hexagonClip", &m_hexagonClip, 0, 50, 0, 0.1f);
    return n;
}

// --- Ports ---

void ZT_View_DataGraph::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == kSpectrumPort && parameter != nullptr &&
        parameter->maxValue != float(kSpectrumBytes)) {
        ZT_STD::printv("ZT_View_DataGraph::connectParameterPort %s Param 3 / %s is wrong type",
                       m_name, parameter->longName);
        m_curves[0].count = 0;
        return;
    }
    if (n >= kScopeSource1 && n < kScopeSource1 + 4 && parameter != nullptr &&
        !m_haveScopeEntries) {
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        if (door != nullptr) {
            m_scopeEntries.clear();
            if (std::unique_ptr<char[]> list = door->createValueStringList(parameter))
                for (const char* entry = list.get(); *entry != '\0'; entry += 32)
                    m_scopeEntries.emplace_back(entry, strnlen(entry, 32));
            m_haveScopeEntries = true;
        }
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

const void* ZT_View_DataGraph::blockOf(int32_t port) {
    const ZT_parameter* p = getParamInfo(port);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    return p != nullptr && door != nullptr ? door->getParameterValue(p->ParamID) : nullptr;
}

float ZT_View_DataGraph::normalisedMeter(int32_t port, bool& valid) {
    valid = false;
    const ZT_parameter* p = getParamInfo(port);
    const void* value = blockOf(port);
    if (p == nullptr || value == nullptr) return 0.0f;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    valid = true;
    if (p->maxValue == p->minValue || !std::isfinite(v)) return 0.0f;
    return std::clamp((v - p->minValue) / (p->maxValue - p->minValue), 0.0f, 1.0f);
}

bool ZT_View_DataGraph::drawsDirectly() const {
    return (s_graphMode == kEco || s_graphMode == kFast) &&
           const_cast<ZT_View_DataGraph*>(this)->getParamInfo(kValuePort) != nullptr;
}

// --- Mouse ---

bool ZT_View_DataGraph::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & 2u) != 0) {
        showModeMenu(point);
        return false;
    }
    redraw();
    return false;
}

void ZT_View_DataGraph::mouseWheel(float delta, uint32_t modifiers) {
    const ZT_parameter* p = getParamInfo(kWheelPort);
    const void* current = blockOf(kWheelPort);
    if (p == nullptr || current == nullptr) return;
    float v = 0.0f;
    std::memcpy(&v, current, sizeof v);
    v = std::clamp(v + (delta > 0.0f ? 1.0f : -1.0f), p->minValue, p->maxValue);
    changeParameterValue(kWheelPort, &v);
}

// --- Graph mode menu and preference ---

void ZT_View_DataGraph::showModeMenu(const vec2& point) {
    ZT_GraphSurfaces::showModeMenu(this, m_viewMan, point, kModeNames, isBound(kScopePort) ? 5 : 3,
                                   s_graphMode);
}

bool ZT_View_DataGraph::menuCommand(const vec2& point, int32_t value, int32_t index,
                                    ZT_MenuItem* item) {
    if (index == 0) return true;
    if (value == 0 && item != nullptr &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        const int32_t mode = ZT_ControlMenus::itemArgument(item) - kModeArgumentBase;
        if (mode >= 0 && mode < kModes) {
            s_graphMode = mode;
            if (m_viewMan != nullptr)
                m_viewMan->setPreference("DataGraph", "Graph Mode", kModeNames[mode], 0, 1, 1);
        }
        return true;
    }
    return ZT_FontControl::menuCommand(point, value, index, item);
}

bool ZT_View_DataGraph::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_DataGraph::readGraphModePreference() {
    s_graphMode =
        ZT_GraphSurfaces::modeFromPreference(m_viewMan, "DataGraph", 0, kModeNames, s_graphMode);
}

void ZT_View_DataGraph::getPreferenceDescriptors(
    std::vector<ZT_PreferenceDescriptor*>& descriptors) {
    if (!s_modeDescriptorMade) {
        s_modeDescriptor = {};
        std::snprintf(s_modeDescriptor.group, sizeof s_modeDescriptor.group, "DataGraph");
        std::snprintf(s_modeDescriptor.name, sizeof s_modeDescriptor.name, "Graph Mode");
        std::snprintf(s_modeDescriptor.defaultValue, sizeof s_modeDescriptor.defaultValue, "glow");
        s_modeDescriptor.key = 0;
        s_modeDescriptor.kind = kPreferenceScopeType;
        s_modeDescriptor.flag = 1;
        s_modeDescriptor.options = kModeNames;
        s_modeDescriptor.optionCount = isBound(kScopePort) ? 5 : 3;
        s_modeDescriptorMade = true;
    }
    descriptors.push_back(&s_modeDescriptor);
}

void ZT_View_DataGraph::notifyPreferenceChanged(const char* name, const char* value) {
    ZT_STD::printv("notifyPreferenceChanged %s %s, %s", m_name, name != nullptr ? name : "",
                   value != nullptr ? value : "");
    readGraphModePreference();
}

// --- Timer: update and standby ---

void ZT_View_DataGraph::resetDivider() {
    m_divider = s_graphMode == kEco ? 2 : 1;
}

void ZT_View_DataGraph::renderIfOffscreen() {
    if (!drawsDirectly()) renderOffscreen(true);
}

void ZT_View_DataGraph::timer() {
    if (!isVisible(false)) return;
    bool changed = false;
    for (auto [port, field] : {std::pair{kMeterOn, &m_on}, std::pair{kMeterOff, &m_off}}) {
        bool valid = false;
        const float v = normalisedMeter(port, valid);
        if (valid && std::fabs(v - *field) > 0.00001f) {
            *field = v;
            changed = true;
        }
    }
    const auto dividerExpired = [this] { return m_divider-- < 2; };
    if (!isBound(kDoUpdate)) {
        if (dividerExpired() || m_refresh) {
            resetDivider();
            renderIfOffscreen();
            redraw();
        } else if (changed) {
            redraw();
        }
        return;
    }
    float update = 0.0f;
    if (const void* value = blockOf(kDoUpdate)) std::memcpy(&update, value, sizeof update);
    if (update != m_lastDoUpdate || m_refresh)
        m_countdown = s_graphMode == kEco ? 1 : m_redrawsBeforeStandby;
    m_lastDoUpdate = update;
    if (m_countdown != 0) {
        renderIfOffscreen();
        m_active = true;
        --m_countdown;
    } else if (!m_active) {
        if (changed) redraw();
        return;
    }
    if (dividerExpired()) {
        resetDivider();
        renderIfOffscreen();
        m_active = false;
        redraw();
    } else if (changed) {
        redraw();
    }
}

// --- Scope sources ---

bool ZT_View_DataGraph::acceptsModulationSource(int32_t kind, const char* sourceName,
                                                const int32_t* sourceIndex) {
    if (kind != 0) return false;
    for (int32_t k = 0; k < 4; ++k)
        if (isBound(kScopeSource1 + k)) return true;
    return false;
}

void ZT_View_DataGraph::applyModulationSource(int32_t kind, const char* sourceName,
                                              const int32_t* sourceIndex) {
    if (kind != 0) return;
    ZT_STD::printv("ZT_View_DataGraph figure out assigning %s",
                   sourceName != nullptr ? sourceName : "");
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    int32_t count = 0;
    const char* list = door != nullptr ? door->getModulatorList(&count) : nullptr;
    int32_t entry =
        sourceIndex != nullptr && *sourceIndex >= 0 && *sourceIndex < count ? *sourceIndex : -1;
    if (entry < 0 && sourceName != nullptr && list != nullptr)
        for (int32_t k = 0; k < count; ++k)
            if (std::strncmp(list + 32 * k, sourceName, 32) == 0) {
                entry = k;
                break;
            }
    assignScopeSource(entry);
}

void ZT_View_DataGraph::assignScopeSource(int32_t entry) {
    if (entry < 0) return;
    float v = static_cast<float>(entry);
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t port = kScopeSource1 + k;
        const void* current = isBound(port) ? blockOf(port) : nullptr;
        float held = 1.0f;
        if (current != nullptr) std::memcpy(&held, current, sizeof held);
        if (current != nullptr && held == 0.0f) {
            ZT_STD::printv("v %f", static_cast<double>(held));
            changeParameterValue(port, &v);
            m_rotation = 0;
            return;
        }
    }
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        const int32_t r = m_rotation;
        m_rotation = (m_rotation + 1) % 4;
        if (isBound(kScopeSource1 + r)) {
            changeParameterValue(kScopeSource1 + r, &v);
            return;
        }
    }
}

// --- Size ---

void ZT_View_DataGraph::boundsChanged() {
    m_refresh = true;
    const float h = m_bounds.h;
    float running = h;
    for (float& y : m_byteToY) {
        y = running;
        running -= h / 255.0f;
    }
    if (m_surface != nullptr && m_viewMan != nullptr) {
        const float scale = m_viewMan->getGuiScale();
        m_surface->setScaleFactor(scale, static_cast<int>(scale * m_bounds.w),
                                  static_cast<int>(scale * m_bounds.h));
    }
    redraw();
}
