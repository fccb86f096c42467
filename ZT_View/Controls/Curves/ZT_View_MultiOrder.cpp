// The wave order strip: cells, their animation and thumbnails, the mouse,
// the menus and the attachment to a multipoint editor. The strip changes
// no wave itself; every change goes through the attached editor.
#include "ZT_View/Controls/Curves/ZT_View_MultiOrder.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const ZT_PortDescriptor* multiOrderPorts() {
    static const int32_t kCurveKind[] = {0x204};
    static const int32_t kClusterKind[] = {0x304};
    static const int32_t kSelectKind[] = {k_float};
    static const int32_t kModeKind[] = {k_integer};
    static const ZT_PortDescriptor ports[ZT_View_MultiOrder::kPorts] = {
        {0, "Curve", 1, kCurveKind},
        {1, "Cluster", 1, kClusterKind},
        {2, "Select", 1, kSelectKind},
        {3, "Mode", 1, kModeKind}};
    return ports;
}

constexpr char kMultiOrderColourNames[ZT_View_MultiOrder::kColours][32] = {
    "Background", "Border", "Dot", "Line", "Text", "SelectBorder", "TweenBorder"};
constexpr char kMultiOrderGraphicNames[1][32] = {"Background"};

}  // namespace

ZT_ViewControl* ZT_View_MultiOrder::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_MultiOrder(viewMan, bounds);
    view->setFactory(&ZT_View_MultiOrder::create);
    return view;
}

ZT_View_MultiOrder::ZT_View_MultiOrder(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, multiOrderPorts(), 0, nullptr, kColours, kMultiOrderColourNames, 1,
                 kMultiOrderGraphicNames, true);
    for (int32_t k = 0; k < kCells; ++k) {
        Cell& c = m_cells[k];
        c.target = float(k) / 16.0f;
        c.rect = m_bounds;
        std::fill(c.thumb, c.thumb + kThumb, 0.5f);
    }
}

ZT_View_MultiOrder::~ZT_View_MultiOrder() {
    detach();
}

// --- Attachment ---

void ZT_View_MultiOrder::detach() {
    ZT_View_Multipoint* editor = m_editor;
    m_editor = nullptr;
    // An editor that took another strip since then keeps that one.
    if (editor != nullptr && editor->orderStrip() == this) editor->setOrderStrip(nullptr);
}

void ZT_View_MultiOrder::attach(ZT_View_Multipoint* editor) {
    detach();
    for (int32_t k = 0; k < kCells; ++k) invalidateThumbnail(k);
    m_editor = editor;
    if (m_editor != nullptr) m_editor->setOrderStrip(this);
    redraw();
}

void ZT_View_MultiOrder::editorGone(ZT_View_Multipoint* editor) {
    if (m_editor == editor) m_editor = nullptr;
}

// --- Cells ---

void ZT_View_MultiOrder::layoutCell(int32_t n) {
    const ZT_Rect& b = m_bounds;
    Cell& c = m_cells[n & 15];
    c.rect = {b.x + 3.5f + (b.w - 6.0f) * c.position, b.y + 0.5f, (b.w - 36.0f) / 16.0f,
              b.h - 1.0f};
}

void ZT_View_MultiOrder::invalidateThumbnail(int32_t n) {
    if (n < 0 || n >= kCells || m_cells[n].marked) return;
    m_cells[n].marked = true;
    ++m_pending;
}

void ZT_View_MultiOrder::selectCell(int32_t n) {
    m_selected = m_source = std::clamp(n, 0, kCells - 1);
    redraw();
}

void ZT_View_MultiOrder::resetCells() {
    for (int32_t k = 0; k < kCells; ++k) {
        m_cells[k].position = 8.0f / 17.0f;
        m_cells[k].target = float(k) / 16.0f;
        invalidateThumbnail(k);
        layoutCell(k);
    }
}

void ZT_View_MultiOrder::boundsChanged() {
    for (int32_t k = 0; k < kCells; ++k) layoutCell(k);
}

void ZT_View_MultiOrder::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    resetCells();
    ZT_ViewControl::setVisible(visible, layerMask, withSiblings);
    redraw();
}

int32_t ZT_View_MultiOrder::hitCell(const vec2& p) const {
    for (int32_t k = 0; k < kCells; ++k) {
        const ZT_Rect& r = m_cells[k].rect;
        if (p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h) return k;
    }
    return -1;
}

int32_t ZT_View_MultiOrder::dragCell(float x) const {
    for (int32_t k = 0; k < kCells; ++k) {
        const ZT_Rect& r = m_cells[k].rect;
        if (x > r.x && x - r.x < r.w) return k;
    }
    return m_selected;
}

void ZT_View_MultiOrder::markRange(int32_t a, int32_t b) {
    for (int32_t k = std::min(a, b) + 1; k < std::max(a, b); ++k) invalidateThumbnail(k);
}

// --- Timer ---

