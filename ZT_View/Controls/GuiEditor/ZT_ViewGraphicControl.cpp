// The graphic-stack control: its menus, the layers it makes, the drags and
// wheel turns on the selection and the property bars, and the painting of
// the edited stack through a reused offscreen context.
#include "ZT_View/Controls/GuiEditor/ZT_ViewGraphicControl.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/EditorTools/ZT_View_NodeView.h"
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Stack/ZT_View_StackBlur.h"
#include "ZT_View/Stack/ZT_View_StackFolder.h"
#include "ZT_View/Stack/ZT_View_StackGraphic.h"
#include "ZT_View/Stack/ZT_View_StackHSV.h"
#include "ZT_View/Stack/ZT_View_StackImage.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct GraphicControlViewParameter {
    const char* name;
    float initial, minimum, maximum, step;
};

constexpr GraphicControlViewParameter kGraphicControlViewParameters[] = {
    {"scale", 1, 0.1f, 5, 0.1f},     {"blur", 1, 1, 5, 0.01f},  {"contrast", 0, -1, 1, 0.01f},
    {"brightness", 0, -1, 1, 0.01f}, {"gamma", 1, 0, 3, 0.01f}, {"perlinAlpha", 2, 0, 3, 0.01f},
    {"perlinBeta", 2, 0, 3, 0.01f},  {"perlinN", 0, 0, 8, 1},   {"WorleySeed", 1, 1, 2, 0.01f},
    {"WorleyZoom", 1, 1, 20, 1},
};
static_assert(std::size(kGraphicControlViewParameters) == ZT_ViewGraphicControl::kViewParameters);

constexpr const char* kGraphicControlFilters[] = {
    "blur", "hsv", "gamma", "noise", "b+c", "turbulence", "gradient", "mask", "glow", "texture"};

const char (*graphicControlColourNames())[32] {
    static const char names[1][32] = {"Background"};
    return names;
}

const char (*graphicControlGraphicNames())[32] {
    static const char names[2][32] = {"GraphicControlBackground", "EditImage"};
    return names;
}

// A descriptor's value changed by `amount` steps' worth (a drag's -dy, a
// wheel's delta): floats by amount x step, integers by its truncation, both
// clamped; on/off on when `amount` is positive; texts stay.
void graphicControlNudge(ZT_PropertyDescriptor& d, float amount) {
    if (d.value == nullptr) return;
    switch (d.type) {
        case ZT_PropertyDescriptor::kFloat: {
            float& v = *static_cast<float*>(d.value);
            v = std::clamp(v + amount * d.step, d.min, d.max);
            break;
        }
        case ZT_PropertyDescriptor::kInteger: {
            int32_t& v = *static_cast<int32_t*>(d.value);
            const float next = static_cast<float>(v) + std::trunc(amount * d.step);
            v = static_cast<int32_t>(std::clamp(next, d.min, d.max));
            break;
        }
        case ZT_PropertyDescriptor::kBoolean:
            *static_cast<bool*>(d.value) = amount > 0.0f;
            break;
        default:
            break;
    }
}

std::string graphicControlValueText(const ZT_PropertyDescriptor& d) {
    char text[64] = "n/a";
    if (d.value == nullptr) return text;
    switch (d.type) {
        case ZT_PropertyDescriptor::kFloat:
            std::snprintf(text, sizeof text, "%f",
                          static_cast<double>(*static_cast<float*>(d.value)));
            break;
        case ZT_PropertyDescriptor::kInteger: {
            const int32_t v = *static_cast<int32_t*>(d.value);
            // A name only for a value inside the table (it ends with "").
            bool named = false;
            if (d.valueNames != nullptr && v >= 0) {
                int32_t n = 0;
                while (d.valueNames[n][0] != '\0' && n < v) ++n;
                if (n == v && d.valueNames[n][0] != '\0') {
                    std::snprintf(text, sizeof text, "%s", d.valueNames[n]);
                    named = true;
                }
            }
            if (!named) std::snprintf(text, sizeof text, "%d", v);
            break;
        }
        case ZT_PropertyDescriptor::kText:
            std::snprintf(text, sizeof text, "%s", static_cast<const char*>(d.value));
            break;
        case ZT_PropertyDescriptor::kBoolean:
            std::snprintf(text, sizeof text, "%s", *static_cast<bool*>(d.value) ? "On" : "Off");
            break;
        default:
            break;
    }
    return text;
}

