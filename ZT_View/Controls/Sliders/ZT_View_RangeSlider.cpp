#include "ZT_View/Controls/Sliders/ZT_View_RangeSlider.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int32_t kRangeTypes[] = {k_float};
const ZT_PortDescriptor kRangePorts[] = {{0, "Min Value", 1, kRangeTypes},
                                         {1, "Max Value", 1, kRangeTypes},
                                         {2, "Zoom", 1, kRangeTypes},
                                         {3, "Scroll", 1, kRangeTypes}};
const char kRangeColours[][32] = {"Background", "Border", "Value", "Bar"};
const char kRangeGraphics[][32] = {"SliderBackground", "SliderMin", "SliderMax"};

}  // namespace

iRangeSliderClient::~iRangeSliderClient() {
    if (m_rangeSlider != nullptr) m_rangeSlider->connectClient(this, false);
}

ZT_ViewControl* ZT_View_RangeSlider::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* slider = new ZT_View_RangeSlider(viewMan, bounds);
    slider->setFactory(&ZT_View_RangeSlider::create);
    return slider;
}

ZT_View_RangeSlider::ZT_View_RangeSlider(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 4, kRangePorts, 0, nullptr, 4, kRangeColours, 3, kRangeGraphics, false);
}

ZT_View_RangeSlider::~ZT_View_RangeSlider() {
    for (iRangeSliderClient* c : m_clients)
        if (c != nullptr) connectClient(c, false);
}

int ZT_View_RangeSlider::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    list[n++] = ZT_PropertyDescriptor::makeFloat("triangle Height", &m_triangleHeight, 3, 16, 6, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Glue Distance", &m_glueDistance, 3, 24, 6, 1);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Vertical", &m_verticalProperty, true);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Flip Triangles", &m_flipTriangles, false);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Drag Middle", &m_dragMiddle, false);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Slidable", &m_slidable, false);
    return n;
}

// --- Values ---

float ZT_View_RangeSlider::total() const {
    return m_highestUpper - m_lowestLower;
}

float ZT_View_RangeSlider::travel() const {
    return (m_verticalProperty ? m_bounds.h : m_bounds.w) - 2.0f * m_triangleHeight;
}

float ZT_View_RangeSlider::portValue(int32_t n, float fallback) {
    ZT_parameter* p = m_ports[n].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return fallback;
    const void* v = door->getParameterValue(p->ParamID);
    if (v == nullptr) return fallback;
    float f = 0.0f;
    std::memcpy(&f, v, sizeof f);
    return f;
}

float ZT_View_RangeSlider::portPosition(int32_t n, float fallback) {
    ZT_parameter* p = m_ports[n].parameter;
    if (p == nullptr) return total() != 0.0f ? fallback / total() : 0.0f;
    const float r = p->maxValue - p->minValue;
    if (r == 0.0f) return 0.0f;
    return std::clamp((portValue(n, p->minValue) - p->minValue) / r, 0.0f, 1.0f);
}

float ZT_View_RangeSlider::getLowerPosition() {
    return portPosition(0, m_lower);
}
float ZT_View_RangeSlider::getUpperPosition() {
    return portPosition(1, m_upper);
}
float ZT_View_RangeSlider::getLowerValue() {
    return portValue(0, m_lower);
}
float ZT_View_RangeSlider::getUpperValue() {
    return portValue(1, m_upper);
}

float ZT_View_RangeSlider::pointToValue(const vec2& point) {
    const float th = m_triangleHeight, L = travel();
    if (L == 0.0f) return m_lowestLower;
    if (m_verticalProperty) return total() * (m_bounds.y + m_bounds.h - th - point.y) / L;
    return total() * (point.x - (m_bounds.x + th)) / L;
}

void ZT_View_RangeSlider::send(int32_t port, float v) {
    changeParameterValue(port, &v);
}

void ZT_View_RangeSlider::tellClients(iRangeSliderClient* except, float lower, float upper) {
    for (iRangeSliderClient* c : m_clients)
        if (c != nullptr && c != except) c->setRange(lower, upper);
}

// --- Clients ---

void ZT_View_RangeSlider::takeLimits(iRangeSliderClient* client) {
    m_minimumWidth = client->getRangeMinimum();
    m_lowestLower = 0.0f;
    m_highestUpper = client->getRangeMaximum();
    m_highestLower = m_highestUpper - m_minimumWidth;
    m_lowestUpper = m_minimumWidth;
}

bool ZT_View_RangeSlider::isClientConnected(const iRangeSliderClient* client) const {
    return client != nullptr &&
           std::find(m_clients, m_clients + kMaxClients, client) != m_clients + kMaxClients;
}

