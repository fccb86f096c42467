// The segment envelope editor's block, ports, strip geometry, hit tests,
// mouse, wheel, menus, shape buttons and magnifier links. The rules of the
// module:
// - the control edits `*m_envelope`: its own block, or on a magnifier the
//   main envelope's block in place; every edit sends the whole block and
//   redraws the main envelope and the magnifier with it;
// - the values of a segment live at its start step; step 0 always counts
//   as a start, whatever the block's mark says;
// - the editor clamps only what it writes: values from the engine are
//   drawn as they come.
#include "ZT_View/Controls/Curves/ZT_View_SegmentEnvelope.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const ZT_PortDescriptor* segmentEnvelopePorts() {
    static const int32_t kComplex[] = {k_complex};
    static const ZT_PortDescriptor ports[1] = {{0, "Envelope", 1, kComplex}};
    return ports;
}

const ZT_PortDescriptor* segmentEnvelopeListeners() {
    static const int32_t kAny[] = {0, 1, 2};
    static const ZT_PortDescriptor ports[3] = {
        {0, "Saw Shape", 3, kAny}, {1, "Square Shape", 3, kAny}, {2, "Triangle Shape", 3, kAny}};
    return ports;
}

constexpr char kSegmentEnvelopeColourNames[ZT_View_SegmentEnvelope::kColours][32] = {
    "Background",   "Border", "SeglineLeft", "SeglineRight", "Line",
    "LineSelected", "Fill",   "Tool",        "ToolSelected"};
constexpr char kSegmentEnvelopeGraphicNames[1][32] = {"Background"};
constexpr char kSegmentEnvelopeProfileNames[][32] = {"select only", "level+select", "hover tools",
                                                     "mouse all",   "mouse+menu",   ""};
constexpr int32_t kSegmentEnvelopeSteps = ZT_SegmentEnvelopeBlock::kSteps;

bool segmentEnvelopeInRect(const vec2& p, const ZT_Rect& r) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

std::vector<ZT_View_SegmentEnvelope*>& ZT_View_SegmentEnvelope::liveControls() {
    ZT_AssertNotInRender();
    // A process-wide object (ZT_ProcessLifetime.h): an editor that a host
    // closes after the module's static destructors still leaves it.
    static ZT_Platform::ProcessObject<std::vector<ZT_View_SegmentEnvelope*>> controls;
    return *controls;
}

ZT_ViewControl* ZT_View_SegmentEnvelope::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_SegmentEnvelope(viewMan, bounds);
    view->setFactory(&ZT_View_SegmentEnvelope::create);
    return view;
}

ZT_View_SegmentEnvelope::ZT_View_SegmentEnvelope(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds), m_own(ZT_SegmentEnvelopeBlock::makeDefault()) {
    nameAfterType(kTypeName);
    declareSlots(0, 1, segmentEnvelopePorts(), 3, segmentEnvelopeListeners(), kColours,
                 kSegmentEnvelopeColourNames, 1, kSegmentEnvelopeGraphicNames, false);
    liveControls().push_back(this);
}

ZT_View_SegmentEnvelope::~ZT_View_SegmentEnvelope() {
    // Every link to this control goes: a magnifier of a dying main envelope
    // edits its own block again.
    auto& live = liveControls();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (ZT_View_SegmentEnvelope* other : live) {
        if (other->m_magnifier == this) other->m_magnifier = nullptr;
        if (other->m_main == this) {
            other->m_main = nullptr;
            other->m_envelope = &other->m_own;
            other->m_magnifyStep = other->m_selected = -1;
        }
    }
}