template <typename F>
void graphicControlWalk(ZT_View_StackElement* layer, F& f) {
    for (; layer != nullptr; layer = layer->next()) {
        f(layer);
        graphicControlWalk(layer->firstChild(), f);
    }
}

}  // namespace

ZT_ViewControl* ZT_ViewGraphicControl::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_ViewGraphicControl(viewMan, bounds);
    view->setFactory(&ZT_ViewGraphicControl::create);
    return view;
}

ZT_ViewGraphicControl::ZT_ViewGraphicControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 1, graphicControlColourNames(), 2,
                 graphicControlGraphicNames(), false);
    for (int32_t i = 0; i < kViewParameters; ++i)
        m_viewParameters[i] = kGraphicControlViewParameters[i].initial;
}

ZT_ViewGraphicControl::~ZT_ViewGraphicControl() {
    // The stacks belong to the view manager and outlive this control (even
    // when the editor closes, the controls go first): none of their layers
    // may tell a freed controller of its changes (a node view's eye does).
    if (m_viewMan == nullptr) return;
    iView_StackController* self = this;
    auto release = [self](ZT_View_StackElement* layer) {
        if (layer->getController() == self) layer->setController(nullptr);
    };
    auto walkStacks = [&](auto& walk, ZT_Graphic* g) -> void {
        for (; g != nullptr; g = g->getNextGraphic()) {
            if (auto* stack = dynamic_cast<ZT_View_StackGraphic*>(g))
                graphicControlWalk(stack->getRoot(), release);
            walk(walk, g->getFirstChildGraphic());
        }
    };
    walkStacks(walkStacks, m_viewMan->getGraphicsList());
}

template <typename F>
void ZT_ViewGraphicControl::forEachSelected(F&& f) {
    if (m_stack == nullptr) return;
    auto visit = [&](ZT_View_StackElement* layer) {
        if (layer->isSelected()) f(layer);
    };
    graphicControlWalk(m_stack->getRoot(), visit);
}

void ZT_ViewGraphicControl::StackHasChanged() {
    ZT_STD::printv("ZT_ViewGraphicControl::StackHasChanged()");
    redraw();
}

void ZT_ViewGraphicControl::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                           void* data) {
    if (id == ZT_ViewMessage_GraphicChanged) redraw();
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr &&
        sender == static_cast<ZT_Object*>(m_nodeView))
        m_nodeView = nullptr;
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// --- Properties ---

void ZT_ViewGraphicControl::updateSelectionProperties() {
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    forEachSelected([&](ZT_View_StackElement* layer) {
        if (!layer->isImage()) return;  // only image layers have a rectangle of their own
        const ZT_Rect& b = *layer->getBounds();
        if (!any) {
            left = b.x, top = b.y, right = b.x + b.w, bottom = b.y + b.h;
            any = true;
        } else {
            left = std::min(left, b.x), top = std::min(top, b.y);
            right = std::max(right, b.x + b.w), bottom = std::max(bottom, b.y + b.h);
        }
    });
    if (any) {
        m_selection[0] = left, m_selection[1] = top;
        m_selection[2] = right - left, m_selection[3] = bottom - top;
    }
    m_own[0] = ZT_PropertyDescriptor::makeFloat("x", &m_selection[0], -1000, 2000, 0, 1);
    m_own[1] = ZT_PropertyDescriptor::makeFloat("y", &m_selection[1], -1000, 2000, 0, 1);
    m_own[2] = ZT_PropertyDescriptor::makeFloat("w", &m_selection[2], 8, 2000, 100, 1);
    m_own[3] = ZT_PropertyDescriptor::makeFloat("h", &m_selection[3], 8, 2000, 100, 1);
    m_own[4] = ZT_PropertyDescriptor::makeFloat("value", &m_frameValue, 0, 100, 0, 1);
    m_ownCount = kOwnProperties;
}

