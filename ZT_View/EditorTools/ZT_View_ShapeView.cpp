#include "ZT_View/EditorTools/ZT_View_ShapeView.h"

#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Shapes/ZT_CaptionRect.h"
#include "ZT_View/Shapes/ZT_LolliRect.h"
#include "ZT_View/Shapes/ZT_RoundRect.h"
#include "ZT_View/Shapes/ZT_Shape.h"
#include "ZT_View/Shapes/ZT_ShapeCirc.h"
#include "ZT_View/Shapes/ZT_ShapeHexaRect.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZT_View/Shapes/ZT_ShapeRotateTri.h"
#include "ZT_View/Shapes/ZT_ShapeStar.h"
#include "ZT_View/Shapes/ZT_ShapeTickRing.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

const int32_t kShapeLabPortTypes[] = {1, 2};
const ZT_PortDescriptor kShapeLabListeners[] = {{0, "Value", 2, kShapeLabPortTypes},
                                                {1, "Preview Width", 2, kShapeLabPortTypes},
                                                {2, "Preview Height", 2, kShapeLabPortTypes}};
const char kShapeLabColours[1][32] = {"Background"};
const char kShapeLabGraphics[1][32] = {"Background"};
constexpr uint32_t kShapeLabFrame = 0xFFFFFF40;
constexpr uint32_t kShapeLabText = 0xFFFFFFC0;

int32_t shapeItemId(int32_t command, int32_t argument) {
    return static_cast<int32_t>((static_cast<uint32_t>(argument) << 16) |
                                (static_cast<uint32_t>(command) & 0xFFFFu));
}

// The "create new" entries in menu order, with their kinds' arguments.
struct NewShapeEntry {
    const char* title;
    int32_t argument;
};
const NewShapeEntry kNewShapes[] = {{"Circ Shape", 1},     {"Ticks", 7},        {"Rot Triangle", 2},
                                    {"Star Shape", 6},     {"Rounded Rect", 3}, {"Lolli Rect", 4},
                                    {"Captioned Rect", 5}, {"Hexrect", 8}};

ZT_Shape* makeShape(ZT_ViewMan* vm, int32_t kind) {
    const int32_t setup = vm->getCurrentGraphicPath();
    switch (kind) {
        case 1:
            return new ZT_ShapeCirc(vm, setup);
        case 2:
            return new ZT_ShapeRotateTri(vm, setup);
        case 3:
            return new ZT_RoundRect(vm, setup);
        case 4:
            return new ZT_LolliRect(vm, setup);
        case 5:
            return new ZT_CaptionRect(vm, setup);
        case 6:
            return new ZT_ShapeStar(vm, setup);
        case 7:
            return new ZT_ShapeTickRing(vm, setup);
        case 8:
            return new ZT_ShapeHexaRect(vm, setup);
        default:
            return nullptr;
    }
}

}  // namespace

ZT_ViewControl* ZT_View_ShapeView::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* lab = new ZT_View_ShapeView(viewMan, bounds);
    lab->setFactory(&ZT_View_ShapeView::create);
    return lab;
}

ZT_View_ShapeView::ZT_View_ShapeView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType("ShapeView");
    declareSlots(0, 0, nullptr, 3, kShapeLabListeners, 1, kShapeLabColours, 1, kShapeLabGraphics,
                 false);
    boundsChanged();
}

ZT_View_ShapeView::~ZT_View_ShapeView() {
    delete m_offscreen;
}

void ZT_View_ShapeView::boundsChanged() {
    const float x = m_bounds.x, y = m_bounds.y, w = m_bounds.w, h = m_bounds.h;
    const float s = std::min(w, h - kStripHeight);
    const float l = std::floor((w - s) / 2);
    m_previews[0] = {x, y, s, s};
    m_previews[1] = {x + l, y, s, s};
    m_previews[2] = {x + 2 * l, y, s, s};
    m_strip = {x, y + h - kStripHeight, w, kStripHeight};
    if (m_viewMan == nullptr || w < 1 || h < 1) return;
    if (m_offscreen != nullptr)
        m_offscreen->setSize(static_cast<int>(w), static_cast<int>(h));
    else
        m_offscreen =
            m_viewMan->createGraphicsContext(static_cast<int32_t>(w), static_cast<int32_t>(h));
}