int ZT_View_SegmentEnvelope::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    int n = ZT_ViewControl::getPropertyList(list);
    list[n++] = D::makeInteger("usage profile", &m_profile, 0, 4, kHoverTools, 1,
                               kSegmentEnvelopeProfileNames);
    // Each listed default is the initial value, so that any other value,
    // 80 included, is written and reads back as written.
    list[n++] = D::makeFloat("handle width", &m_handleWidth, 8, 100, 20, 1);
    list[n++] = D::makeFloat("handle height", &m_handleHeight, 4, 100, 10, 1);
    list[n++] = D::makeFloat("tool size", &m_toolSize, 10, 100, 10, 1);
    list[n++] = D::makeFloat("magnify inset", &m_magnifyInset, 0, 200, 40, 1);
    list[n++] = D::makeFloat("hexagonClip", &m_hexagonClip, 0, 50, 0, 0.1f);
    return n;
}

ZT_View_SegmentEnvelope::Gestures ZT_View_SegmentEnvelope::gesturesOf(int32_t profile) {
    Gestures g;
    g.highlightHover = profile == kSelectOnly || profile == kLevelSelect;
    g.handles = profile != kSelectOnly;
    g.tools = profile == kHoverTools;
    g.sweep = profile == kLevelSelect || profile == kHoverTools;
    g.pressCurves = profile == kMouseAll || profile == kMouseMenu;
    return g;
}

// --- Values ---

void ZT_View_SegmentEnvelope::setParameterValue(int32_t n, void* value) {
    if (n == 0 && value != nullptr && value != m_envelope) {
        // At most the parameter's size: a shorter parameter keeps the rest
        // of the editor's block.
        const ZT_parameter* p = getParamInfo(0);
        const float size = p != nullptr ? p->maxValue : float(sizeof(ZT_SegmentEnvelopeBlock));
        const size_t bytes = size >= float(sizeof(ZT_SegmentEnvelopeBlock))
                                 ? sizeof(ZT_SegmentEnvelopeBlock)
                                 : (size > 0.0f ? static_cast<size_t>(size) : 0);
        std::memcpy(m_envelope, value, bytes);
    }
    ZT_ViewControl::setParameterValue(n, value);
    updateShapeButtons();
}

void ZT_View_SegmentEnvelope::sendParameterValue(int32_t n, void* value) {
    const ZT_parameter* p = getParamInfo(n);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return;
    door->view_setParameter(p->ParamID, value);
    updateValueText(n, value);
}

void ZT_View_SegmentEnvelope::recordParameterUndo() {
    if (ZT_parameter* p = getParamInfo(0); p != nullptr && m_viewMan != nullptr)
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", p, this));
}

void ZT_View_SegmentEnvelope::redrawLinked() {
    redraw();
    if (m_main != nullptr) m_main->redraw();
    if (m_magnifier != nullptr) m_magnifier->redraw();
}

void ZT_View_SegmentEnvelope::sendAndRedraw() {
    if (bound()) changeParameterValue(0, m_envelope);
    redrawLinked();
}

void ZT_View_SegmentEnvelope::updateShapeButtons() {
    m_updating = true;
    const int32_t shape =
        m_selected >= 0 && m_selected < kSegmentEnvelopeSteps ? m_envelope->shape[m_selected] : -1;
    for (int32_t i = 0; i < 3; ++i) {
        ZT_ViewControl_PortInstance* target = getListener(i);
        if (target == nullptr || target->owner == nullptr) continue;
        float v = shape == i ? 1.0f : 0.0f;
        target->owner->setParameterValue(target->descriptor->portId, &v);
    }
    m_updating = false;
}

void ZT_View_SegmentEnvelope::listenerValueChanged(int32_t i, void* value) {
    if (m_updating || value == nullptr || i < 0 || i > 2) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    if (v != 0.0f) {
        if (m_selected < 0) {
            ZT_STD::printv(
                "ZT_View_SegmentEnvelope::listenerValueChanged but selectedSegment is -1");
        } else if (m_selected < kSegmentEnvelopeSteps) {
            if (bound()) recordParameterUndo();
            m_envelope->shape[m_selected] = i;
            if (bound()) changeParameterValue(0, m_envelope);
            redrawLinked();
        }
    }
    // The three buttons are a radio group: a lit button switched off is lit
    // again.
    updateShapeButtons();
}

