/*
 * Covers the editor with a tinted image and turns presses on what lies beneath into changes of the
 * view manager's learn target. A press, a double click or a wheel step first asks controlUnder()
 * which control it hits, then arms, unlearns or forwards. m_learnable, refilled by
 * rebuildLearnable(), feeds both the holes in the image and the marks drawn on top. Most
 * repainting is spread over ticks: handlers set m_redrawCountdown, and timer() refreshes the list
 * and repaints what differs from m_paintedMarks. Notices and polling meet in takeChangeNumber(),
 * which skips a number it has just handled.
 */
#include "ZT_View/Controls/Tables/ZT_View_MidiLearnPane.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/Containers/ZT_View_ControlLink.h"
#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"
#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZentrixFrame/Preferences/MidiAssignMap.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int32_t kLearnPaneTopLevel = 30;
// Both counts are values of m_redrawCountdown, which timer() lowers by one per tick: at 30 ticks a
// second, 5 last about 0.17 s and 30 about one second.
constexpr int32_t kLearnPaneAfterNotice = 5;
constexpr int32_t kLearnPaneAfterInput = 30;

// Compares the exact type name, so a derived control that reports another name does not match. A
// null control or a null name counts as no match.
bool learnPaneIsType(ZT_ViewControl* c, const char* type) {
    const char* t = c != nullptr ? c->getTypeName() : nullptr;
    return t != nullptr && std::strcmp(t, type) == 0;
}

// Whether the control's parameters are the learn target: its mark's colour.
bool learnPaneArmed(ZT_ViewControl* c, ZT_ViewMan* viewMan) {
    // One armed parameter is enough to colour the whole control. The view manager's answer is
    // tested with >= 0, so 0 is a hit and only a negative result means "not a target".
    std::vector<ZT_parameter*> learnable;
    c->getLearnableParameters(learnable);
    for (const ZT_parameter* p : learnable)
        if (viewMan->isMidiLearnTarget(p->ParamID) >= 0) return true;
    return false;
}

// Exact and order-sensitive: the same holes in another order count as different and cost one image
// build. The four-iterator form of std::equal also returns false when the lengths differ.
bool learnPaneSameHoles(const std::vector<ZT_Rect>& a, const std::vector<ZT_Rect>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ZT_Rect& p, const ZT_Rect& q) {
                          return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
                      });
}

// The first poll after 1 to 25 twenty-fifths of the period.
std::chrono::milliseconds learnPaneFirstPoll() {
    // The generator is static, so overlays in one process draw successive numbers from one seed
    // and get their own phases. A share of 1 gives 33 ms, 5 gives 166 ms (833 * 5 / 25, truncated)
    // and 25 the full 833 ms; it is never 0.
    static std::minstd_rand generator{std::random_device{}()};
    const auto share = static_cast<int32_t>(1 + generator() % 25u);
    return ZT_View_MidiLearnPane::kPollPeriod * share / 25;
}

}  // namespace

ZT_ViewControl* ZT_View_MidiLearnPane::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pane = new ZT_View_MidiLearnPane(viewMan, bounds);
    pane->setFactory(&ZT_View_MidiLearnPane::create);
    return pane;
}

