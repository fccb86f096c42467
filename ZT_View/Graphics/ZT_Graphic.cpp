/*
 * Implements a tree node for graphics: it links children, passes load, unload and reload through
 * the subtree, sums adjustments along the parents, and writes and reads named properties as text.
 * The sibling and parent links are shared state, and the traversals recurse or loop over them
 * through the typed getters. Writing starts when a message delivers a FILE*, goes through
 * outputProperties, and ends in writeGraphicProperties, which takes the values from
 * getPropertyList. setProperty is the way back in, by name and text value.
 */
#include "ZT_View/Graphics/ZT_Graphic.h"

#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <atomic>
#include <cstring>

namespace {

constexpr int kMessageLogMarker = 12;
constexpr int kGraphicWriteDefinitions = 39;
constexpr int kMessageWriteProperties = 40;

// Names the automatic "Shape %d" of every graphic of the process.
std::atomic<int> graphicCounter{0};

}  // namespace

// The name comes from a process-wide atomic counter, so the first graphic is "Shape 0" and
// concurrent constructions get different numbers. Without a view manager no object number is
// requested.
ZT_Graphic::ZT_Graphic(ZT_ViewMan* viewMan, int setupId)
    : ZT_GuiObject(viewMan), m_setupId(setupId) {
    m_typeMask |= kFlagGraphic;
    if (viewMan != nullptr) m_objectNumber = viewMan->nextObjectNumber();
    std::snprintf(m_name, sizeof m_name, "Shape %d", graphicCounter.fetch_add(1));
    setWidth(256.0f);
    setHeight(256.0f);
}

ZT_Graphic::~ZT_Graphic() = default;

// The three ids handled here stop here, even when a non-persistent graphic ignores them; other ids
// go to the base class. For kGraphicWriteDefinitions, data must be the open FILE*, since it is
// cast unchecked.
void ZT_Graphic::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case kMessageLogMarker:
            ZT_STD::printv("---------------- %s ----------------", m_name);
            break;
        case kGraphicWriteDefinitions:
            if (isPersistent()) outputProperties(static_cast<FILE*>(data));
            break;
        case kMessageWriteProperties:
            if (isPersistent()) reservedA();
            break;
        default:
            ZT_GuiObject::receiveMessage(sender, id, argument, data);
            break;
    }
}

void ZT_Graphic::logRefusedChild() {
    ZT_STD::printv(
        "TROUBLE in ZT_Graphic::add! you can only add ZT_Graphics as children of ZT_Graphic.. "
        "right? call will be ignored");
}

void ZT_Graphic::add(ZT_Tree* child) {
    // A null child fails the cast too, so it is logged and ignored like a child of the wrong type.
    if (dynamic_cast<ZT_Graphic*>(child) == nullptr) {
        logRefusedChild();
        return;
    }
    ZT_GuiObject::add(child);
}

ZT_Graphic* ZT_Graphic::getFirstChildGraphic() const {
    return static_cast<ZT_Graphic*>(m_firstChild);  // add() admits graphics only
}

// The cast gives null at the end of the list and also at a sibling that is not a ZT_Graphic, so
// either one ends a walk.
ZT_Graphic* ZT_Graphic::getNextGraphic() const {
    return dynamic_cast<ZT_Graphic*>(m_nextSibling);
}

ZT_Graphic* ZT_Graphic::getParentGraphic() const {
    return dynamic_cast<ZT_Graphic*>(m_parent);
}

// Links child in front of before, or at the end when before is null. The child must not be null or
// still linked elsewhere: its old neighbours are not updated, and appending leaves its
// m_nextSibling as it was. before must already be a child of this graphic, which is not checked.
void ZT_Graphic::insertChild(ZT_Graphic* child, ZT_Graphic* before) {
    child->m_parent = this;
    if (before == nullptr) {
        if (m_firstChild == nullptr) {
            m_firstChild = child;
            child->m_prevSibling = nullptr;
        } else {
            ZT_Graphic* last = getFirstChildGraphic();
            while (last->getNextGraphic() != nullptr) last = last->getNextGraphic();
            last->m_nextSibling = child;
            child->m_prevSibling = last;
        }
    } else {
        auto* previous = static_cast<ZT_Graphic*>(before->m_prevSibling);
        child->m_nextSibling = before;
        child->m_prevSibling = previous;
        before->m_prevSibling = child;
        if (previous != nullptr)
            previous->m_nextSibling = child;
        else
            m_firstChild = child;
    }
    // A child inserted after the host is known still has to receive it.
    if (m_host != nullptr) child->setHost(m_host);
}

// The entries hold pointers into m_adjustments, so the list is valid only while this graphic
// lives. The caller's array needs room for five entries.
int ZT_Graphic::getPropertyList(ZT_PropertyDescriptor* list) {
    // Adjustments count from 0 (no change); a property at its default is not
    // written, so untouched graphics write no adjustment lines.
    list[0] = ZT_PropertyDescriptor::makeFloat("Exposure", &m_adjustments[kExposure], -24.0f, 24.0f,
                                               0.0f, 0.1f);
    list[1] = ZT_PropertyDescriptor::makeFloat("Offset", &m_adjustments[kOffset], -255.0f, 255.0f,
                                               0.0f, 1.0f);
    list[2] =
        ZT_PropertyDescriptor::makeFloat("Gamma", &m_adjustments[kGamma], -0.9f, 4.0f, 0.0f, 0.01f);
    list[3] =
        ZT_PropertyDescriptor::makeFloat("Hue", &m_adjustments[kHue], -180.0f, 180.0f, 0.0f, 1.0f);
    list[4] = ZT_PropertyDescriptor::makeFloat("Saturation", &m_adjustments[kSaturation], -100.0f,
                                               100.0f, 0.0f, 1.0f);
    return 5;
}