// --- Geometry ---

float ZT_View_SegmentEnvelope::stepWidth() const {
    const float w = m_bounds.w;
    if (m_magnifyStep < 0) return w / 32.0f;
    const double m = std::min(double(w) / 4.0, double(m_magnifyInset));
    return static_cast<float>(double(w) / 4.0 - m / 2.0);
}

float ZT_View_SegmentEnvelope::stripLeft() const {
    if (m_magnifyStep < 0) return m_bounds.x;
    const float m = std::min(m_bounds.w / 4.0f, m_magnifyInset);
    return m_bounds.x + m - static_cast<float>(m_magnifyStep / 4 * 4) * stepWidth();
}

ZT_Rect ZT_View_SegmentEnvelope::segmentRect(int32_t k) const {
    const float s = stepWidth(), x0 = stripLeft();
    int32_t n = 1;
    if (k >= 0 && k < kSegmentEnvelopeSteps) {
        if (!m_envelope->segmentActive(k))
            ZT_STD::printv("!Envelope->segmentActive( inSegment ) %d", k);
        const int32_t q = k % 4;
        if (q != 3)
            while (n < 4 - q && m_envelope->active[k + n] <= 0) ++n;
    }
    return {x0 + float(k) * s, m_bounds.y, float(n) * s, m_bounds.h};
}

int32_t ZT_View_SegmentEnvelope::segmentAt(const vec2& p, bool xOnly) const {
    const float s = stepWidth(), x0 = stripLeft();
    int32_t start = 0;
    for (int32_t i = 0; i < kSegmentEnvelopeSteps; ++i) {
        if (m_envelope->segmentActive(i)) start = i;
        const float left = x0 + float(i) * s, right = x0 + float(i + 1) * s;
        const bool inside = xOnly ? p.x >= left && p.x < right
                                  : segmentEnvelopeInRect(p, {left, m_bounds.y, s, m_bounds.h});
        if (inside) return start;
    }
    return -1;
}

int32_t ZT_View_SegmentEnvelope::hitTest(const vec2& p, int32_t k) const {
    if (k < 0 || k >= kSegmentEnvelopeSteps) return kNothing;
    const ZT_Rect R = segmentRect(k);
    if (!segmentEnvelopeInRect(p, R)) return kNothing;
    const float hw = m_handleWidth, hh = m_handleHeight, T = m_toolSize;
    if (gestures().handles) {
        const float ys = R.y + (1.0f - m_envelope->startLevel[k]) * (R.h - hh) - 4.0f;
        if (p.x <= R.x + hw && p.y >= ys && p.y <= ys + hh + 8.0f) return kStartHandle;
        const float ye = R.y + (1.0f - m_envelope->endLevel[k]) * (R.h - hh) - 4.0f;
        if (p.x >= R.x + R.w - hw && p.x <= R.x + R.w && p.y >= ye && p.y <= ye + hh + 8.0f)
            return kEndHandle;
    }
    if (gestures().tools) {
        const float a = (R.h - 3.0f * T) / 4.0f, tx = R.x + (R.w - T) / 2.0f;
        const float tops[3] = {R.y + a, R.y + 2.0f * a + T, R.y + 3.0f * a + 2.0f * T};
        for (int32_t i = 0; i < 3; ++i)
            if (segmentEnvelopeInRect(p, {tx, tops[i], T, T})) return kShapeTool + i;
    }
    return kNothing;
}

// --- Magnifier ---