void ZT_View_RangeSlider::connectClient(iRangeSliderClient* client, bool connect) {
    if (client == nullptr) return;
    for (iRangeSliderClient*& c : m_clients) {
        if (c != client) continue;
        ZT_STD::printv("disConnect!");
        c = nullptr;
        if (client->m_rangeSlider == this) {
            ZT_STD::printv("RangeSlider %p -> NULL", static_cast<void*>(this));
            client->m_rangeSlider = nullptr;
        }
    }
    if (!connect) return;
    iRangeSliderClient** empty = std::find(m_clients, m_clients + kMaxClients, nullptr);
    if (empty == m_clients + kMaxClients) return;
    ZT_STD::printv("inConnect! %p", static_cast<void*>(client));
    if (client->m_rangeSlider != nullptr && client->m_rangeSlider != this) {
        ZT_STD::printv("disconnecting");
        client->m_rangeSlider->connectClient(client, false);
    }
    ZT_STD::printv("RangeSlider %p", static_cast<void*>(this));
    client->m_rangeSlider = this;
    *empty = client;
    takeLimits(client);
    m_lower = m_lowestLower;
    m_upper = m_highestUpper;
}

void ZT_View_RangeSlider::setRange(iRangeSliderClient* caller, float l, float u) {
    if (isClientConnected(caller)) takeLimits(caller);
    ZT_parameter* p0 = m_ports[0].parameter;
    ZT_parameter* p1 = m_ports[1].parameter;
    if (p0 != nullptr && p1 != nullptr) {
        if (l < p0->minValue || u > p1->maxValue) return;
        send(0, l);
        send(1, u);
        m_lower = l;
        m_upper = u;
        tellClients(caller, l, u);
        return;
    }
    if (l < m_lowestLower) {
        u = (m_upper - m_lower) + m_lowestLower;
        l = m_lowestLower;
    }
    if (u > m_highestUpper) {
        l = (m_highestUpper - m_upper) + m_lower;
        u = m_highestUpper;
    }
    if (l < 0.0f || u > m_highestUpper) return;
    m_lower = l;
    m_upper = u;
    tellClients(caller, l, u);
    redraw();
}

void ZT_View_RangeSlider::updateZoomScroll() {
    ZT_parameter* scroll = m_ports[3].parameter;
    if (m_ports[2].parameter == nullptr || scroll == nullptr) return;
    const float t = total();
    if (t <= 0.0f) return;
    const float width = std::clamp(m_upper - m_lower, t * 0.0001f, t - 0.0001f);
    send(2, std::log2(t / width));
    send(3, scroll->minValue + (scroll->maxValue - scroll->minValue) * m_lower / (t - width));
}

// --- Geometry ---

ZT_Rect ZT_View_RangeSlider::lowerHandle() {
    const float th = m_triangleHeight, L = travel(), p = getLowerPosition();
    if (m_verticalProperty) return {m_bounds.x, m_bounds.y + th + (1.0f - p) * L, m_bounds.w, th};
    return {m_bounds.x + p * L, m_bounds.y, th, m_bounds.h};
}

ZT_Rect ZT_View_RangeSlider::upperHandle() {
    const float th = m_triangleHeight, L = travel(), p = getUpperPosition();
    if (m_verticalProperty) return {m_bounds.x, m_bounds.y + (1.0f - p) * L, m_bounds.w, th};
    return {m_bounds.x + th + p * L, m_bounds.y, th, m_bounds.h};
}

ZT_Rect ZT_View_RangeSlider::middleBand() {
    const ZT_Rect lo = lowerHandle(), up = upperHandle();
    if (m_verticalProperty) {
        const float a = lo.y, b = up.y + up.h;
        return {m_bounds.x, std::min(a, b), m_bounds.w, std::fabs(a - b)};
    }
    const float a = lo.x + lo.w, b = up.x;
    return {std::min(a, b), m_bounds.y, std::fabs(a - b), m_bounds.h};
}

// --- Mouse ---