ZT_View_MidiLearnPane::ZT_View_MidiLearnPane(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_Pane(viewMan, bounds) {
    nameAfterType(kTypeName);
    // The pane declared the slots ("LayerMem", its four colours, one
    // graphic); the overlay adds the timer.
    setTimerEnabled(true);
    m_poll = ZT_TickPeriod(kPollPeriod, learnPaneFirstPoll());
    m_topLayerLevel = kLearnPaneTopLevel;
}

ZT_View_MidiLearnPane::~ZT_View_MidiLearnPane() {
    // The pane owns both images. They stay null until buildImage() has run, and deleting null does
    // nothing.
    delete m_maskImage;
    delete m_overlayImage;
}

int ZT_View_MidiLearnPane::getPropertyList(ZT_PropertyDescriptor* list) {
    // The descriptor points at the member itself, so nothing here marks the image as stale: draw()
    // compares the value with m_cachedAlpha and builds again when they differ.
    list[0] = ZT_PropertyDescriptor::makeFloat("clickThroughAlpha", &m_clickThroughAlpha, 0.0f,
                                               1.0f, 0.2f, 0.1f);
    return 1;
}

ZT_ViewControl* ZT_View_MidiLearnPane::controlUnder(const vec2& point) {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    if (root == nullptr) return nullptr;
    // The overlay lies on top and would be hit first, so it is made click-through for this one
    // search. The earlier value is put back rather than false, because setClickThrough() may have
    // switched it on from outside.
    const bool was = m_clickThrough;
    m_clickThrough = true;
    ZT_ViewControl* found = root->getControlInPoint(point, false, nullptr);
    m_clickThrough = was;
    return found == this ? nullptr : found;
}

// Despite its name, the list holds more than learnable controls: pass-through tab strips are found
// in it too, so its readers test isMidiLearnable() themselves. It holds borrowed pointers;
// receiveMessage() takes out removed controls between two rebuilds.
void ZT_View_MidiLearnPane::rebuildLearnable() {
    m_learnable.clear();
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    if (root == nullptr) return;
    const bool was = m_clickThrough;
    m_clickThrough = true;
    root->collectVisibleAtDepth(m_learnable, getTopLayerLevel() - 1);
    m_clickThrough = was;
    std::erase(m_learnable, static_cast<ZT_ViewControl*>(this));
    // The tinted image shows only the holes: it is built again when they
    // moved, not at every tick that looks at the controls again (a build
    // at scale 2 costs as much as many frames' copies).
    if (!learnPaneSameHoles(holes(), m_imageHoles)) m_overlayDirty = true;
}

std::vector<ZT_Rect> ZT_View_MidiLearnPane::holes() const {
    std::vector<ZT_Rect> out;
    for (ZT_ViewControl* c : m_learnable) {
        // A tab strip that is itself learnable gets a mark and no hole, the same precedence as in
        // passesThrough().
        if (c->isMidiLearnable() || !learnPaneIsType(c, ZT_View_LayerSelector::kTypeName)) continue;
        auto* selector = dynamic_cast<ZT_View_LayerSelector*>(c);
        if (selector != nullptr && selector->isThroughMidiLearn()) out.push_back(c->getBounds());
    }
    return out;
}

// Being learnable wins over passing through: a learnable control is armed by a press, never
// operated. Racks are recognised by type name, tab strips by class and their own flag.
bool ZT_View_MidiLearnPane::passesThrough(ZT_ViewControl* c) {
    if (c == nullptr || c->isMidiLearnable()) return false;
    if (learnPaneIsType(c, ZT_View_Rack::kTypeName)) return true;
    auto* selector = dynamic_cast<ZT_View_LayerSelector*>(c);
    return selector != nullptr && selector->isThroughMidiLearn();
}

bool ZT_View_MidiLearnPane::mouseDown(const vec2& point, uint32_t modifiers) {
    ZT_ViewControl* c = controlUnder(point);
    if (passesThrough(c)) {
        // Set before the press is forwarded, so the marks are followed for the next ticks even
        // when the control declines the press.
        m_redrawCountdown = kLearnPaneAfterInput;
        if (c->mouseDown(point, modifiers)) {
            // Only a control that accepted the press receives the drags that follow.
            m_trackedControl = c;
            return true;
        }
        return false;
    }
    if (c != nullptr && c->isMidiLearnable() && m_viewMan != nullptr) {
        std::vector<ZT_parameter*> learnable;
        c->getLearnableParameters(learnable);
        // Links and buttons stand for all their parameters at once; any other control with several
        // parameters lets the user pick one from a menu.
        const bool group = dynamic_cast<ZT_View_ControlLink*>(c) != nullptr ||
                           dynamic_cast<ZT_View_Button*>(c) != nullptr;
        if (learnable.size() == 1) {
            m_viewMan->setMidiLearnTarget(learnable[0]->ParamID);
        } else if (learnable.empty()) {
            ZT_STD::printv("weird control has no learnable params connected?");
        } else if (group) {
            ZT_STD::printv("weird control with many learnable params is ZT_View_ControlLink...");
            if (learnable.size() > static_cast<size_t>(kMaxLearnParameters)) {
                ZT_STD::printv("WARNING: %s has %d learnable parameters, the first %d are learned",
                               c->getName(), static_cast<int32_t>(learnable.size()),
                               kMaxLearnParameters);
                // A link with 10 parameters is cut to 8 here: the first goes out through
                // setMidiLearnTarget(), which begins a new target, and the other seven are added
                // to it. The order matters, since adding first would be undone by the set.
                learnable.resize(kMaxLearnParameters);
            }
            m_viewMan->setMidiLearnTarget(learnable[0]->ParamID);
            for (size_t i = 1; i < learnable.size(); ++i)
                m_viewMan->addMidiLearnTarget(learnable[i]->ParamID);
        } else {
            ZT_STD::printv("weird control has many learnable params...");
            // The control fills the menu, but the overlay is its owner, so the choice comes back
            // through this pane's menuCommand(). False is returned because no drag follows a press
            // that opened a menu.
            m_viewMan->beginMenu(this, &point, 0);
            c->addMidiLearnMenu(0);
            m_viewMan->showPopupMenu(0, 0);
            redraw();
            return false;
        }
    } else if (m_viewMan != nullptr) {
        m_viewMan->clearMidiLearnTarget();
    }
    // At least one tick must rebuild the list, but a longer countdown already running is not cut
    // short.
    m_redrawCountdown = std::max(m_redrawCountdown, 1);
    redrawChangedMarks();
    return ZT_View_Pane::mouseDown(point, modifiers);
}

void ZT_View_MidiLearnPane::mouseDoubleClick(const vec2& point, uint32_t) {
    ZT_ViewControl* c = controlUnder(point);
    if (c == nullptr || !c->isMidiLearnable() || m_viewMan == nullptr) return;
    std::vector<ZT_parameter*> learnable;
    c->getLearnableParameters(learnable);
    const bool group = dynamic_cast<ZT_View_ControlLink*>(c) != nullptr ||
                       dynamic_cast<ZT_View_Button*>(c) != nullptr;
    if (learnable.size() == 1) {
        m_viewMan->unlearnMidiTarget(learnable[0]->ParamID);
    } else if (group) {
        ZT_STD::printv(
            "weird control is ZT_View_ControlLink, will unlearn all midi assigns of connected "
            "controls");
        // The limit of kMaxLearnParameters does not apply here: each parameter is unlearned by a
        // call of its own.
        for (ZT_parameter* p : learnable) m_viewMan->unlearnMidiTarget(p->ParamID);
    } else {
        ZT_STD::printv("weird control has many learnable params...don't know what to do..");
    }
    // Also takes back the arming that mouseDown() did for the press of this double click;
    // otherwise the control would wait for a controller right after losing its assignment.
    m_viewMan->clearMidiLearnTarget();
    m_redrawCountdown = std::max(m_redrawCountdown, 1);
    redrawChangedMarks();
}

void ZT_View_MidiLearnPane::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_trackedControl == nullptr) return;
    m_trackedControl->mouseDrag(point, modifiers);
    redrawChangedMarks();
    m_redrawCountdown = kLearnPaneAfterInput;
}