int32_t ZT_ViewGraphicControl::readLayerProperties() {
    ZT_View_StackElement* layer = m_stack != nullptr ? m_stack->getSelectedElement() : nullptr;
    if (layer == nullptr) {
        m_cachedLayer = nullptr;
        m_layerCount = 0;
        return 0;
    }
    if (layer != m_cachedLayer) {
        m_layerCount = std::clamp(layer->getPropertyList(m_layerProperties), 0,
                                  iView_PropertyInterface::kMaxProperties);
        m_cachedLayer = layer;
    }
    return m_layerCount;
}

// --- Drawing ---

void ZT_ViewGraphicControl::drawBar(ZT_Context* context, const ZT_PropertyDescriptor* list,
                                    int32_t count, float top) {
    if (count <= 0) return;
    const float cell = m_bounds.w / static_cast<float>(count);
    for (int32_t i = 0; i < count; ++i) {
        ZT_Rect name = {m_bounds.x + static_cast<float>(i) * cell, top, cell, 20};
        ZT_Rect value = {name.x, top + 20, cell, 20};
        context->drawTextNative(list[i].name, &name, 1, 1);
        context->drawTextNative(graphicControlValueText(list[i]).c_str(), &value, 1, 1);
    }
}

void ZT_ViewGraphicControl::drawControlProperties(ZT_Context* context) {
    context->setFontSize(10);
    updateSelectionProperties();
    drawBar(context, m_own, m_ownCount, m_bounds.y);
}

void ZT_ViewGraphicControl::drawElementProperties(ZT_Context* context) {
    drawBar(context, m_layerProperties, readLayerProperties(),
            m_bounds.y + m_bounds.h - kBarHeight);
}

void ZT_ViewGraphicControl::draw(ZT_Context* context) {
    if (context == nullptr || m_viewMan == nullptr) return;
    const auto start = std::chrono::steady_clock::now();
    // The picture at the window's scale, its origin at the control's corner.
    ZT_Rect area = {0, 0, m_bounds.w, m_bounds.h};
    if (ZT_Context* fitted =
            ZT_OffscreenArea::fit(m_viewMan, m_offscreen.get(), area, context->getScaleFactor());
        fitted != m_offscreen.get())
        m_offscreen.reset(fitted);
    if (m_offscreen) {
        m_offscreen->setBlendMode(1);
        m_offscreen->clear();
        if (ZT_Colour* background = m_colours[0]) {
            m_offscreen->setColour(background);
            m_offscreen->fillRect(&area);
        }
        if (ZT_Graphic* picture = m_graphics[0])
            picture->paintSimple(m_offscreen.get(), &area, 1.0f);
        if (m_stack != nullptr)
            m_stack->renderStack(m_offscreen.get(), &m_bounds, m_frameValue * 0.01f);
        ZT_OffscreenArea::drawInto(m_offscreen.get(), m_bounds, context, context->getBlendMode());
    }
    drawControlProperties(context);
    drawElementProperties(context);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ZT_STD::printv("GraphicControl::draw took %d Microseconds\n",
                   static_cast<int32_t>(took.count()));
}

void ZT_ViewGraphicControl::boundsChanged() {
    if (m_offscreen)
        m_offscreen->setSize(static_cast<int32_t>(m_bounds.w), static_cast<int32_t>(m_bounds.h));
    if (m_stack != nullptr) m_stack->setSize(m_bounds);
    redraw();
}

// --- Mouse ---

int32_t ZT_ViewGraphicControl::barCell(const vec2& point, bool top, int32_t count) const {
    if (count <= 0 || point.x < m_bounds.x || point.x >= m_bounds.x + m_bounds.w) return -1;
    const float y0 = top ? m_bounds.y : m_bounds.y + m_bounds.h - kBarHeight;
    if (point.y < y0 || point.y > y0 + kBarHeight) return -1;
    const float cell = m_bounds.w / static_cast<float>(count);
    return std::min(static_cast<int32_t>((point.x - m_bounds.x) / cell), count - 1);
}