bool ZT_View_RangeSlider::mouseDown(const vec2& point, uint32_t modifiers) {
    stopAutoSlide();
    m_slideSpeed = 0.0f;
    const bool vertical = m_verticalProperty;
    const float c = vertical ? point.y : point.x;
    const ZT_Rect lo = lowerHandle(), up = upperHandle();
    const float loCentre = vertical ? lo.y + lo.h / 2.0f : lo.x + lo.w / 2.0f;
    const float upCentre = vertical ? up.y + up.h / 2.0f : up.x + up.w / 2.0f;
    const float dLo = std::fabs(c - loCentre), dUp = std::fabs(c - upCentre);
    if (dLo <= dUp)
        m_dragMode = dLo < m_glueDistance ? kDragLower : kDragNone;
    else
        m_dragMode = dUp < m_glueDistance ? kDragUpper : kDragNone;
    const ZT_Rect band = middleBand();
    const bool inBand = point.x >= band.x && point.x <= band.x + band.w && point.y >= band.y &&
                        point.y <= band.y + band.h;
    if (m_dragMiddle && inBand) m_dragMode = kDragBoth;
    if (m_slidable && m_dragMode == kDragNone) {
        const float w = getUpperValue() - getLowerValue();
        // The low-value side: left, or below for a vertical slider.
        const bool belowLower = vertical ? c > loCentre : c < loCentre;
        const bool aboveUpper = vertical ? c < upCentre : c > upCentre;
        if (belowLower)
            startAutoSlide(-w);
        else if (aboveUpper)
            startAutoSlide(w);
    }
    if (!inBand) m_zoomed = false;
    m_pressLower = getLowerValue();
    m_pressUpper = getUpperValue();
    m_pressAt = point;
    m_fine = (modifiers & ZT_Modifier::Shift) != 0;
    m_pressTracked = true;
    return true;
}

void ZT_View_RangeSlider::mouseDrag(const vec2& point, uint32_t modifiers) {
    const float L = travel();
    if (m_dragMode == kDragNone || L == 0.0f) return;
    const bool vertical = m_verticalProperty;
    float d = (m_highestUpper - m_lowestUpper) *
              ((vertical ? m_pressAt.y : m_pressAt.x) - (vertical ? point.y : point.x)) / L;
    if (m_fine) d *= 0.01f;
    if (!vertical) d = -d;
    const bool moveLower = m_dragMode == kDragBoth || m_dragMode == kDragLower;
    const bool moveUpper = m_dragMode == kDragBoth || m_dragMode == kDragUpper;
    if (d >= 0.0f) {
        if (moveUpper) {
            const float u = std::min(m_pressUpper + d, m_highestUpper);
            d = u - m_pressUpper;
            send(1, u);
            m_upper = u;
        }
        if (moveLower) {
            const float l = std::min({m_pressLower + d, m_upper - m_minimumWidth, m_highestLower});
            send(0, l);
            m_lower = l;
        }
    } else {
        if (moveLower) {
            const float l = std::max(m_pressLower + d, m_lowestLower);
            d = l - m_pressLower;
            send(0, l);
            m_lower = l;
        }
        if (moveUpper) {
            const float u = std::max({m_pressUpper + d, m_lower + m_minimumWidth, m_lowestUpper});
            send(1, u);
            m_upper = u;
        }
    }
    tellClients(nullptr, m_lower, m_upper);
    updateZoomScroll();
}

void ZT_View_RangeSlider::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_slidable && m_dragMode == kDragNone && isTimerEnabled()) {
        stopAutoSlide();
        const float w = getUpperValue() - getLowerValue();
        const float v = pointToValue(point);
        float l = v - w / 2.0f, u = v + w / 2.0f;
        if (u > m_highestUpper) {
            l = m_highestUpper - w;
            u = m_highestUpper;
        }
        if (l < m_lowestLower) {
            l = m_lowestLower;
            u = m_lowestLower + w;
        }
        setRange(nullptr, l, u);
    } else {
        const ZT_Rect band = middleBand();
        if (point.x >= band.x && point.x <= band.x + band.w && point.y >= band.y &&
            point.y <= band.y + band.h) {
            if (!m_zoomed) {
                m_savedLower = m_lower;
                m_savedUpper = m_upper;
                m_zoomed = true;
                setRange(nullptr, m_lowestLower, m_highestUpper);
            } else {
                m_zoomed = false;
                setRange(nullptr, m_savedLower, m_savedUpper);
            }
        }
    }
    updateZoomScroll();
}

void ZT_View_RangeSlider::mouseWheel(float delta, uint32_t modifiers) {
    m_zoomed = false;
    if (m_pressTracked) return;
    float d = (m_highestUpper - m_lowestUpper) * delta / 100.0f;
    if ((modifiers & ZT_Modifier::Shift) != 0) d *= 0.01f;
    setRange(nullptr, getLowerValue() + d, getUpperValue() + d);
    updateZoomScroll();
}

// --- Auto slide ---

void ZT_View_RangeSlider::startAutoSlide(float speed) {
    ZT_STD::printv("startAutoSlide %f", static_cast<double>(speed));
    const float lower = getLowerValue(), upper = getUpperValue();
    m_slideSpeed = speed;
    m_slideTarget = std::min(upper + speed, m_highestUpper);
    if (lower + speed < m_lowestLower) m_slideTarget = (m_lowestLower - lower) + upper;
    m_slideWidth = upper - lower;
    if (!isTimerEnabled()) setTimerEnabled(true);
}

void ZT_View_RangeSlider::stopAutoSlide() {
    setTimerEnabled(false);
}

