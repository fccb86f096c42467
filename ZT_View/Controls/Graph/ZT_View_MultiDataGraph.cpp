// The multi data graph: its ports and properties, the checked reading of
// the render block, the timer's render schedule, the graph mode with its
// menu and preference, the offscreen render with its trails and mask, the
// curves by style, and the background.
#include "ZT_View/Controls/Graph/ZT_View_MultiDataGraph.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Graph/ZT_GraphSurfaces.h"
#include "ZT_View/Controls/Graph/ZT_GraphTrails.h"
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The process-wide state of this control type: one editor thread per process.
int32_t s_multiGraphMode = ZT_View_MultiDataGraph::kFast;
int32_t s_liveMultiGraphs = 0;
ZT_PreferenceDescriptor s_multiModeDescriptor;
bool s_multiModeDescriptorMade = false;
constexpr const char* kMultiGraphGroup = "MultiDataGraph";
constexpr int32_t kMultiGraphPreferenceKey = 1;

const ZT_PortDescriptor* multiDataGraphPorts() {
    static const int32_t kBlock[] = {k_complex};
    static const int32_t kMeterType[] = {k_meter};
    static const int32_t kFloatType[] = {k_float};
    static const ZT_PortDescriptor ports[ZT_View_MultiDataGraph::kPorts] = {
        {0, "RenderData", 1, kBlock},
        {1, "RenderConfig", 1, kBlock},
        {2, "DoUpdate", 1, kMeterType},
        {3, "Blur", 1, kFloatType}};
    return ports;
}

const char kMultiGraphColourNames[ZT_View_MultiDataGraph::kColours][32] = {
    "Graph Colour 0", "Graph Colour 1", "Graph Colour 2", "Graph Colour 3", "Graph Colour 4",
    "Graph Colour 5", "Graph Colour 6", "Graph Colour 7", "Graph Colour 8", "Graph Colour 9",
    "Background",     "Border",         "Marks",          "Grid",           "Blur"};
const char kMultiGraphGraphicNames[2][32] = {"DataGraphBackground", "DataGraphAlphaMask"};

template <typename T>
T readAt(const uint8_t* block, size_t offset) {
    T v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

// True when [offset, offset + bytes) lies inside a block of `size` bytes.
bool insideBlock(int64_t offset, uint64_t bytes, size_t size) {
    return offset >= 0 && static_cast<uint64_t>(offset) <= size &&
           bytes <= size - static_cast<uint64_t>(offset);
}

}  // namespace

int32_t ZT_View_MultiDataGraph::graphMode() {
    return s_multiGraphMode;
}
void ZT_View_MultiDataGraph::setGraphMode(int32_t mode) {
    if (mode >= 0 && mode < kModes) s_multiGraphMode = mode;
}

ZT_ViewControl* ZT_View_MultiDataGraph::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_MultiDataGraph(viewMan, bounds);
    view->setFactory(&ZT_View_MultiDataGraph::create);
    return view;
}

ZT_View_MultiDataGraph::ZT_View_MultiDataGraph(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    ++s_liveMultiGraphs;
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, multiDataGraphPorts(), 0, nullptr, kColours, kMultiGraphColourNames, 2,
                 kMultiGraphGraphicNames, true);
    boundsChanged();
}

ZT_View_MultiDataGraph::~ZT_View_MultiDataGraph() {
    delete m_surface;
    delete m_background;
    delete m_backgroundGraphic;
    delete m_mask;
    if (--s_liveMultiGraphs == 0) s_multiModeDescriptorMade = false;
}

int ZT_View_MultiDataGraph::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    using D = ZT_PropertyDescriptor;
    list[n++] = D::makeFloat("Line Width Normal", &m_lineNormal, 0.5f, 5, 1, 0.1f);
    list[n++] = D::makeFloat("Line Width Thick", &m_lineThick, 0.5f, 5, 1, 0.1f);
    return n;
}

// --- Ports and the block ---