void ZT_View_MidiLearnPane::mouseUp(const vec2&, uint32_t) {
    m_trackedControl = nullptr;
}

void ZT_View_MidiLearnPane::mouseWheel(float delta, uint32_t modifiers) {
    ZT_STD::printv("ZT_View_MidiLearnPane::mouseWheel( int amount, UInt32 inModifiers )");
    // The wheel event carries no position, so the overlay's centre stands in for it, and the
    // nearest rack among the ancestors of the control found there scrolls.
    const vec2 centre = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
    ZT_ViewControl* c = controlUnder(centre);
    for (ZT_ViewControl* a = c != nullptr ? c->getParentControl() : nullptr; a != nullptr;
         a = a->getParentControl()) {
        if (a->getTypeName() == nullptr) return;
        if (learnPaneIsType(a, ZT_View_Rack::kTypeName)) {
            a->mouseWheel(delta, modifiers);
            // Done after the rack's handler has run, so that the next wheel step comes to the
            // overlay again and not to the rack beneath it.
            if (m_viewMan != nullptr) m_viewMan->setWheelTarget(this);
            redrawChangedMarks();
            m_redrawCountdown = kLearnPaneAfterInput;
            return;
        }
    }
}

void ZT_View_MidiLearnPane::takeChangeNumber(int32_t number, bool cancel) {
    // The notice and the poll can report the same change; the second one stops here. The stored
    // number starts at -1, so the first real number loads the file. Only the notice passes cancel,
    // so a change found by polling leaves the learn target armed.
    if (number == m_lastChangeNumber) return;
    if (m_viewMan != nullptr) m_viewMan->loadMidiAssignFile();
    redraw();
    m_lastChangeNumber = number;
    if (cancel && m_viewMan != nullptr) m_viewMan->clearMidiLearnTarget();
}