bool ZT_ViewGraphicControl::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (m_viewMan == nullptr) return false;
        using ZT_ControlMenus::itemId;
        constexpr int32_t kAction = ZT_MenuCommand::Action;
        m_viewMan->beginMenu(this, &point, 0);
        if (m_stack != nullptr) {
            const int32_t filters = m_viewMan->addSubMenu(0, "Add New...", nullptr, false);
            for (const char* filter : kGraphicControlFilters)
                m_viewMan->addMenuItem(filters, itemId(kAction, kNewFilter), filter, nullptr, 0,
                                       nullptr);
            m_viewMan->addMenuItem(0, itemId(kAction, kNewFolder), "New Folder", nullptr, 0,
                                   nullptr);
            const int32_t graphics = m_viewMan->addSubMenu(0, "Add Graphic", nullptr, false);
            m_viewMan->addGraphicsMenu(graphics, itemId(ZT_EditCommand::SetGraphic, 1));
        }
        m_viewMan->addMenuItem(0, itemId(kAction, kNewStack), "New Stack", nullptr, 0, nullptr);
        auto listStacks = [&](auto& self, ZT_Graphic* g) -> void {
            for (; g != nullptr; g = g->getNextGraphic()) {
                if (std::strcmp(g->getTypeName(), "stack") == 0) {
                    const uint32_t mark =
                        g == static_cast<ZT_Graphic*>(m_stack)
                            ? uint32_t{ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked}
                            : 0u;
                    m_viewMan->addMenuItem(0, itemId(kAction, kEditStack), g->getName(), nullptr,
                                           mark, g);
                }
                self(self, g->getFirstChildGraphic());
            }
        };
        listStacks(listStacks, m_viewMan->getGraphicsList());
        m_viewMan->showPopupMenu(0, 0);
        return false;
    }
    updateSelectionProperties();
    if (const int32_t cell = barCell(point, true, m_ownCount); cell >= 0) {
        ZT_STD::printv("DragProperty %d", cell);
        m_dragMode = kDragOwnProperty;
        m_dragOwnProperty = cell;
    } else if (const int32_t layerCell = barCell(point, false, readLayerProperties());
               layerCell >= 0) {
        m_dragMode = kDragLayerProperty;
        m_dragLayerProperty = layerCell;
    } else {
        redraw();
        const bool option = (modifiers & ZT_Modifier::Option) != 0;
        m_dragMode = !option ? kDragMove
                             : ((modifiers & ZT_Modifier::Shift) != 0 ? kDragResizeUniform
                                                                      : kDragResizeCentred);
    }
    m_last = point;
    return true;
}

void ZT_ViewGraphicControl::moveSelection(float dx, float dy) {
    forEachSelected([&](ZT_View_StackElement* layer) { layer->moveBy(dx, dy); });
}

void ZT_ViewGraphicControl::resizeSelection(float dw, float dh, bool centred) {
    float minWidth = 1000, minHeight = 1000;
    forEachSelected([&](ZT_View_StackElement* layer) {
        minWidth = std::min(minWidth, layer->getBounds()->w);
        minHeight = std::min(minHeight, layer->getBounds()->h);
    });
    if (dw < 0 && minWidth + dw < 10) dw = 10 - minWidth;
    if (dh < 0 && minHeight + dh < 10) dh = 10 - minHeight;
    forEachSelected([&](ZT_View_StackElement* layer) {
        layer->resizeBy(dw, dh);
        if (centred) layer->moveBy(-dw / 2, -dh / 2);
    });
}

void ZT_ViewGraphicControl::mouseDrag(const vec2& point, uint32_t modifiers) {
    const float dx = point.x - m_last.x, dy = point.y - m_last.y;
    m_last = point;
    if (m_dragMode == kDragLayerProperty) {
        if (m_dragLayerProperty >= 0 && m_dragLayerProperty < readLayerProperties())
            graphicControlNudge(m_layerProperties[m_dragLayerProperty], -dy);
        if (m_cachedLayer != nullptr) m_cachedLayer->notifyChanged();
    } else if (m_stack != nullptr) {
        switch (m_dragMode) {
            case kDragMove:
                moveSelection(dx, dy);
                break;
            case kDragResizeCentred:
                resizeSelection(dx, -dy, true);
                break;
            case kDragResizeUniform:
                resizeSelection(-dy, -dy, true);
                break;
            case kDragOwnProperty:
                switch (m_dragOwnProperty) {
                    case 0:
                        moveSelection(-dy, 0);
                        break;
                    case 1:
                        moveSelection(0, dy);
                        break;
                    case 2:
                        resizeSelection(-dy, 0, false);
                        break;
                    case 3:
                        resizeSelection(0, -dy, false);
                        break;
                    default:
                        if (m_dragOwnProperty >= 0 && m_dragOwnProperty < m_ownCount)
                            graphicControlNudge(m_own[m_dragOwnProperty], -dy);
                }
                break;
            default:
                break;
        }
    }
    redraw();
}