void ZT_View_SegmentEnvelope::setMagnifyStep(ZT_View_SegmentEnvelope* magnifier,
                                             ZT_View_SegmentEnvelope* main, int32_t step) {
    ZT_STD::printv("ZT_View_SegmentEnvelope::setMagnifyStep %d", step);
    if (magnifier == nullptr || main == nullptr) return;
    magnifier->m_main = main;
    magnifier->m_magnifyStep = step;
    magnifier->m_selected = step;
    magnifier->m_envelope = main->m_envelope;
    if (step >= 0) {
        magnifier->notifyParentIfHidden();
        magnifier->redraw();
        magnifier->updateShapeButtons();
    }
}

void ZT_View_SegmentEnvelope::setMagnifier(ZT_View_SegmentEnvelope* magnifier) {
    // A magnifier that is replaced goes back to its own block, so that no
    // control keeps a link this one does not know of.
    if (m_magnifier != nullptr && m_magnifier != magnifier && m_magnifier->m_main == this) {
        m_magnifier->m_main = nullptr;
        m_magnifier->m_envelope = &m_magnifier->m_own;
        m_magnifier->m_magnifyStep = m_magnifier->m_selected = -1;
        m_magnifier->redraw();
    }
    m_magnifier = magnifier;
}

void ZT_View_SegmentEnvelope::selectAndMagnify(int32_t k) {
    if (m_main == nullptr) return;
    m_main->m_selected = k;
    setMagnifyStep(this, m_main, k);
    redraw();
    m_main->redraw();
    updateShapeButtons();
    m_main->updateShapeButtons();
}

// --- Mouse ---

bool ZT_View_SegmentEnvelope::mouseDown(const vec2& point, uint32_t modifiers) {
    m_hovered = -1;
    m_press = point;
    m_dragMode = kNothing;
    const int32_t k = segmentAt(point);
    if (m_main != nullptr && k != m_magnifyStep) {
        if (k >= 0) selectAndMagnify(k);
        return false;
    }
    m_dragSegment = k;
    m_dragMode = hitTest(point, k);
    const bool control = (modifiers & ZT_Modifier::Control) != 0;
    if (control && m_profile == kMouseAll) {
        m_dragMode = kRatchetTool;
    } else if (control && m_profile == kMouseMenu) {
        return showShapeMenu(point);
    } else if (m_dragMode == kNothing && gestures().pressCurves) {
        m_dragMode = kCurveTool;
    }
    m_sweep = false;
    const float H = m_bounds.h;
    const int32_t at = std::clamp(k, 0, kSegmentEnvelopeSteps - 1);
    const ZT_SegmentEnvelopeBlock& e = *m_envelope;
    switch (m_dragMode) {
        case kNothing:
            if (m_magnifier == nullptr) return false;
            m_dragMode = kSelectDrag;
            m_sweep = true;
            dragStep(point);
            return true;
        case kStartHandle:
            m_dragStart = H * e.startLevel[at];
            m_sweep = gestures().sweep;
            break;
        case kEndHandle:
            m_dragStart = H * e.endLevel[at];
            m_sweep = gestures().sweep;
            break;
        case kShapeTool:
            m_dragStart = float(e.shape[at]) * 20.0f + 10.0f;
            break;
        case kCurveTool:
            m_dragStart = H * e.curve[at];
            m_rising = e.endLevel[at] > e.startLevel[at];
            break;
        case kRatchetTool:
            m_dragStart = H * e.ratchet[at];
            break;
        default:
            break;
    }
    m_hovered = -1;
    redraw();
    if (m_main != nullptr) m_main->redraw();
    return true;
}