void ZT_View_MidiLearnPane::receiveCom(const char* subject, const char* body) {
    ZT_STD::printv("ZT_View_MidiLearnPane::receiveCom: %s %s", subject != nullptr ? subject : "",
                   body != nullptr ? body : "");
    if (subject == nullptr || std::strcmp(subject, "MIDI_ASSIGN_MAP_CHANGED") != 0) return;
    char* end = nullptr;
    const long number = body != nullptr ? std::strtol(body, &end, 10) : 0;
    // Rejects a missing body, a body without leading digits ("abc") and a number that would not
    // fit the cast below. Text after the digits is ignored: "12 x" is read as 12.
    if (body == nullptr || end == body || number < INT32_MIN || number > INT32_MAX) {
        ZT_STD::printv("format error.. will not do anything");
        return;
    }
    takeChangeNumber(static_cast<int32_t>(number), true);
}

void ZT_View_MidiLearnPane::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                           void* data) {
    if (id == kMidiAssignChanged) {
        if (m_visible)
            ZT_STD::printv(
                "ZT_View_MidiLearnPane::receiveMessage ZT_Message_MidiAssignChanged will redraw");
        // Nothing is repainted here; the next five ticks rebuild the list and redraw the marks
        // that differ.
        m_redrawCountdown = kLearnPaneAfterNotice;
        return;
    }
    // The sender is only compared, never called. m_paintedMarks may go on holding its address,
    // which is harmless because those pointers are compared only, and the vanished mark is redrawn
    // from its stored bounds.
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr) {
        if (sender == m_trackedControl) m_trackedControl = nullptr;
        // The marks are painted from the list until it is built again.
        std::erase_if(m_learnable,
                      [sender](ZT_ViewControl* c) { return sender == static_cast<ZT_Object*>(c); });
    }
    ZT_View_Pane::receiveMessage(sender, id, argument, data);
}

void ZT_View_MidiLearnPane::timer() {
    ZT_View_Pane::timer();
    if (m_redrawCountdown > 0) {
        --m_redrawCountdown;
        // The rebuild comes first: it refreshes the list that the marks are taken from and sets
        // m_overlayDirty when the holes moved, which decides between a full and a partial redraw.
        rebuildLearnable();
        redrawChangedMarks();
    }
    if (m_poll.due(tickTime()) && m_visible)
        takeChangeNumber(MidiAssignMap::getChangeNumber(), false);
}