void ZT_View_MultiOrder::timer() {
    bool changed = false;
    for (int32_t k = 0; k < kCells; ++k) {
        Cell& c = m_cells[k];
        if (c.position == c.target) continue;
        const float d = c.target - c.position;
        if (std::fabs(d) > 0.01f)
            c.position += 0.4f * d;
        else if (std::fabs(d) < 0.005f)
            c.position = c.target;
        else
            c.position += d > 0.0f ? 0.005f : -0.005f;
        layoutCell(k);
        changed = true;
    }
    if (m_drag == kSelectDrag && m_source != m_selected) {
        if (m_countdown-- < 2) {
            const int32_t n = std::abs(m_selected - m_source);
            m_countdown = (3 / n + 1) / 2;
            m_source += m_selected > m_source ? 1 : -1;
            changed = true;
        }
    }
    if (m_pending > 0 && m_editor != nullptr) {
        for (int32_t k = 0; k < kCells; ++k) {
            Cell& c = m_cells[k];
            if (!c.marked) continue;
            const float* v = m_editor->getWaveSummary(k, kThumb);
            for (int32_t j = 0; j < kThumb; ++j) c.thumb[j] = 0.5f - 0.4f * v[j];
            c.marked = false;
            --m_pending;
            changed = true;
            break;
        }
    }
    if (changed) redraw();
}

// --- Mouse ---

bool ZT_View_MultiOrder::mouseDown(const vec2& point, uint32_t modifiers) {
    m_last = point;
    const int32_t hit = hitCell(point);
    if ((modifiers & ZT_Modifier::Control) != 0) {
        m_rightPressed = hit;
        if (hit >= 0 && hit != m_selected && m_viewMan != nullptr) {
            m_viewMan->beginMenu(this, &point, 0);
            const char* const titles[3] = {"Morph", "Duplicate", "Exchange"};
            for (int32_t i = 0; i < 3; ++i)
                m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, i + 1),
                                       titles[i], nullptr, 0, nullptr);
            m_viewMan->showPopupMenu(0, 0);
            return false;
        }
    }
    const bool option = (modifiers & ZT_Modifier::Option) != 0;
    const bool command = (modifiers & ZT_Modifier::Command) != 0;
    if (option && command) {
        if (hit >= 0 && m_editor != nullptr) m_editor->copyWave(m_selected, hit);
        if (hit >= 0) invalidateThumbnail(hit);
        return false;
    }
    m_drag = kSelectDrag;
    const int32_t previous = m_selected;
    m_source = m_selected;
    if (hit >= 0) {
        m_selected = hit;
        if (m_editor != nullptr) m_editor->selectWave(hit);
        redraw();
    }
    if (command) {
        m_drag = kMorphDrag;
        m_source = previous;
    } else {
        m_source = m_selected;
        if (option) {
            m_drag = kMoveDrag;
            m_cells[m_selected].target = m_cells[m_selected].position;
        }
    }
    return true;
}

void ZT_View_MultiOrder::mouseDrag(const vec2& point, uint32_t modifiers) {
    const ZT_Rect& b = m_bounds;
    const int32_t hit = dragCell(point.x);
    if (m_drag == kMoveDrag) {
        Cell& moved = m_cells[m_selected];
        moved.rect.x = std::clamp(moved.rect.x + point.x - m_last.x, b.x, b.x + b.w - moved.rect.w);
        m_dragSlot =
            b.w > 0.0f ? int32_t((moved.rect.x + moved.rect.w / 2.0f - b.x) * 16.0f / b.w) : 0;
        m_dragSlot = std::clamp(m_dragSlot, 0, kCells - 1);
        int32_t n = 0;
        for (int32_t k = 0; k < kCells; ++k) {
            if (k == m_selected) continue;
            m_cells[k].target = float(n >= m_dragSlot ? n + 1 : n) / 16.0f;
            ++n;
        }
        redraw();
    } else if (hit != m_selected) {
        m_selected = hit;
        if (m_drag == kSelectDrag) m_source = hit;
        redraw();
        if (m_editor != nullptr) m_editor->selectWave(hit);
    }
    m_last = point;
}

void ZT_View_MultiOrder::mouseUp(const vec2& point, uint32_t modifiers) {
    const ZT_Rect& b = m_bounds;
    if (m_drag == kMoveDrag) {
        const int32_t s = m_selected, t = m_dragSlot;
        const Cell kept = m_cells[s];
        const float landing = b.w > 0.0f ? (kept.rect.x - b.x) / b.w : 0.0f;
        if (s < t)
            for (int32_t k = s; k < t; ++k) m_cells[k] = m_cells[k + 1];
        else
            for (int32_t k = s; k > t; --k) m_cells[k] = m_cells[k - 1];
        if (m_editor != nullptr && s != t) {
            m_editor->moveWave(s, t);
            m_editor->selectWave(t);
        }
        m_selected = m_source = t;
        m_cells[t] = kept;
        m_cells[t].position = landing;
        for (int32_t k = 0; k < kCells; ++k) {
            m_cells[k].target = float(k) / 16.0f;
            layoutCell(k);
        }
        redraw();
    } else if (m_drag == kMorphDrag) {
        m_countdown = 2;
        if (m_editor != nullptr) {
            m_editor->morphWaves(m_source, m_selected);
            markRange(m_source, m_selected);
        }
    }
    m_drag = kSelectDrag;
}