ZT_Rect ZT_View_ShapeView::middlePreviewDrawn() const {
    const ZT_Rect& m = m_previews[1];
    const float dx = std::round(0.4f * m.w * (1 - m_values[1]));
    const float dy = std::round(0.4f * m.h * (1 - m_values[2]));
    return {m.x + dx, m.y + dy, m.w - 2 * dx, m.h - 2 * dy};
}

std::string ZT_View_ShapeView::shapeStateText(ZT_Shape* shape) {
    std::ostringstream text;
    text << (shape->isPersistent() ? 1 : 0) << '\n';
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    const int n = shape->getPropertyList(list);
    for (int i = 0; i < n; ++i) text << list[i].formatValue() << '\n';
    for (int i = 0; i < shape->getNumColours(); ++i) {
        const ZT_Colour* c = shape->getShapeColour(i);
        text << (c != nullptr ? c->getName() : "") << '\n';
    }
    return text.str();
}

void ZT_View_ShapeView::restoreShapeState(ZT_ViewMan* viewMan, ZT_Shape* shape,
                                          const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return;
    shape->setBuiltInFlags(true, line != "1", false);
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    const int n = shape->getPropertyList(list);
    for (int i = 0; i < n && std::getline(in, line); ++i) list[i].parseValue(line.c_str());
    for (int i = 0; i < shape->getNumColours() && std::getline(in, line); ++i)
        shape->setShapeColour(
            i, line.empty() || viewMan == nullptr ? nullptr : viewMan->getColour(line.c_str()));
    if (viewMan != nullptr) {
        if (ZT_ViewControl* root = viewMan->getRootControl())
            root->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_GraphicChanged, 0, shape);
        viewMan->redrawAll();
    }
}

namespace {

ZT_UndoObject* makeShapeUndo(ZT_ViewMan* vm, const char* label, ZT_Shape* shape) {
    return new ZT_TextStateUndo(
        vm, label, [shape] { return ZT_View_ShapeView::shapeStateText(shape); },
        [vm, shape](const std::string& t) { ZT_View_ShapeView::restoreShapeState(vm, shape, t); });
}

}  // namespace

void ZT_View_ShapeView::selectShape(ZT_Shape* shape) {
    m_shape = shape;
    if (shape != nullptr) {
        m_parameterCount = shape->getNumParameters();
        setLabelText(shape->getName());
    } else {
        m_parameterCount = 0;
        setLabelText("shape lab");
    }
    updateColourViews();
    redraw();
}

void ZT_View_ShapeView::updateColourViews() {
    if (m_viewMan == nullptr) return;
    ZT_ViewControl* root = m_viewMan->getRootControl();
    for (int32_t i = 0; i < ZT_Shape::kMaxColours; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "*i*Col_Co%d", i + 1);
        auto* view = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, name));
        if (view == nullptr) {
            ZT_STD::printv("no colour view %s", name);
            continue;
        }
        ZT_Colour* colour = nullptr;
        if (m_shape != nullptr && i < m_shape->getNumColours()) {
            ZT_STD::printv("setting colour for shape c #%d", i);
            colour = m_shape->getShapeColour(i);
        }
        view->receiveMessage(this, ZT_ViewMessage_ColourViewSelectColour, i, colour);
    }
}