void ZT_Graphic::load() {
    // Only the first call reaches the children; later ones just raise the count.
    if (++m_loadCount != 1) return;
    for (ZT_Graphic* c = getFirstChildGraphic(); c != nullptr; c = c->getNextGraphic()) c->load();
}

// Searches this graphic, its subtree, then its later siblings with theirs, depth first. Earlier
// siblings and parents are not visited. With duplicates the first in that order wins, and name and
// setup id must both match.
ZT_Graphic* ZT_Graphic::findGraphic(const char* name, int setupId) {
    if (name == nullptr) return nullptr;
    for (ZT_Graphic* g = this; g != nullptr; g = g->getNextGraphic()) {
        if (g->m_setupId == setupId && std::strcmp(g->m_name, name) == 0) return g;
        if (ZT_Graphic* child = g->getFirstChildGraphic())
            if (ZT_Graphic* found = child->findGraphic(name, setupId)) return found;
    }
    return nullptr;
}

// Returns true if an operation reported failure; a failure does not stop the walk. Children are
// called with true so that each passes the call on to its next sibling. For A with children B and
// C, reload(false) on A calls B, and B calls C, while A's own siblings stay untouched.
bool ZT_Graphic::walkChildrenAndSiblings(bool withSiblings, bool (ZT_Graphic::*operation)(bool)) {
    bool failed = false;
    if (ZT_Graphic* child = getFirstChildGraphic()) failed |= (child->*operation)(true);
    if (withSiblings)
        if (ZT_Graphic* next = getNextGraphic()) failed |= (next->*operation)(true);
    return failed;
}

bool ZT_Graphic::reload(bool withSiblings) {
    return walkChildrenAndSiblings(withSiblings, &ZT_Graphic::reload);
}

bool ZT_Graphic::unload(bool withSiblings) {
    return walkChildrenAndSiblings(withSiblings, &ZT_Graphic::unload);
}

void ZT_Graphic::setFrame(float position) {
    // Goes along the siblings only; children are not told here.
    if (ZT_Graphic* next = getNextGraphic()) next->setFrame(position);
}

void ZT_Graphic::paintSimple(ZT_Context* context, ZT_Rect* rect, float value) {
    paint(context, rect, nullptr, nullptr, value, 0.0f, 1.0f);
}

void ZT_Graphic::outputProperties(FILE* file) {
    if (file == nullptr) return;
    std::fprintf(file, "\n\nGRAPHIC name='%s' path='%d' type='%s'", m_name, getPathId(),
                 getTypeName());
    std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='width' id='0' value='%.2f'", m_name,
                 static_cast<double>(getWidth()));
    std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='height' id='0' value='%.2f'", m_name,
                 static_cast<double>(getHeight()));
    std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='%s'", m_name,
                 isScalable() ? "yes" : "no");
    writeGraphicProperties(file, this, m_name, 0);
}

void ZT_Graphic::setProperty(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return;
    if (std::strcmp(name, "width") == 0 || std::strcmp(name, "height") == 0) {
        float v = 0.0f;
        SScanf(value, "%f", &v);
        // Zero and negative sizes are ignored, so the old size stays. The first letter is enough
        // to tell the two names apart here.
        if (v > 0.0f && name[0] == 'w')
            setWidth(v);
        else if (v > 0.0f)
            setHeight(v);
    } else if (std::strcmp(name, "scalable") == 0) {
        setScalable(std::strcmp(value, "yes") == 0);
    }
    ZT_PropertyDescriptor::setByName(*this, name, value);
}

float ZT_Graphic::getAdjustment(int i) const {
    if (i < 0 || i >= kNumAdjustments) return 0.0f;
    float sum = 0.0f;
    for (const ZT_Graphic* g = this; g != nullptr; g = g->getParentGraphic())
        sum += g->m_adjustments[i];
    return sum;
}

// Sets only this graphic's own share, without clamping it to the range in getPropertyList.
void ZT_Graphic::setAdjustment(int i, float value) {
    if (i >= 0 && i < kNumAdjustments) m_adjustments[i] = value;
}

// The loop does not stop at the first hit, so that each non-zero sum is logged. With +10 on the
// parent and -10 here the sum is 0, yet the parent's own check returns true.
bool ZT_Graphic::hasAdjustments() const {
    bool any = false;
    for (int i = 0; i < kNumAdjustments; ++i) {
        const float a = getAdjustment(i);
        if (a != 0.0f) {
            ZT_STD::printv("%s Adjustment %d = %f", m_name, i, static_cast<double>(a));
            any = true;
        }
    }
    if (any) return true;
    // Sums of 0 can hide a parent's adjustment that this graphic cancels.
    const ZT_Graphic* parent = getParentGraphic();
    return parent != nullptr && parent->hasAdjustments();
}

void writeGraphicProperties(FILE* file, iView_PropertyInterface* properties,
                            const char* graphicName, int id) {
    if (file == nullptr || properties == nullptr) return;
    // getPropertyList fills this array without being told its size, so an implementation must stay
    // within kMaxProperties.
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    const int n = properties->getPropertyList(list);
    for (int i = 0; i < n; ++i) {
        const ZT_PropertyDescriptor& d = list[i];
        ZT_STD::printv("%d %s Property %s", i, graphicName, d.name);
        // Types numbered above kBoolean and values still at their default are logged but not
        // written.
        if (d.type > ZT_PropertyDescriptor::kBoolean || !d.differsFromDefault()) continue;
        std::fprintf(file, "\n%s %s='%s' name='%s' id='%d' value='%s'", "GR_PROPERTY", "graphic",
                     graphicName, d.name, id, d.formatValue().c_str());
    }
}