void ZT_View_MultiDataGraph::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == kBlur && parameter != nullptr && parameter->maxValue != kBlurMaximum) {
        ZT_STD::printv("ZT_View_MultiDataGraph::connectParameterPort %s Param 3 / %s is wrong type",
                       m_name, parameter->longName);
        return;
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

bool ZT_View_MultiDataGraph::isBound(int32_t port) {
    return getParamInfo(port) != nullptr;
}

const void* ZT_View_MultiDataGraph::blockOf(int32_t port, size_t* size) {
    const ZT_parameter* p = getParamInfo(port);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return nullptr;
    if (size != nullptr) *size = static_cast<size_t>(std::max(0.0f, p->maxValue));
    return door->getParameterValue(p->ParamID);
}

float ZT_View_MultiDataGraph::portValue(int32_t port) {
    const void* value = blockOf(port);
    if (value == nullptr) return 0.0f;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    return v;
}

bool ZT_View_MultiDataGraph::readBlock() {
    m_curves.clear();
    m_haveBlock = false;
    size_t size = 0;
    const auto* block = static_cast<const uint8_t*>(blockOf(kRenderData, &size));
    if (block == nullptr || size < kHeaderBytes) {
        if (block != nullptr)
            ZT_STD::printv("%s: render block of %d bytes has no room for its header", m_name,
                           int(size));
        return false;
    }
    // Axes: the configuration port, else the block's own when valid, else 0 1 0 1.
    float config[6] = {0, 1, 0, 1, 0, 0};
    size_t configSize = 0;
    const auto* configBlock = static_cast<const uint8_t*>(blockOf(kRenderConfig, &configSize));
    if (configBlock != nullptr && configSize >= sizeof config)
        std::memcpy(config, configBlock, sizeof config);
    else if (block[56] != 0)
        std::memcpy(config, block + 32, sizeof config);
    m_axes = {config[0],
              config[1],
              config[2],
              config[3],
              config[4] != 0.0f || std::signbit(config[4]),
              config[5] != 0.0f || std::signbit(config[5])};
    m_blockSerialValid = block[60] != 0;
    m_blockSerial = readAt<uint32_t>(block, 64);

    const uint32_t count = readAt<uint32_t>(block, 8);
    const int64_t first = readAt<int64_t>(block, 16);
    const int64_t stride = readAt<int64_t>(block, 24);
    for (uint32_t k = 0; k < count; ++k) {
        // Entries are taken while they lie inside the block; the offsets are
        // the engine's, so their arithmetic is checked before use.
        int64_t offset = 0;
        if (__builtin_mul_overflow(static_cast<int64_t>(k), stride, &offset) ||
            __builtin_add_overflow(offset, first, &offset) ||
            !insideBlock(offset, kEntryBytes, size)) {
            ZT_STD::printv("%s: curve %u of %u lies outside the render block", m_name, k, count);
            break;
        }
        Curve c;
        const int64_t pointsAt = readAt<int64_t>(block, static_cast<size_t>(offset) + 8);
        c.count = readAt<uint32_t>(block, static_cast<size_t>(offset) + 20);
        c.active = block[offset + 24] != 0;
        c.colour = readAt<uint32_t>(block, static_cast<size_t>(offset) + 28);
        c.style = readAt<uint32_t>(block, static_cast<size_t>(offset) + 32);
        int64_t start = 0;
        if (__builtin_add_overflow(offset, pointsAt, &start) ||
            !insideBlock(start, static_cast<uint64_t>(c.count) * 8u, size)) {
            ZT_STD::printv("%s: the points of curve %u lie outside the render block", m_name, k);
            c.count = 0;
        } else {
            c.points = reinterpret_cast<const float*>(block + start);
        }
        m_curves.push_back(c);
        // A stride of 0 repeats one entry: no more entries than bytes.
        if (m_curves.size() >= size) break;
    }
    m_haveBlock = true;
    return true;
}

// --- Point mapping ---

int32_t ZT_View_MultiDataGraph::mapCurvePoints(const Curve& curve, std::vector<vec2>& list) {
    list.clear();
    if (curve.points == nullptr) return 0;
    const float w = m_bounds.w - 4.0f, h = m_bounds.h - 4.0f;
    const float bottom = static_cast<float>(static_cast<int32_t>(m_bounds.h - 2.0f));
    // A logarithmic axis starts at 1e-13 when its minimum is 0 or below.
    auto logRange = [](float lo, float hi, float& logLo, double& k) {
        logLo = std::log10(lo > 0.0f ? lo : 1e-13f);
        const float logHi = std::log10(hi > 0.0f ? hi : 1e-13f);
        k = logHi == logLo ? 1e13 : 1.0 / static_cast<double>(logHi - logLo);
    };
    float xLo = 0, yLo = 0;
    double xk = 0, yk = 0;
    if (m_axes.xLog) logRange(m_axes.xMin, m_axes.xMax, xLo, xk);
    if (m_axes.yLog) logRange(m_axes.yMin, m_axes.yMax, yLo, yk);
    for (uint32_t i = 0; i < curve.count; ++i) {
        float x = 0, y = 0;
        std::memcpy(&x, curve.points + 2 * i, sizeof x);
        std::memcpy(&y, curve.points + 2 * i + 1, sizeof y);
        float X = 0, Y = 0;
        if (m_axes.xLog)
            X = static_cast<float>(2.0 +
                                   w * (std::log10(static_cast<double>(x) + 1e-13) - xLo) * xk);
        else
            X = 2.0f + w * (x - m_axes.xMin) / (m_axes.xMax - m_axes.xMin);
        if (m_axes.yLog)
            Y = static_cast<float>(bottom -
                                   h * (std::log10(static_cast<double>(y) + 1e-13) - yLo) * yk);
        else
            Y = bottom - h * (y - m_axes.yMin) / (m_axes.yMax - m_axes.yMin);
        if (!std::isfinite(X) || !std::isfinite(Y)) continue;
        list.push_back({X, Y});
    }
    return static_cast<int32_t>(list.size());
}

// --- Timer and mode ---

void ZT_View_MultiDataGraph::timer() {
    const bool due = m_redrawCountdown-- < 0;
    if (due) m_redrawCountdown = 1;
    if (!isVisible(true)) return;
    if (isBound(kDoUpdate)) {
        if (portValue(kDoUpdate) != 0.0f) {
            renderOffscreen();
            redraw();
        } else if (due) {
            redraw();
        }
        return;
    }
    if (m_divider-- <= 0) {
        m_divider = s_multiGraphMode == kEco ? 2 : 1;
        renderOffscreen();
        redraw();
    } else if (due) {
        redraw();
    }
}

bool ZT_View_MultiDataGraph::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & 2) != 0) {
        ZT_GraphSurfaces::showModeMenu(this, m_viewMan, point, ZT_View_DataGraph::kModeNames,
                                       isBound(kRenderData) ? 5 : 3, s_multiGraphMode);
        return false;
    }
    redraw();
    return false;
}