void ZT_View_ShapeView::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    switch (id) {
        case ZT_ViewMessage_GraphicChanged:
            if (data != nullptr && data == m_shape) redraw();
            break;
        case ZT_ViewMessage_ColourAnswer: {
            auto* colour = dynamic_cast<ZT_Colour*>(sender);
            if (colour != nullptr && m_viewMan != nullptr) {
                ZT_STD::printv("reply from %s", colour->getName());
                for (int32_t i = 0; i < m_numColourMenus; ++i)
                    m_viewMan->addMenuItem(m_firstColourMenu + i,
                                           shapeItemId(kShapeColourCommand, i), colour->getName(),
                                           nullptr, ZT_MenuItem::kOwnedText, colour);
            }
            break;
        }
        case ZT_ViewMessage_GraphicAnswer: {
            auto* graphic = dynamic_cast<ZT_Shape*>(sender);
            if (graphic != nullptr && graphic->getKind() == ZT_Graphic::kKindShape &&
                m_viewMan != nullptr)
                m_viewMan->addMenuItem(m_selectMenu, kSelectShapeCommand, graphic->getName(),
                                       nullptr, ZT_MenuItem::kOwnedText, graphic);
            break;
        }
        case ZT_ViewMessage_SetColourAndInspect:
            if (m_shape != nullptr && argument >= 0 && argument < m_shape->getNumColours() &&
                m_viewMan != nullptr) {
                m_viewMan->addUndoObject(makeShapeUndo(m_viewMan, "shape colour", m_shape));
                m_shape->setShapeColour(argument, static_cast<ZT_Colour*>(data));
                m_viewMan->closeUndoGroup();
                redraw();
            }
            return;  // the lab's own slots are not what the colour views edit
        default:
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_ShapeView::listenerValueChanged(int32_t port, void* value) {
    if (port >= 0 && port < 3 && value != nullptr) {
        std::memcpy(&m_values[port], value, sizeof(float));
        const ZT_Rect& m = m_previews[1];
        if (m_shape != nullptr && port == 1)
            m_shape->setWidth(std::round(m_values[1] * 0.8f * m.w + 0.2f * m.w));
        if (m_shape != nullptr && port == 2)
            m_shape->setHeight(std::round(m_values[2] * 0.8f * m.h + 0.2f * m.h));
    }
    redraw();
}

bool ZT_View_ShapeView::mouseDown(const vec2& point, uint32_t) {
    const ZT_Rect& s = m_strip;
    if (m_shape != nullptr && m_parameterCount > 0 && point.x >= s.x && point.x <= s.x + s.w &&
        point.y >= s.y && point.y <= s.y + s.h) {
        m_lastMouse = point;
        const auto cell = static_cast<int32_t>((point.x - s.x) * m_parameterCount / s.w);
        m_selectedParameter = std::clamp(cell, 0, m_parameterCount - 1);
        // The drag's undo step; the view manager closes it at the release.
        if (m_viewMan != nullptr)
            m_viewMan->addUndoObject(makeShapeUndo(m_viewMan, "shape parameter", m_shape));
        m_shape->changeParameter(m_selectedParameter, 0);
        return true;
    }
    m_selectedParameter = -1;
    showLabMenu(point);
    return false;
}

void ZT_View_ShapeView::dragStep(const vec2& point) {
    if (m_selectedParameter >= 0) {
        const float delta = m_lastMouse.y - point.y;
        if (delta != 0 && m_shape != nullptr) {
            m_shape->changeParameter(m_selectedParameter, delta);
            redraw();
        }
    }
    m_lastMouse = point;
}

void ZT_View_ShapeView::mouseDrag(const vec2& point, uint32_t) {
    dragStep(point);
}

void ZT_View_ShapeView::mouseUp(const vec2& point, uint32_t) {
    dragStep(point);
}

void ZT_View_ShapeView::showLabMenu(const vec2& point) {
    ZT_ViewMan* vm = m_viewMan;
    if (vm == nullptr) return;
    vm->beginMenu(this, &point, 0);
    const int32_t create = vm->addSubMenu(0, "create new", nullptr, false);
    for (const NewShapeEntry& e : kNewShapes)
        vm->addMenuItem(create, shapeItemId(ZT_MenuCommand::Action, e.argument), e.title, nullptr,
                        0, nullptr);
    m_selectMenu = vm->addSubMenu(0, "select shape", nullptr, false);
    sendMessage(ZT_ViewMask_Graphics, ZT_ViewMessage_Reply, ZT_ViewMessage_GraphicAnswer,
                &m_selectMenu);
    m_numColourMenus = 0;
    if (m_shape != nullptr && m_shape->getNumColours() > 0) {
        const int32_t shapeMenu = vm->addSubMenu(0, m_shape->getName(), nullptr, true);
        for (int32_t i = 0; i < m_shape->getNumColours(); ++i) {
            char title[24];
            std::snprintf(title, sizeof title, "colour %d", i + 1);
            const int32_t sub = vm->addSubMenu(shapeMenu, title, nullptr, true);
            if (i == 0) m_firstColourMenu = sub;
            vm->addMenuItem(sub, shapeItemId(kShapeColourCommand, i), "no colour", nullptr, 0,
                            nullptr);
            ++m_numColourMenus;
        }
        sendMessage(ZT_ViewMask_Colours, ZT_ViewMessage_Reply, ZT_ViewMessage_ColourAnswer,
                    &m_firstColourMenu);
    }
    vm->addMenuItem(
        0, shapeItemId(ZT_MenuCommand::Action, kPreferNativeDrawing), "prefer native drawing",
        nullptr, ZT_MenuItem::kCheckable | (m_preferNative ? ZT_MenuItem::kChecked : 0u), nullptr);
    vm->showPopupMenu(0, 0);
}

bool ZT_View_ShapeView::menuCommand(const vec2& point, int32_t value, int32_t index,
                                    ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    ZT_ViewMan* vm = m_viewMan;
    if (value != 0 || vm == nullptr) return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (command == ZT_MenuCommand::Action && argument == kPreferNativeDrawing) {
        m_preferNative = !m_preferNative;
        redraw();
        return true;
    }
    if (command == ZT_MenuCommand::Action) {
        ZT_Shape* shape = makeShape(vm, argument);
        if (shape == nullptr) return true;
        shape->setPathId(1);
        // Persistent, so that the script writes it; the undo step takes it
        // out of the script again.
        shape->setBuiltInFlags(true, true, false);
        vm->addGraphic(shape);
        vm->addUndoObject(makeShapeUndo(vm, "new shape", shape));
        shape->setBuiltInFlags(true, false, false);
        vm->closeUndoGroup();
        m_shape = shape;
        m_parameterCount = shape->getNumParameters();
        setLabelText(shape->getName());
        redraw();
        return true;
    }
    if (command == kSelectShapeCommand) {
        selectShape(static_cast<ZT_Shape*>(item->data));
        return true;
    }
    if (command == kShapeColourCommand) {
        if (m_shape != nullptr && argument >= 0 && argument < m_shape->getNumColours()) {
            vm->addUndoObject(makeShapeUndo(vm, "shape colour", m_shape));
            m_shape->setShapeColour(argument, static_cast<ZT_Colour*>(item->data));
            vm->closeUndoGroup();
            updateColourViews();
            redraw();
        }
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_View_ShapeView::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_ShapeView::draw(ZT_Context* context) {
    if (m_preferNative || m_offscreen == nullptr) {
        if (context == nullptr) {
            ZT_STD::printv("Woops, inContext == NULL");
            return;
        }
        drawInto(context);
        return;
    }
    // At the window's scale, drawn into with the view's coordinates.
    m_offscreen =
        ZT_OffscreenArea::fit(m_viewMan, m_offscreen, m_bounds, context->getScaleFactor());
    m_offscreen->clear();
    drawInto(m_offscreen);
    ZT_OffscreenArea::drawInto(m_offscreen, m_bounds, context, 0);
}

void ZT_View_ShapeView::drawInto(ZT_Context* context) {
    if (ZT_Graphic* background = getGraphic(0)) background->paintSimple(context, &m_bounds, 0.0f);
    if (ZT_Colour* background = getColour(0)) {
        ZT_Rect inset = {m_bounds.x + 1, m_bounds.y + 1, m_bounds.w - 2, m_bounds.h - 2};
        context->setColour(background);
        context->fillRect(&inset);
    }
    if (m_shape == nullptr) {
        context->setFontSize(24);
        context->setColourRGBA32(kShapeLabFrame);
        ZT_Rect text = m_bounds;
        context->drawText("no shape selected", &text, 1, 1);
        return;
    }
    context->setFontSize(8);
    const ZT_Rect& l = m_previews[0];
    ZT_Rect previews[3] = {
        {l.x - 0.7f, l.y - 0.7f, l.w + 1.4f, l.h + 1.4f}, m_previews[2], middlePreviewDrawn()};
    const float values[3] = {0.0f, 1.0f, m_values[0]};
    for (int32_t i = 0; i < 3; ++i) {
        context->setColourRGBA32(kShapeLabFrame);
        context->strokeRect(&previews[i], 1.0f);
        m_shape->paintSimple(context, &previews[i], values[i]);
    }
    if (m_parameterCount <= 0) return;
    const float cell = m_strip.w / static_cast<float>(m_parameterCount);
    for (int32_t i = 0; i < m_parameterCount; ++i) {
        ZT_Rect r = {m_strip.x + i * cell, m_strip.y, cell, kStripHeight};
        context->setColourRGBA32(kShapeLabFrame);
        context->strokeRect(&r, 1.0f);
        context->setColourRGBA32(kShapeLabText);
        context->drawText(m_shape->getParameterName(i), &r, 1, 1);
    }
}
