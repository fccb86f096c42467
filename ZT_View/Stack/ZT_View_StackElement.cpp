/*
 * Keeps the state that folders and image layers share, together with the links that join them into
 * a tree. Selecting, hiding, moving and resizing write the members and then report once to the
 * layer's controller; renaming and deselectAll report nothing. unlink and insertBefore rewire the
 * sibling chain in place, and outputProperties writes a layer in the line order that the stack
 * graphic's reader depends on.
 */
#include "ZT_View/Stack/ZT_View_StackElement.h"

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Stack/ZT_View_StackGraphic.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
// One counter for folders and images of every stack of the process.
std::atomic<int> s_stackElementCounter{1};
}  // namespace

ZT_View_StackElement::ZT_View_StackElement() {
    std::snprintf(m_name, sizeof m_name, "Element %d", s_stackElementCounter.fetch_add(1));
}

void ZT_View_StackElement::setSelected(bool selected) {
    if (selected) {
        // Ancestors are cleared by writing the flag directly, so the controller hears of one
        // change at the end and not one per ancestor.
        for (ZT_View_StackElement* p = parent(); p != nullptr; p = p->parent())
            p->m_selected = false;
        // deselectAll also walks the following siblings, so it starts at the first child: that
        // covers the whole subtree, while calling it on this layer would clear later siblings too.
        if (firstChild() != nullptr) firstChild()->deselectAll();
    }
    m_selected = selected;
    notifyChanged();
}

void ZT_View_StackElement::deselectAll() {
    for (ZT_View_StackElement* e = this; e != nullptr; e = e->next()) {
        e->m_selected = false;
        if (e->firstChild() != nullptr) e->firstChild()->deselectAll();
    }
}

void ZT_View_StackElement::setHidden(bool hidden) {
    m_hidden = hidden;
    notifyChanged();
}

void ZT_View_StackElement::setName(const char* name) {
    if (name == nullptr) return;
    // Longer names are cut to 31 bytes plus the terminator.
    std::snprintf(m_name, sizeof m_name, "%s", name);
}

void ZT_View_StackElement::notifyChanged() {
    if (m_controller != nullptr) m_controller->StackHasChanged();
}

void ZT_View_StackElement::moveBy(float dx, float dy) {
    m_bounds.x += dx;
    m_bounds.y += dy;
    notifyChanged();
}

void ZT_View_StackElement::resizeBy(float dw, float dh) {
    // Only the size changes, so the top left corner stays put. A width of 10 with dw -25 gives -15
    // and is raised to 1.
    m_bounds.w = std::max(1.0f, m_bounds.w + dw);
    m_bounds.h = std::max(1.0f, m_bounds.h + dh);
    notifyChanged();
}

int ZT_View_StackElement::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("Opacity", &m_opacity, 0, 100, 100, 1);
    list[1] =
        ZT_PropertyDescriptor::makeInteger("Blendmode", &m_blendMode, 1, 12, 1, 1, ZT_BlendMode);
    list[2] = ZT_PropertyDescriptor::makeText("Name", m_name, sizeof m_name);
    return 3;
}

void ZT_View_StackElement::outputProperties(FILE* file, ZT_View_StackGraphic* stack, int id) {
    if (file == nullptr || stack == nullptr) return;
    const char* graphic = stack->getName();
    // This line must come first for its id, because the reader creates the layer on it and drops
    // properties that arrive earlier. For an image the value is the name setGraphic took from the
    // graphic, by which the reader finds it again.
    std::fprintf(file, "\n%s %s='%s' name='%s' id='%d' value='%s'", "GR_PROPERTY", "graphic",
                 graphic, isFolder() ? "Folder" : "Image", id, m_name);
    if (parent() != nullptr)
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='Parent' id='%d' value='%s'", graphic,
                     id, parent()->getName());
    std::fprintf(file,
                 "\nGR_PROPERTY graphic='%s' name='Bounds' id='%d' value='%.2f %.2f %.2f %.2f'",
                 graphic, id, static_cast<double>(m_bounds.x), static_cast<double>(m_bounds.y),
                 static_cast<double>(m_bounds.w), static_cast<double>(m_bounds.h));
    writeGraphicProperties(file, this, graphic, id);
}

void ZT_View_StackElement::unlink() {
    ZT_View_StackElement* p = parent();
    // The parent points only at its first child, so it needs a new one just when that child
    // leaves. On an unlinked layer no test here matches and the call changes nothing.
    if (p != nullptr && p->m_firstChild == this) p->m_firstChild = m_nextSibling;
    if (m_prevSibling != nullptr)
        static_cast<ZT_View_StackElement*>(m_prevSibling)->m_nextSibling = m_nextSibling;
    if (m_nextSibling != nullptr)
        static_cast<ZT_View_StackElement*>(m_nextSibling)->m_prevSibling = m_prevSibling;
    m_prevSibling = m_nextSibling = nullptr;
    m_parent = nullptr;
}

void ZT_View_StackElement::insertBefore(ZT_View_StackElement* node) {
    node->m_parent = m_parent;
    node->m_prevSibling = m_prevSibling;
    node->m_nextSibling = this;
    // A node placed at the front has no previous sibling, so the parent's first-child link has to
    // move to it instead. Example: with A, C, calling C.insertBefore(B) sets A's next to B and
    // gives A, B, C.
    if (m_prevSibling != nullptr)
        static_cast<ZT_View_StackElement*>(m_prevSibling)->m_nextSibling = node;
    else if (m_parent != nullptr)
        static_cast<ZT_View_StackElement*>(m_parent)->m_firstChild = node;
    // Must stay last: the steps above still need the old previous sibling.
    m_prevSibling = node;
}