void ZT_View_RangeSlider::autoSlideStep() {
    if (m_slideSpeed == 0.0f) {
        stopAutoSlide();
        return;
    }
    float u = getUpperValue() + 0.16f * m_slideSpeed;
    float l = getLowerValue() + 0.16f * m_slideSpeed;
    if (m_slideSpeed > 0.0f ? u > m_slideTarget : u < m_slideTarget) {
        u = m_slideTarget;
        l = m_slideTarget - m_slideWidth;
        stopAutoSlide();
    }
    setRange(nullptr, l, u);
    updateZoomScroll();
}

// --- Menus ---

bool ZT_View_RangeSlider::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    const int32_t clients = m_viewMan->addSubMenu(0, "Range Slider Clients", nullptr, false);
    int32_t visited = 0, found = 0;
    // Children before siblings, from the root control.
    std::vector<ZT_ViewControl*> pending;
    if (ZT_ViewControl* root = m_viewMan->getRootControl()) pending.push_back(root);
    while (!pending.empty()) {
        ZT_ViewControl* c = pending.back();
        pending.pop_back();
        ++visited;
        if (ZT_ViewControl* next = c->getNextControl()) pending.push_back(next);
        if (ZT_ViewControl* child = c->getFirstChildControl()) pending.push_back(child);
        auto* client = dynamic_cast<iRangeSliderClient*>(c);
        if (client == nullptr || c->isDisposed()) continue;
        ++found;
        m_viewMan->addMenuItem(
            clients, ZT_ControlMenus::itemId(ZT_MenuCommand::Object, 0), c->getName(), nullptr,
            ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                (client->m_rangeSlider == this ? uint32_t{ZT_MenuItem::kChecked} : 0u),
            c);
    }
    ZT_STD::printv("RangeSlider_MenuMaker visitied %d controls, found %d sliders", visited, found);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_RangeSlider::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Object) {
        if (auto* client =
                dynamic_cast<iRangeSliderClient*>(static_cast<ZT_ViewControl*>(item->data)))
            connectClient(client, !isClientConnected(client));
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_RangeSlider::draw(ZT_Context* context) {
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* background = getGraphic(0)) background->paintSimple(context, &bounds, 1.0f);
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    if (ZT_Colour* bar = getColour(3)) {
        ZT_Rect band = middleBand();
        context->setColour(bar);
        context->fillRect(&band);
    }
    const bool v = m_verticalProperty, f = m_flipTriangles;
    for (int32_t which = 0; which < 2; ++which) {
        ZT_Rect r = which == 0 ? lowerHandle() : upperHandle();
        if (ZT_Graphic* g = getGraphic(1 + which)) {
            g->paintSimple(context, &r, 1.0f);
            continue;
        }
        ZT_Colour* colour = getColour(2);
        if (colour == nullptr) continue;
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
        // The corners by handle, orientation and flip.
        const vec2 lowerH[2][3] = {{{x0, y0}, {x1, y1}, {x1, y0}}, {{x0, y1}, {x1, y1}, {x1, y0}}};
        const vec2 lowerV[2][3] = {{{x1, y1}, {x0, y0}, {x1, y0}}, {{x0, y1}, {x0, y0}, {x1, y0}}};
        const vec2 upperH[2][3] = {{{x1, y0}, {x0, y0}, {x0, y1}}, {{x1, y1}, {x0, y0}, {x0, y1}}};
        const vec2 upperV[2][3] = {{{x1, y0}, {x0, y1}, {x1, y1}}, {{x0, y0}, {x0, y1}, {x1, y1}}};
        const vec2(*table)[3] = which == 0 ? (v ? lowerV : lowerH) : (v ? upperV : upperH);
        vec2 p[3] = {table[f][0], table[f][1], table[f][2]};
        context->setColour(colour);
        context->fillPath(p, 3);
    }
}

// --- Script lines ---

void ZT_View_RangeSlider::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    for (int32_t n = 0; n < kMaxClients; ++n) {
        auto* control = dynamic_cast<ZT_ViewControl*>(m_clients[n]);
        if (control == nullptr) continue;
        ZT_STD::printv("Name %d %s", n, control->getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", name.c_str(),
                     n, escapeScriptValue(control->getName()).c_str());
    }
}

void ZT_View_RangeSlider::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && value != nullptr && std::strcmp(name, "client") == 0) {
        ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
        if (auto* control = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, value))) {
            if (auto* client = dynamic_cast<iRangeSliderClient*>(control))
                connectClient(client, true);
            else
                ZT_STD::printv(
                    "NULL -> iRangeSliderClient* client = dynamic_cast<iRangeSliderClient*>( "
                    "inClient );");
            return;
        }
    }
    ZT_ViewControl::setProperty(name, index, value);
}