void ZT_View_SegmentEnvelope::dragStep(const vec2& p) {
    const float H = m_bounds.h;
    const float dy = m_press.y - p.y;
    float v = H != 0.0f ? (m_dragStart + dy) / H : 0.0f;
    if (m_dragMode == kCurveTool && m_rising) v = H != 0.0f ? (m_dragStart - dy) / H : 0.0f;
    const int32_t t = m_sweep ? segmentAt(p, true) : m_dragSegment;
    if (t < 0 || t >= kSegmentEnvelopeSteps) return;
    ZT_SegmentEnvelopeBlock& e = *m_envelope;
    switch (m_dragMode) {
        case kStartHandle:
            e.startLevel[t] = std::clamp(v, 0.0f, 1.0f);
            break;
        case kEndHandle:
            e.endLevel[t] = std::clamp(v, 0.0f, 1.0f);
            break;
        case kShapeTool:
            e.shape[t] = static_cast<int32_t>(std::clamp(v, 0.0f, 2.999f));
            updateShapeButtons();
            break;
        case kCurveTool:
            e.curve[t] = std::clamp(v, -1.0f, 1.0f);
            break;
        case kRatchetTool:
            e.ratchet[t] = std::clamp(v, 1.0f, 4.0f);
            ZT_STD::printv("ratchet: %f", double(e.ratchet[t]));
            break;
        case kSelectDrag:
            if (m_magnifier == nullptr) return;
            m_selected = t;
            m_hovered = -1;
            setMagnifyStep(m_magnifier, this, t);
            updateShapeButtons();
            redraw();
            return;
        default:
            break;
    }
    sendAndRedraw();
}

void ZT_View_SegmentEnvelope::mouseDrag(const vec2& point, uint32_t modifiers) {
    dragStep(point);
}

void ZT_View_SegmentEnvelope::mouseUp(const vec2& point, uint32_t modifiers) {
    dragStep(point);
}

void ZT_View_SegmentEnvelope::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    const int32_t k = segmentAt(point);
    if (k < 0) return;
    if (m_main != nullptr && k != m_magnifyStep) {
        selectAndMagnify(k);
        return;
    }
    // A double click is a gesture of its own: one undo step.
    if (bound()) recordParameterUndo();
    if (m_main == nullptr)
        std::swap(m_envelope->startLevel[k], m_envelope->endLevel[k]);
    else
        m_envelope->curve[k] = 0.0f;
    sendAndRedraw();
}

void ZT_View_SegmentEnvelope::mouseWheel(float delta, uint32_t modifiers) {
    if (m_profile != kMouseAll && m_profile != kMouseMenu) return;
    if (m_viewMan == nullptr) return;
    if (bound() && !m_viewMan->isUndoHeldByWheel()) {
        recordParameterUndo();
        m_viewMan->holdUndoForWheel();
    }
    const int32_t k = segmentAt(m_viewMan->getLastMousePosition());
    if (k < 0) return;
    const int32_t d = delta > 0.0f ? 1 : -1;
    ZT_SegmentEnvelopeBlock& e = *m_envelope;
    if (m_profile == kMouseAll) {
        e.shape[k] = ((e.shape[k] + d) % 3 + 3) % 3;
        sendAndRedraw();
        updateShapeButtons();
    } else {
        const float step = (modifiers & ZT_Modifier::Shift) != 0 ? 0.01f : 0.1f;
        e.ratchet[k] = std::clamp(e.ratchet[k] + float(d) * step, 1.0f, 4.0f);
        sendAndRedraw();
    }
}

bool ZT_View_SegmentEnvelope::mouseEnter(const vec2& previous, const vec2& point) {
    mouseOver(previous, point);
    return true;
}

void ZT_View_SegmentEnvelope::mouseOver(const vec2& previous, const vec2& point) {
    bool changed = false;
    const int32_t k = segmentAt(point);
    if (k != m_hovered) {
        m_hovered = k;
        changed = true;
    }
    if (gestures().handles || gestures().tools) {
        const int32_t part = hitTest(point, k);
        if (part != m_hoveredPart) {
            m_hoveredPart = part;
            changed = true;
        }
    }
    if (changed) redraw();
}

void ZT_View_SegmentEnvelope::mouseExit() {
    m_hovered = -1;
    redraw();
}

// --- Menus ---

