/*
 * Draws the controls one at a time into the editor's own context, then compares the rectangles
 * recorded there to find layout faults. The collecting pass hooks recorders into the Cairo context
 * around a single control's draw call, so that what is recorded can be put down to that control.
 * The judging pass appends one line per fault to a string, which stays empty for a tidy layout.
 * Recorded boxes are device pixels while bounds and wire points are in points, so the latter are
 * multiplied by the GUI scale before they are compared. Frames, cables and panes are judged from
 * the same state at rest.
 */
#include "tests/ZT_View/Controls/ScriptLayoutCheck.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"
#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WirePainting.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ZT_ControlsTest {

namespace {

// Values a control is drawn with to measure its every value text: the
// steps of an integer parameter on port 0 (at most this many).
constexpr int kLayoutMaxSteps = 200;

// Asks the control and then each ancestor, since a control inside a hidden pane may still be
// marked visible itself. A null control counts as shown.
bool layoutShown(const ZT_ViewControl* c) {
    for (; c != nullptr; c = c->getParentControl())
        if (!c->isVisible(false)) return false;
    return true;
}

// What the control shows, for the message.
std::string layoutShownText(ZT_ViewControl* c) {
    // A label that reports no shown text falls back to its full text, so the message can still
    // name it. Controls of other types than these three give an empty name between the quotes.
    if (auto* label = dynamic_cast<ZT_View_Label*>(c))
        return label->getShownText().empty() ? label->getText() : label->getShownText();
    if (auto* display = dynamic_cast<ZT_View_Display*>(c)) return display->currentText();
    if (auto* header = dynamic_cast<ZT_View_Header*>(c)) return header->getTitle();
    return {};
}

// The texts (and frames) one control draws now (its own drawing, not its
// children's).
void layoutDrawOne(ZT_Cairo_Context& context, ZT_ViewControl* c, float scale,
                   std::vector<LayoutText>& out, std::vector<LayoutFrame>* frames) {
    std::vector<ZT_Rect> boxes, outlines;
    context.setTextRecorder(&boxes);
    if (frames != nullptr) context.setFrameRecorder(&outlines);
    // Saved and restored around the call so that state left by one control's drawing does not
    // reach the measurement of the next.
    context.saveState();
    c->draw(&context);
    context.restoreState();
    // The recorders point at the two local vectors, so they must be detached before this function
    // returns; otherwise later drawing would write into destroyed vectors.
    context.setTextRecorder(nullptr);
    context.setFrameRecorder(nullptr);
    const ZT_Rect& b = c->getBounds();
    // Scales the bounds to pixels to match the recorded boxes: {10, 40, 30, 14} becomes {20, 80,
    // 60, 28} at scale 2.
    const ZT_Rect place = {b.x * scale, b.y * scale, b.w * scale, b.h * scale};
    const std::string text = layoutShownText(c);
    for (const ZT_Rect& box : boxes)
        if (box.w > 0.0f) out.push_back({c->getName(), text, box, place});
    if (frames != nullptr)
        for (const ZT_Rect& box : outlines)
            if (box.w > 0.0f && box.h > 0.0f) frames->push_back({c->getName(), box});
}

// The frame (at most one of equal ones, the first drawn) counts once.
bool layoutSameBox(const ZT_Rect& a, const ZT_Rect& b) {
    // The hundredth of a pixel absorbs float rounding between two outlines drawn at the same
    // place.
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f &&
           std::fabs(a.w - b.w) < 0.01f && std::fabs(a.h - b.h) < 0.01f;
}

// The segment from p to q meets the rectangle r.
bool layoutSegmentMeets(vec2 p, vec2 q, const ZT_Rect& r) {
    // Liang-Barsky clipping of the segment against r.
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = q.x - p.x, dy = q.y - p.y;
    // One row per edge: a point at fraction t along the segment is on the inner side when t *
    // row[0] <= row[1]. For p (0, 0), q (10, 0) and r {4, -1, 2, 2} the left edge gives t0 = 0.4
    // and the right one t1 = 0.6, so the segment meets r.
    const float edges[4][2] = {
        {-dx, p.x - r.x}, {dx, r.x + r.w - p.x}, {-dy, p.y - r.y}, {dy, r.y + r.h - p.y}};
    for (const auto& e : edges) {
        // The segment runs parallel to this edge: it is either outside it for its whole length or
        // not limited by it. Handling it here also avoids a division by zero, and lets a segment
        // of no length work as a point test.
        if (e[0] == 0.0f) {
            if (e[1] < 0.0f) return false;
            continue;
        }
        const float t = e[1] / e[0];
        if (e[0] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // The part left between entering and leaving is empty. Equal values pass, so touching a
        // corner counts as meeting.
        if (t0 > t1) return false;
    }
    return true;
}

// Visits parents before their children. It also goes on to the later siblings of the control it is
// given, so a caller who wants one subtree must start from that control's first child.
template <typename F>
void layoutEachControl(ZT_ViewControl* c, const F& f) {
    for (; c != nullptr; c = c->getNextControl()) {
        f(c);
        layoutEachControl(c->getFirstChildControl(), f);
    }
}

// The visible containers (panes, stacks, racks, the preset browser) under
// `c`, not counting those of a top layer (overlays float over the rest on
// purpose), each with its own rectangle.
void layoutCollectContainers(ZT_ViewControl* c, std::vector<ZT_ViewControl*>& out) {
    for (; c != nullptr; c = c->getNextControl()) {
        // Skipping here leaves out the whole subtree. A container of no size, by contrast, is only
        // left off the list below and its children are still searched.
        if (!layoutShown(c) || c->getTopLayerLevel() > 0) continue;
        if (c->isContainer() && c->getBounds().w > 0.0f && c->getBounds().h > 0.0f)
            out.push_back(c);
        layoutCollectContainers(c->getFirstChildControl(), out);
    }
}

// Strict: a control is not inside itself.
bool layoutIsInside(const ZT_ViewControl* c, const ZT_ViewControl* ancestor) {
    for (const ZT_ViewControl* p = c->getParentControl(); p != nullptr; p = p->getParentControl())
        if (p == ancestor) return true;
    return false;
}

std::string layoutNumber(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", static_cast<double>(v));
    return s;
}

}  // namespace

std::vector<LayoutText> collectLayoutTexts(ZT_ViewMan& vm, std::vector<LayoutFrame>* frames,
                                           ZT_ViewControl* under) {
    std::vector<LayoutText> texts;
    // Only a Cairo context can record. With another context, or without a root, the list comes
    // back empty and no text is judged.
    auto* context = dynamic_cast<ZT_Cairo_Context*>(vm.getGraphicsContext());
    ZT_ViewControl* root = vm.getRootControl();
    if (context == nullptr || root == nullptr) return texts;
    const float scale = vm.getGuiScale();
    ZT_View_Interface* door = vm.getViewInterface();
    const auto one = [&](ZT_ViewControl* c) {
        if (!layoutShown(c) || c->getBounds().w <= 0.0f || c->getBounds().h <= 0.0f) return;
        ZT_ViewControl_PortInstance* port = c->getNumPorts() > 0 ? c->getPort(0) : nullptr;
        const ZT_parameter* p = port != nullptr ? port->parameter : nullptr;
        // Only the low byte of the type is compared, so bits above it do not matter. A wider range
        // than the limit is drawn once, with the value it shows now.
        const bool stepped = p != nullptr && (p->type & 0xFF) == k_integer &&
                             p->maxValue - p->minValue <= kLayoutMaxSteps;
        if (!stepped) {
            layoutDrawOne(*context, c, scale, texts, frames);
            return;
        }
        for (int v = static_cast<int>(p->minValue); v <= static_cast<int>(p->maxValue); ++v) {
            float value = static_cast<float>(v);
            c->setParameterValue(0, &value);
            // Frames are taken with the first value only, so that stepping through the values does
            // not list the same outline again. A range of 0 to 2 gives three drawings and one set
            // of frames.
            layoutDrawOne(*context, c, scale, texts,
                          v == static_cast<int>(p->minValue) ? frames : nullptr);
        }
        // Without this the control would go on showing the last step, its maximum, instead of the
        // engine's value.
        if (door != nullptr)
            if (void* current = door->getParameterValue(p->ParamID))
                c->setParameterValue(0, current);
    };
    if (under != nullptr) {
        // Handles `under` apart from its children, because the walk would otherwise run on into
        // its siblings.
        one(under);
        layoutEachControl(under->getFirstChildControl(), one);
    } else {
        layoutEachControl(root, one);
    }
    return texts;
}

std::string checkScriptLayout(ZT_ViewMan& vm, float scale, float slack, ZT_ViewControl* under) {
    // Must come before collecting, which reads the scale back from the view. The new scale stays
    // set after the check.
    vm.setGuiScale(scale);
    std::vector<LayoutFrame> frames;
    const std::vector<LayoutText> texts = collectLayoutTexts(vm, &frames, under);
    std::string faults;
    const std::string at = " at scale " + layoutNumber(scale) + "\n";
    auto quoted = [](const LayoutText& t) { return "'" + t.text + "' of " + t.control; };
    for (const LayoutText& t : texts) {
        const ZT_Rect &b = t.box, &p = t.place;
        // Wider (or taller) than the place: cut whatever the alignment.
        if (b.w - p.w > slack) {
            faults += quoted(t) + ": " + layoutNumber(b.w - p.w) + " px too wide" + at;
            // A text wider than its place must also stick out past an edge, so the later tests are
            // skipped to keep one fault to one line.
            continue;
        }
        if (b.h - p.h > slack) {
            faults += quoted(t) + ": " + layoutNumber(b.h - p.h) + " px too tall" + at;
            continue;
        }
        // Placed outside it: an alignment rounds to whole pixels, so up to
        // one pixel more is let pass.
        const float past[4] = {p.x - b.x, (b.x + b.w) - (p.x + p.w), p.y - b.y,
                               (b.y + b.h) - (p.y + p.h)};
        const char* edges[4] = {"left", "right", "top", "bottom"};
        // With a slack of 0.5 a text may stand up to 1.5 px past an edge: a place starting at 10
        // and a box starting at 8 give 2.0 px past the left.
        for (int e = 0; e < 4; ++e)
            if (past[e] > slack + 1.0f)
                faults += quoted(t) + ": " + layoutNumber(past[e]) + " px past its " + edges[e] +
                          " edge" + at;
    }
    // A text keeps a margin inside each frame that holds its middle.
    const float margin = kLayoutFrameMargin * scale - slack;
    // Holds pointers into `frames`, which must not grow from here on.
    std::vector<const LayoutFrame*> distinct;
    for (const LayoutFrame& f : frames)
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const LayoutFrame* d) { return layoutSameBox(d->box, f.box); }))
            distinct.push_back(&f);
    for (const LayoutText& t : texts) {
        const ZT_Rect& b = t.box;
        // The middle decides which frames hold the text, so a text that pokes out of its frame is
        // still judged against it and gives a negative gap. At scale 2 with a slack of 0.5 each
        // gap must be at least 1.5 px.
        const vec2 middle = {b.x + 0.5f * b.w, b.y + 0.5f * b.h};
        for (const LayoutFrame* f : distinct) {
            const ZT_Rect& r = f->box;
            if (middle.x <= r.x || middle.x >= r.x + r.w || middle.y <= r.y ||
                middle.y >= r.y + r.h)
                continue;
            const float gaps[4] = {b.x - r.x, (r.x + r.w) - (b.x + b.w), b.y - r.y,
                                   (r.y + r.h) - (b.y + b.h)};
            const char* sides[4] = {"left", "right", "top", "bottom"};
            for (int e = 0; e < 4; ++e)
                if (gaps[e] < margin)
                    faults += quoted(t) + ": " + layoutNumber(gaps[e]) + " px from the " +
                              sides[e] + " of the frame of " + f->control + at;
        }
    }
    // A cable crossing a text at rest is ghosted.
    if (under == nullptr)
        layoutEachControl(vm.getRootControl(), [&](ZT_ViewControl* c) {
            auto* wire = dynamic_cast<ZT_View_WireIn*>(c);
            // No source, a value of 0 or a hidden end means there is no cable to judge.
            if (wire == nullptr || wire->sourceSocket() == nullptr || wire->currentValue() == 0 ||
                !wire->isVisible(true) || !wire->sourceSocket()->isVisible(true))
                return;
            if (wire->shownTransparency() == ZT_Wires::kGhosted) return;
            int32_t count = 0;
            const vec2* points = wire->getWirePoints(&count);
            for (const LayoutText& t : texts) {
                bool crosses = false;
                // The cable is tested as the straight pieces between its points, scaled to pixels
                // here, and the search stops at the first piece that meets the text.
                for (int32_t i = 0; i + 1 < count && !crosses; ++i)
                    crosses = layoutSegmentMeets({points[i].x * scale, points[i].y * scale},
                                                 {points[i + 1].x * scale, points[i + 1].y * scale},
                                                 t.box);
                if (crosses)
                    faults += std::string("the cable of ") + wire->getName() + " crosses " +
                              quoted(t) + ", painted " +
                              ZT_Wires::kTransparencyNames[wire->shownTransparency()] + at;
            }
        });
    // Two shown containers of which neither holds the other paint over
    // each other (a page's pane over the tab strip's row, an inspector
    // column over the preset list).
    std::vector<ZT_ViewControl*> containers;
    // Left empty when only one subtree is checked, so the loop over pairs then does nothing.
    if (under == nullptr) layoutCollectContainers(vm.getRootControl(), containers);
    for (size_t i = 0; i < containers.size(); ++i)
        for (size_t j = i + 1; j < containers.size(); ++j) {
            ZT_ViewControl *a = containers[i], *b = containers[j];
            if (layoutIsInside(a, b) || layoutIsInside(b, a)) continue;
            const ZT_Rect &ra = a->getBounds(), &rb = b->getBounds();
            // Negative or zero when the panes are apart or just share an edge. {250, 10, 100, 80}
            // and {330, 30, 60, 40} share 350 - 330 = 20 by 70 - 30 = 40 points.
            const float w = (std::min(ra.x + ra.w, rb.x + rb.w) - std::max(ra.x, rb.x)) * scale;
            const float h = (std::min(ra.y + ra.h, rb.y + rb.h) - std::max(ra.y, rb.y)) * scale;
            if (w > slack && h > slack)
                faults += std::string("pane ") + a->getName() + " overlaps pane " + b->getName() +
                          " by " + layoutNumber(w) + " x " + layoutNumber(h) + " px" + at;
        }
    // Pairs of texts of different controls, each overlap once.
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const LayoutText &a = texts[i], &b = texts[j];
            // The texts of one control include all its stepped values, drawn over the same spot,
            // so they would overlap by design. Controls are told apart by name.
            if (a.control == b.control) continue;
            const float w =
                std::min(a.box.x + a.box.w, b.box.x + b.box.w) - std::max(a.box.x, b.box.x);
            const float h =
                std::min(a.box.y + a.box.h, b.box.y + b.box.h) - std::max(a.box.y, b.box.y);
            if (w <= slack || h <= slack) continue;
            const std::string pair = quoted(a) + " overlaps " + quoted(b);
            // Searches the report for the pair, which may come up again when a control draws the
            // same text for several values. The size given is that of the first overlap found.
            if (faults.find(pair) == std::string::npos)
                faults += pair + " by " + layoutNumber(w) + " x " + layoutNumber(h) + " px" + at;
        }
    return faults;
}

}  // namespace ZT_ControlsTest