// --- Menus ---

bool ZT_View_MultiOrder::menuCommand(const vec2& point, int32_t value, int32_t index,
                                     ZT_MenuItem* item) {
    if (item == nullptr) return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    if (value == ZT_MenuValue::GuiEdit && command == ZT_MenuCommand::Object) {
        // The entry's editor may have gone since the menu was built.
        if (ZT_View_Multipoint::isLive(item->data))
            attach(static_cast<ZT_View_Multipoint*>(item->data));
        return true;
    }
    if (value == 0 && command == ZT_MenuCommand::Action && m_rightPressed >= 0) {
        const int32_t r = m_rightPressed;
        switch (ZT_ControlMenus::itemArgument(item)) {
            case kMorph:
                m_countdown = 2;
                m_source = r;
                if (m_editor != nullptr) {
                    m_editor->morphWaves(r, m_selected);
                    markRange(r, m_selected);
                }
                break;
            case kDuplicate:
                if (m_editor != nullptr) m_editor->copyWave(m_selected, r);
                invalidateThumbnail(r);
                break;
            case kExchange:
                if (m_editor != nullptr) m_editor->moveWave(m_selected, r);
                invalidateThumbnail(m_selected);
                invalidateThumbnail(r);
                break;
            default:
                return ZT_ViewControl::menuCommand(point, value, index, item);
        }
        redraw();
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_View_MultiOrder::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t sub = m_viewMan->addSubMenu(0, "Attach MultiPoint", nullptr, true);
    ZT_ViewTypeTargets ask = {};
    std::snprintf(ask.type, sizeof ask.type, "%s", ZT_View_Multipoint::kTypeName);
    ask.current = m_editor;
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_CollectTypeTargets, sub, &ask);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_MultiOrder::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    if (id == ZT_ViewMessage_PaneLayerSwitched && sender != nullptr &&
        sender == static_cast<ZT_Object*>(m_editor)) {
        m_selected = m_source = std::clamp(argument, 0, kCells - 1);
        redraw();
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// --- Script ---

void ZT_View_MultiOrder::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file == nullptr || m_editor == nullptr) return;
    std::fprintf(file, "\nPROPERTY control='%s' name='clientmultipoint' id='1' value='%s'",
                 escapeScriptValue(m_name).c_str(), escapeScriptValue(m_editor->getName()).c_str());
}

void ZT_View_MultiOrder::setProperty(const char* name, int32_t index, const char* value) {
    if (name == nullptr || value == nullptr || std::strcmp(name, "clientmultipoint") != 0)
        return ZT_ViewControl::setProperty(name, index, value);
    detach();
    ZT_Tree* node = m_viewMan != nullptr
                        ? ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), value)
                        : nullptr;
    auto* editor = dynamic_cast<ZT_View_Multipoint*>(node);
    if (editor == nullptr) {
        ZT_STD::printv("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", m_name,
                       value);
        for (int32_t k = 0; k < kCells; ++k) invalidateThumbnail(k);
        return;
    }
    attach(editor);
}

// --- Painting ---

void ZT_View_MultiOrder::draw(ZT_Context* context) {
    if (ZT_Graphic* graphic = getGraphic(0)) {
        ZT_Rect r = m_bounds;
        graphic->paintSimple(context, &r, 0.0f);
    }
    ZT_Colour* fill = getColour(kBackground);
    if (fill == nullptr && m_viewMan != nullptr) fill = m_viewMan->getColour("trans black");
    ZT_Colour* border = getColour(kBorder);
    if (border == nullptr && m_viewMan != nullptr) border = m_viewMan->getColour("grey");
    ZT_Colour* selected = getColour(kSelectBorder);
    if (selected == nullptr && m_viewMan != nullptr) selected = m_viewMan->getColour("orange");
    ZT_Colour* tween = getColour(kTweenBorder);
    if (tween == nullptr && m_viewMan != nullptr) tween = m_viewMan->getColour("yellow");
    const int32_t lo = std::min(m_selected, m_source), hi = std::max(m_selected, m_source);
    const auto paintCell = [&](int32_t k) {
        const Cell& c = m_cells[k];
        ZT_Rect r = c.rect;
        if (fill != nullptr) context->setColour(fill);
        context->fillRect(&r);
        ZT_Colour* frame = k == m_selected ? selected : (k >= lo && k <= hi ? tween : border);
        if (frame != nullptr) context->setColour(frame);
        context->strokeRect(&r, 1.0f);
        vec2 previous = {r.x + 1.0f, r.y + 1.0f + c.thumb[0] * (r.h - 2.0f)};
        for (int32_t j = 1; j < kThumb; ++j) {
            vec2 next = {r.x + 1.0f + float(j) * (r.w - 2.0f) / 19.0f,
                         r.y + 1.0f + c.thumb[j] * (r.h - 2.0f)};
            context->drawLine(&previous, &next, 0.5f);
            previous = next;
        }
    };
    for (int32_t k = 0; k < kCells; ++k)
        if (k != m_selected) paintCell(k);
    paintCell(m_selected);
}