bool ZT_View_MidiLearnPane::menuCommand(const vec2& point, int32_t value, int32_t index,
                                        ZT_MenuItem* item) {
    if (item == nullptr) return true;
    return ZT_View_Pane::menuCommand(point, value, index, item);
}

void ZT_View_MidiLearnPane::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    // The mask guards only this pane and its children, which are then switched on all layers.
    // Siblings get the caller's mask and decide for themselves, even when this pane did not match.
    if ((layerMask & m_layerMask) != 0) {
        if (m_visible && !visible) redraw();
        m_visible = visible;
        m_editFlags &= ~uint32_t{kEditSelected};
        if (ZT_ViewControl* child = getFirstChildControl())
            child->setVisible(visible, kAllLayers, true);
    }
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl()) next->setVisible(visible, layerMask, true);
    redraw();
    if (m_viewMan != nullptr) {
        ZT_View_OverlayState::hideOverlays(m_overlayState, m_visible, m_viewMan);
        if (m_visible) rebuildLearnable();
        // Runs on showing and on hiding, whatever the mask, so no target stays armed across a
        // change of the overlay's state.
        m_viewMan->clearMidiLearnTarget();
    }
}

std::vector<ZT_View_MidiLearnPane::Mark> ZT_View_MidiLearnPane::currentMarks() const {
    std::vector<Mark> marks;
    if (m_viewMan == nullptr) return marks;
    for (ZT_ViewControl* c : m_learnable)
        if (c->isMidiLearnable())
            marks.push_back({c, c->getBounds(), learnPaneArmed(c, m_viewMan)});
    return marks;
}

void ZT_View_MidiLearnPane::redrawChangedMarks() {
    // A later frame copies the cached image only where something changed:
    // the whole overlay when the image is built again, else the marks that
    // came, went, moved or changed colour (a click arms one control and
    // disarms another). What moves under the overlay (a rack scrolled by
    // a pass-through press) redraws its own area, which the overlay covers.
    if (m_overlayDirty || m_viewMan == nullptr) {
        redraw();
        return;
    }
    const std::vector<Mark> now = currentMarks();
    const auto same = [](const Mark& a, const Mark& b) {
        return a.control == b.control && a.armed == b.armed && a.bounds.x == b.bounds.x &&
               a.bounds.y == b.bounds.y && a.bounds.w == b.bounds.w && a.bounds.h == b.bounds.h;
    };
    const auto redrawUnmatched = [&](const std::vector<Mark>& these,
                                     const std::vector<Mark>& others) {
        // A mark without an exact twin in the other list has its rectangle redrawn. Comparing both
        // ways covers a moved mark's new place in the first pass and its old place in the second.
        for (const Mark& m : these) {
            if (std::any_of(others.begin(), others.end(),
                            [&](const Mark& o) { return same(m, o); }))
                continue;
            ZT_Rect r = m.bounds;
            m_viewMan->redrawRect(&r);
        }
    };
    redrawUnmatched(now, m_paintedMarks);
    redrawUnmatched(m_paintedMarks, now);
    // Recorded at once, before the frame is drawn, so that a second call in the same tick does not
    // ask for the same rectangles again.
    m_paintedMarks = now;
}