bool ZT_View_SegmentEnvelope::showShapeMenu(const vec2& point) {
    if (m_viewMan == nullptr) return false;
    const int32_t k = m_dragSegment;
    const int32_t shape = k >= 0 && k < kSegmentEnvelopeSteps ? m_envelope->shape[k] : -1;
    m_viewMan->beginMenu(this, &point, 0);
    const char* const titles[3] = {"Saw", "Square", "Triangle"};
    for (int32_t i = 0; i < 3; ++i)
        m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, i + 1), titles[i], nullptr,
            ZT_MenuItem::kCheckable | (shape == i ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    return m_viewMan->showPopupMenu(0, 0) != 0;
}

bool ZT_View_SegmentEnvelope::createMenu(const vec2& point, bool standalone) {
    if (!ZT_ControlMenus::beginEditMenu(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    if (m_main == nullptr) {
        const int32_t sub = m_viewMan->addSubMenu(0, "Magnified View", nullptr, true);
        int32_t visited = 0, found = 0;
        // Each control, then its children, then its next siblings.
        const auto walk = [&](auto&& self, ZT_ViewControl* c) -> void {
            for (; c != nullptr; c = c->getNextControl()) {
                ++visited;
                auto* other = dynamic_cast<ZT_View_SegmentEnvelope*>(c);
                if (other != nullptr && other != this && (c->getEditFlags() & kEditDisposed) == 0) {
                    const uint32_t flags = other == m_magnifier ? 0x60000u : 0u;
                    m_viewMan->addMenuItem(sub, ZT_ControlMenus::itemId(ZT_MenuCommand::Object, 0),
                                           other->getName(), nullptr, flags, other);
                    ++found;
                }
                self(self, c->getFirstChildControl());
            }
        };
        walk(walk, m_viewMan->getRootControl());
        ZT_STD::printv("Palette_MenuMaker visitied %d controls, found %d Palettes", visited, found);
    }
    return ZT_ControlMenus::endEditMenu(*this, standalone);
}

bool ZT_View_SegmentEnvelope::menuCommand(const vec2& point, int32_t value, int32_t index,
                                          ZT_MenuItem* item) {
    if (item == nullptr) return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (value == 0 && command == ZT_MenuCommand::Action) {
        const int32_t k = m_dragSegment;
        if (argument >= 1 && argument <= 3 && k >= 0 && k < kSegmentEnvelopeSteps)
            m_envelope->shape[k] = argument - 1;
        updateShapeButtons();
        sendAndRedraw();
        return true;
    }
    if (value == ZT_MenuValue::GuiEdit && command == ZT_MenuCommand::Object) {
        // Still ours to check: the entry's control may have gone since the
        // menu was built.
        auto* chosen = static_cast<ZT_View_SegmentEnvelope*>(item->data);
        const auto& live = liveControls();
        if (std::find(live.begin(), live.end(), chosen) != live.end()) setMagnifier(chosen);
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Script ---

void ZT_View_SegmentEnvelope::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file == nullptr || m_magnifier == nullptr) return;
    std::fprintf(file, "\nPROPERTY control='%s' name='magnifier' id='%d' value='%s'",
                 escapeScriptValue(m_name).c_str(), 0,
                 escapeScriptValue(m_magnifier->getName()).c_str());
}

void ZT_View_SegmentEnvelope::setProperty(const char* name, int32_t index, const char* value) {
    if (name == nullptr || std::strcmp(name, "magnifier") != 0 || value == nullptr)
        return ZT_ViewControl::setProperty(name, index, value);
    if (m_viewMan == nullptr) return;
    ZT_Tree* node = ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), value);
    if (node == nullptr) {
        ZT_STD::printv("WOOOPS... %s wants magnifier %s, but it doesn't exist...\n", m_name, value);
        return;
    }
    auto* magnifier = dynamic_cast<ZT_View_SegmentEnvelope*>(node);
    setMagnifier(magnifier);
    if (magnifier != nullptr) setMagnifyStep(magnifier, this, m_magnifyStep);
}