bool ZT_View_MultiDataGraph::menuCommand(const vec2& point, int32_t value, int32_t index,
                                         ZT_MenuItem* item) {
    if (index == 0) return true;
    if (value == 0 && item != nullptr &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        const int32_t mode =
            ZT_ControlMenus::itemArgument(item) - ZT_GraphSurfaces::kModeArgumentBase;
        if (mode >= 0 && mode < kModes) {
            s_multiGraphMode = mode;
            if (m_viewMan != nullptr)
                m_viewMan->setPreference(kMultiGraphGroup, "Graph Mode",
                                         ZT_View_DataGraph::kModeNames[mode],
                                         kMultiGraphPreferenceKey, 1, 1);
        }
        return true;
    }
    return ZT_FontControl::menuCommand(point, value, index, item);
}

bool ZT_View_MultiDataGraph::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_MultiDataGraph::getPreferenceDescriptors(
    std::vector<ZT_PreferenceDescriptor*>& descriptors) {
    if (!s_multiModeDescriptorMade) {
        s_multiModeDescriptor = {};
        std::snprintf(s_multiModeDescriptor.group, sizeof s_multiModeDescriptor.group, "%s",
                      kMultiGraphGroup);
        std::snprintf(s_multiModeDescriptor.name, sizeof s_multiModeDescriptor.name, "Graph Mode");
        std::snprintf(s_multiModeDescriptor.defaultValue, sizeof s_multiModeDescriptor.defaultValue,
                      "glow");
        s_multiModeDescriptor.key = kMultiGraphPreferenceKey;
        s_multiModeDescriptor.kind = kPreferenceScopeType;
        s_multiModeDescriptor.flag = 1;
        s_multiModeDescriptor.options = ZT_View_DataGraph::kModeNames;
        s_multiModeDescriptor.optionCount = isBound(kRenderData) ? 5 : 3;
        s_multiModeDescriptorMade = true;
    }
    descriptors.push_back(&s_multiModeDescriptor);
}