void ZT_ViewGraphicControl::mouseWheel(float delta, uint32_t modifiers) {
    const vec2 at = m_viewMan != nullptr ? m_viewMan->getLastMousePosition() : m_last;
    updateSelectionProperties();
    if (const int32_t cell = barCell(at, true, m_ownCount); cell >= 0) {
        graphicControlNudge(m_own[cell], delta);
    } else if (const int32_t layerCell = barCell(at, false, readLayerProperties());
               layerCell >= 0) {
        graphicControlNudge(m_layerProperties[layerCell], delta);
        if (m_cachedLayer != nullptr) m_cachedLayer->notifyChanged();
    } else if (delta != 0.0f) {
        // One step whatever the turn's size.
        const GraphicControlViewParameter& p = kGraphicControlViewParameters[m_wheelParameter];
        float& v = m_viewParameters[m_wheelParameter];
        v = std::clamp(v + (delta > 0 ? p.step : -p.step), p.minimum, p.maximum);
        ZT_STD::printv("%s: %f", p.name, static_cast<double>(v));
    }
    redraw();
}

// --- Menus ---

bool ZT_ViewGraphicControl::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t views = m_viewMan->addSubMenu(0, "Attach NodeView", nullptr, false);
    ZT_ViewTypeTargets targets = {};
    std::snprintf(targets.type, sizeof targets.type, "%s", ZT_View_NodeView::kTypeName);
    targets.current = m_nodeView;
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_CollectTypeTargets, views, &targets);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_ViewGraphicControl::showStack(ZT_View_StackGraphic* stack) {
    m_stack = stack;
    m_cachedLayer = nullptr;
    if (m_stack != nullptr) m_stack->setSize(m_bounds);
    if (m_nodeView != nullptr && m_stack != nullptr) m_nodeView->setRoot(m_stack->getRoot());
    redraw();
}

void ZT_ViewGraphicControl::insertAndSelect(ZT_View_StackElement* layer) {
    m_stack->insertElement(layer);
    m_stack->setSize(m_bounds);  // a new folder gets its workbench
    if (m_nodeView != nullptr) m_nodeView->redraw();
    layer->setController(this);
    if (ZT_View_StackElement* root = m_stack->getRoot()) root->deselectAll();
    layer->setSelected(true);
    m_cachedLayer = nullptr;
    redraw();
}

void ZT_ViewGraphicControl::addImageLayer(ZT_Graphic* graphic) {
    // A stack shown inside itself (directly or through another stack)
    // would paint without end: refused.
    if (auto* shown = dynamic_cast<ZT_View_StackGraphic*>(graphic);
        shown != nullptr && (shown == m_stack || shown->paintsGraphic(m_stack))) {
        ZT_STD::printv("ERROR: %s cannot show %s, which shows it", m_stack->getName(),
                       graphic->getName());
        return;
    }
    auto* layer = new ZT_View_StackImage();
    const ZT_Rect canvas = {0, 0, m_bounds.w, m_bounds.h};
    layer->setGraphic(graphic, &canvas);
    insertAndSelect(layer);
}