void ZT_View_MidiLearnPane::buildImage(ZT_Context* context) {
    const float scale = context->getScaleFactor();
    // These three values are what draw() compares to decide whether the image still fits. Width
    // and height are truncated as in the area below, so a change within the same whole unit builds
    // nothing.
    m_cachedArea = static_cast<int64_t>(m_bounds.w) * static_cast<int64_t>(m_bounds.h);
    m_cachedAlpha = m_clickThroughAlpha;
    m_cachedScale = scale;
    const ZT_Rect area = {m_bounds.x, m_bounds.y, std::trunc(m_bounds.w), std::trunc(m_bounds.h)};
    m_overlayImage = ZT_OffscreenArea::fit(m_viewMan, m_overlayImage, area, scale);
    m_maskImage = ZT_OffscreenArea::fit(m_viewMan, m_maskImage, area, scale);
    ++m_imageBuilds;
    m_overlayDirty = false;
    m_imageHoles = holes();
    // Without an overlay image draw() fills the tint directly. The flag and the holes are already
    // recorded by then, so redrawChangedMarks() can still work mark by mark.
    if (m_overlayImage == nullptr) return;
    ZT_Rect fill = area;
    m_overlayImage->clear();
    m_overlayImage->setColour(m_colours[0]);
    m_overlayImage->fillRect(&fill);
    // At full alpha the holes would look like the rest of the tint, so the mask is skipped.
    if (m_clickThroughAlpha >= 1.0f || m_maskImage == nullptr) return;
    m_maskImage->clear();
    m_maskImage->setColourRGBA32(0xffffffffu);
    m_maskImage->fillRect(&fill);
    // The alpha is cut to a whole step of 255: 0.5 gives 127 / 255, and the next line turns that
    // back into grey 127. White areas of the mask keep the full tint, grey ones weaken it.
    const float level = std::trunc(255.0f * m_clickThroughAlpha) / 255.0f;
    const uint32_t grey = static_cast<uint32_t>(level * 255.0f + 0.5f);
    m_maskImage->setColourRGBA32((grey << 24) | (grey << 16) | (grey << 8) | 0xffu);
    for (ZT_Rect hole : m_imageHoles) m_maskImage->fillRect(&hole);
    // The grey levels become alpha first, then the edges are smeared, and only then is the
    // finished mask applied to the tint.
    m_maskImage->redToAlpha();
    m_maskImage->smearGradient(0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f);
    m_overlayImage->applyMask(m_maskImage, false, 1.0f);
}

void ZT_View_MidiLearnPane::draw(ZT_Context* context) {
    // Without a colour in slot 0 there is no tint at all, but the marks below are still drawn.
    // buildImage() relies on this test, as it uses the colour unchecked.
    if (ZT_Colour* tint = m_colours[0]) {
        const int64_t area = static_cast<int64_t>(m_bounds.w) * static_cast<int64_t>(m_bounds.h);
        if (m_overlayDirty || m_overlayImage == nullptr || area != m_cachedArea ||
            m_clickThroughAlpha != m_cachedAlpha || context->getScaleFactor() != m_cachedScale)
            buildImage(context);
        if (m_overlayImage != nullptr) {
            ZT_OffscreenArea::drawInto(m_overlayImage, m_bounds, context, 0);
        } else {
            ZT_Rect r = m_bounds;
            context->setColour(tint);
            context->fillRect(&r);
        }
    }
    // This is the state later calls of redrawChangedMarks() compare against, so it has to match
    // what the loop below paints.
    m_paintedMarks = currentMarks();
    for (ZT_ViewControl* c : m_learnable) {
        if (!c->isMidiLearnable()) continue;
        ZT_ViewControl* rack = nullptr;
        for (ZT_ViewControl* a = c->getParentControl(); a != nullptr && rack == nullptr;
             a = a->getParentControl())
            if (learnPaneIsType(a, ZT_View_Rack::kTypeName)) rack = a;
        if (rack != nullptr) {
            // A control scrolled partly out of its rack still reports full bounds; the clip keeps
            // its mark inside the nearest rack. Saving and restoring the state ends the clip
            // before the next mark.
            context->saveState();
            ZT_Rect clip = rack->getBounds();
            context->setClipRect(&clip);
            c->drawMidiLearnFrame(context);
            context->restoreState();
        } else {
            c->drawMidiLearnFrame(context);
        }
    }
}