void ZT_View_MultiDataGraph::notifyPreferenceChanged(const char* name, const char* value) {
    ZT_STD::printv("notifyPreferenceChanged %s, %s", name != nullptr ? name : "",
                   value != nullptr ? value : "");
}

// --- Rendering ---

void ZT_View_MultiDataGraph::applyTrail(bool drawing) {
    ZT_Context* s = m_surface;
    auto* pixels = reinterpret_cast<uint32_t*>(s->getPixels());
    if (pixels == nullptr) return;
    const int32_t w = s->getPixelWidth(), h = s->getPixelHeight(), stride = s->getPixelStride();
    float tint[4] = {0, 0, 0, 0};
    if (const ZT_Colour* blur = getColour(kBlurColour))
        blur->getRGBA(tint[0], tint[1], tint[2], tint[3]);
    switch (s_multiGraphMode) {
        case kEco:
        case kFast:
            // An unchanged serial draws nothing: the last picture stays.
            if (drawing) s->clear();
            break;
        case kGlow:
            ZT_GraphTrails::tintAll(pixels, w, h, stride, tint);
            s->smearGradient(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
            break;
        case kFire:
            ZT_GraphTrails::tintAll(pixels, w, h, stride, tint);
            s->smearGradient(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
            break;
        case kWind:
            ZT_GraphTrails::windDriftTinted(pixels, w, h, stride, tint);
            s->smearGradient(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
            break;
        default:
            break;
    }
}

void ZT_View_MultiDataGraph::renderOffscreen() {
    if (!isBound(kRenderData) || !readBlock()) return;
    const bool anyActive =
        std::any_of(m_curves.begin(), m_curves.end(), [](const Curve& c) { return c.active; });
    if (m_surface == nullptr) {
        m_surface = ZT_GraphSurfaces::makeSurface(m_viewMan, m_bounds.w, m_bounds.h);
        if (m_surface == nullptr) return;
    }
    if (!anyActive) {
        m_surface->clear();
        return;
    }
    ZT_Rect clip = {0, 0, m_bounds.w, m_bounds.h};
    m_surface->setClipRectDirect(&clip);
    s_multiGraphMode =
        ZT_GraphSurfaces::modeFromPreference(m_viewMan, kMultiGraphGroup, kMultiGraphPreferenceKey,
                                             ZT_View_DataGraph::kModeNames, s_multiGraphMode);
    const bool unchanged = m_blockSerialValid && m_serialValid && m_blockSerial == m_serial;
    applyTrail(!unchanged);
    m_surface->setOrigin(0, 0);
    drawCurves(m_surface);
    ZT_GraphSurfaces::applyAlphaMask(m_viewMan, m_surface, getGraphic(1), m_bounds.w, m_bounds.h,
                                     m_mask, m_maskGraphic);
    ++m_renders;
}

bool ZT_View_MultiDataGraph::drawCurves(ZT_Context* s) {
    if (s == nullptr || !isBound(kRenderData) || !m_haveBlock) return false;
    if (m_blockSerialValid && m_serialValid && m_blockSerial == m_serial) return true;
    m_serial = m_blockSerial;
    m_serialValid = m_blockSerialValid;
    s->clear();
    std::vector<vec2> points;
    const float w = m_lineNormal;
    for (const Curve& c : m_curves) {
        if (!c.active) continue;
        points.reserve(c.count + 1);
        const int32_t n = mapCurvePoints(c, points);
        ZT_Colour* colour = c.colour < 11 ? getColour(static_cast<int32_t>(c.colour)) : nullptr;
        if (n < 1 || colour == nullptr) continue;
        s->setColour(colour);
        switch (c.style) {
            case 0:
                s->strokePath(points.data(), n, false, w);
                break;
            case 1:
                s->strokePath(points.data(), n, true, w);
                break;
            case 2:
                s->fillPath(points.data(), n);
                s->strokePath(points.data(), n, false, w);
                break;
            case 3:
                for (vec2& p : points) {
                    vec2 base = {p.x, m_bounds.h + 2.0f};
                    s->drawLine(&base, &p, w);
                }
                break;
            case 4:
                for (vec2& p : points) {
                    vec2 base = {0.0f, p.y};
                    s->drawLine(&base, &p, w);
                }
                break;
            default:
                break;
        }
    }
    return true;
}

// --- Drawing ---

void ZT_View_MultiDataGraph::drawBackground(ZT_Context* c) {
    if (m_viewMan == nullptr) return;
    const float scale = m_viewMan->getGuiScale();
    if (m_background == nullptr) {
        m_background = ZT_GraphSurfaces::makeSurface(m_viewMan, m_bounds.w, m_bounds.h);
        if (m_background == nullptr) return;
    }
    ZT_Rect area = {0, 0, m_bounds.w, m_bounds.h};
    m_background->setClipRectDirect(&area);
    m_background->clear();
    if (ZT_Colour* back = getColour(kBackground)) {
        m_background->setColour(back);
        m_background->fillRect(&area);
    }
    if (ZT_Graphic* graphic = getGraphic(0)) {
        const float radius = isBound(kBlur) ? 0.1f * portValue(kBlur) : 0.0f;
        if (m_backgroundGraphic == nullptr) {
            m_backgroundGraphic = m_viewMan->createGraphicsContext(
                static_cast<int32_t>(graphic->getWidth() * scale),
                static_cast<int32_t>(graphic->getHeight() * scale));
            if (m_backgroundGraphic != nullptr) m_backgroundGraphic->setScaleFactor(scale);
        }
        if (m_backgroundGraphic != nullptr) {
            m_backgroundGraphic->setClipRectDirect(&area);
            m_backgroundGraphic->clear();
            ZT_Rect r = {0, 0, graphic->getWidth(), graphic->getHeight()};
            graphic->paintSimple(m_backgroundGraphic, &r, 1.0f);
            if (radius > 0.0f) m_backgroundGraphic->gaussianBlur(radius);
            // Stretched over the whole background, in its pixels.
            ZT_Rect pixels = {0, 0, static_cast<float>(m_background->getPixelWidth()),
                              static_cast<float>(m_background->getPixelHeight())};
            m_backgroundGraphic->drawInto(m_background, &pixels, 1);
        }
    }
    ZT_OffscreenArea::drawInto(m_background, m_bounds, c, 0);
}

void ZT_View_MultiDataGraph::draw(ZT_Context* c) {
    c->setFont(getFont());
    c->setFontSize(getFontSize());
    if (m_surface == nullptr) renderOffscreen();
    ZT_Context* target = m_surface != nullptr ? m_surface : c;
    ZT_Rect frame = m_surface != nullptr ? ZT_Rect{0, 0, m_bounds.w, m_bounds.h} : m_bounds;
    ZT_Colour* back = getColour(kBackground);
    ZT_Graphic* graphic = getGraphic(0);
    if (back != nullptr || graphic != nullptr) {
        if (m_surface != nullptr) {
            drawBackground(c);
        } else {
            ZT_Rect r = m_bounds;
            if (back != nullptr) {
                c->setColour(back);
                c->fillRect(&r);
            }
            if (graphic != nullptr) graphic->paintSimple(c, &r, 1.0f);
        }
    }
    if (ZT_Colour* border = getColour(kBorder)) {
        ZT_Rect r = {frame.x + 0.5f, frame.y + 0.5f, frame.w - 1.0f, frame.h - 1.0f};
        target->setColour(border);
        target->strokeRect(&r, 1.0f);
    }
    drawExtras(c);
    if (m_surface != nullptr) ZT_OffscreenArea::drawInto(m_surface, m_bounds, c, 0);
}

void ZT_View_MultiDataGraph::boundsChanged() {
    const float scale = m_viewMan != nullptr ? m_viewMan->getGuiScale() : 1.0f;
    for (ZT_Context* s : {m_surface, m_background}) {
        if (s == nullptr) continue;
        s->setSize(static_cast<int32_t>(m_bounds.w * scale),
                   static_cast<int32_t>(m_bounds.h * scale));
        s->setScaleFactor(scale);
    }
    if (m_backgroundGraphic != nullptr)
        if (ZT_Graphic* graphic = getGraphic(0)) {
            m_backgroundGraphic->setSize(static_cast<int32_t>(graphic->getWidth() * scale),
                                         static_cast<int32_t>(graphic->getHeight() * scale));
            m_backgroundGraphic->setScaleFactor(scale);
        }
    if (m_surface != nullptr) {
        m_serialValid = false;  // the resized surface is empty: draw again
        renderOffscreen();
    }
    redraw();
}