bool ZT_ViewGraphicControl::menuCommand(const vec2& point, int32_t value, int32_t index,
                                        ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    ZT_STD::printv("command %d %d", command, argument);
    if (value == ZT_MenuValue::GuiEdit) {
        if (command == ZT_MenuCommand::Object && argument == 0) {
            m_nodeView = dynamic_cast<ZT_View_NodeView*>(static_cast<ZT_ViewControl*>(item->data));
            ZT_STD::printv("Yay! clientNodeView = (ZT_View_NodeView*) inZT_MenuItem->data;");
            if (m_nodeView != nullptr && m_stack != nullptr)
                m_nodeView->setRoot(m_stack->getRoot());
            redraw();
            return true;
        }
        if (command == ZT_MenuCommand::Action) return true;
        return ZT_ViewControl::menuCommand(point, value, index, item);
    }
    if (value != 0) return ZT_ViewControl::menuCommand(point, value, index, item);
    if (command == ZT_EditCommand::SetGraphic ||
        (command == ZT_MenuCommand::Action && argument < 50)) {
        auto* graphic = static_cast<ZT_Graphic*>(item->data);
        if (graphic == nullptr) return true;
        ZT_STD::printv("setting EditGraphic: %s", graphic->getName());
        if (m_stack == nullptr) {
            if (argument >= 0 && argument < m_numGraphics) setGraphic(graphic, argument);
        } else {
            addImageLayer(graphic);
        }
        redraw();
        return true;
    }
    if (command != ZT_MenuCommand::Action || argument >= 504)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    if (argument >= kWheelParameterBase && argument < kWheelParameterBase + kViewParameters) {
        m_wheelParameter = argument - kWheelParameterBase;
    } else if (argument > kBlendModeBase && argument <= kBlendModeBase + 12) {
        m_blendMode = argument - kBlendModeBase;
    } else if (argument == kNewStack) {
        ZT_STD::printv("creating new StackGraphic");
        auto* stack = new ZT_View_StackGraphic(m_viewMan, 0);
        auto* root = new ZT_View_StackFolder();
        root->setController(this);
        stack->insertElement(root);
        showStack(stack);
        m_viewMan->addGraphic(stack);
    } else if (argument == kNewFolder) {
        ZT_STD::printv("creating new Folder");
        if (m_stack != nullptr) insertAndSelect(new ZT_View_StackFolder());
    } else if (argument == kEditStack) {
        showStack(dynamic_cast<ZT_View_StackGraphic*>(static_cast<ZT_Graphic*>(item->data)));
    } else if (argument == kNewFilter && m_stack != nullptr && item->text != nullptr) {
        ZT_Graphic* filter = nullptr;
        if (std::strcmp(item->text, "blur") == 0) filter = new ZT_View_StackBlur(m_viewMan, 0);
        if (std::strcmp(item->text, "hsv") == 0) filter = new ZT_View_StackHSV(m_viewMan, 0);
        if (filter != nullptr) {
            char name[32];
            std::snprintf(name, sizeof name, "%s %d",
                          std::strcmp(item->text, "blur") == 0 ? "Blur" : "HSV",
                          filter->getObjectNumber());
            filter->setName(name);
            m_viewMan->addGraphic(filter);
            addImageLayer(filter);
        }
    }
    return true;
}

// --- Script ---

void ZT_ViewGraphicControl::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    // A blend mode without a name (kept from an unknown text) writes no line.
    if (file != nullptr && m_blendMode > 0 && m_blendMode < kNumBlendModes)
        std::fprintf(file, "\nPROPERTY control='%s' name='blendMode' id='0' value='%s'", getName(),
                     ZT_BlendMode[m_blendMode]);
}

void ZT_ViewGraphicControl::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file != nullptr && m_nodeView != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientNodeView' id='1' value='%s'",
                     getName(), m_nodeView->getName());
}

void ZT_ViewGraphicControl::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    if (name == nullptr || value == nullptr) return;
    if (std::strcmp(name, "blendMode") == 0) {
        for (int32_t mode = 0; mode < kNumBlendModes; ++mode)
            if (std::strcmp(value, ZT_BlendMode[mode]) == 0) {
                m_blendMode = mode;
                return;
            }
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        const bool whole = end != value && *end == '\0' && number >= 0 && number < kNumBlendModes;
        m_blendMode = whole ? static_cast<int32_t>(number) : -1;
    } else if (std::strcmp(name, "clientNodeView") == 0) {
        ZT_Tree* found = m_viewMan != nullptr
                             ? ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), value)
                             : nullptr;
        m_nodeView = dynamic_cast<ZT_View_NodeView*>(found);
        if (m_nodeView == nullptr)
            ZT_STD::printv("WOOOPS... %s wants clientNodeView %s, but it doesn't exist...\n",
                           getName(), value);
    }
}
