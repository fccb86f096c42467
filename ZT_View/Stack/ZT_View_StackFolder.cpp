/*
 * Renders a group of layers as one picture. setCanvasSize has to run first, since it creates the
 * workbench without which paint draws nothing; paint then fills that workbench from the children
 * and composites it into the target. Moving and resizing go to the children only.
 */
#include "ZT_View/Stack/ZT_View_StackFolder.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

// Defined here because destroying the unique_ptr needs the complete ZT_Context, which the header
// only forward-declares.
ZT_View_StackFolder::ZT_View_StackFolder() = default;
ZT_View_StackFolder::~ZT_View_StackFolder() = default;

void ZT_View_StackFolder::moveBy(float dx, float dy) {
    for (ZT_View_StackElement* c = firstChild(); c != nullptr; c = c->next()) c->moveBy(dx, dy);
}

void ZT_View_StackFolder::resizeBy(float dw, float dh) {
    for (ZT_View_StackElement* c = firstChild(); c != nullptr; c = c->next()) c->resizeBy(dw, dh);
}

void ZT_View_StackFolder::paint(ZT_Context* target, float value) {
    // Runs before the hidden test, so hiding a folder does not hide the layers below it.
    if (next() != nullptr) next()->paint(target, value);
    if (m_hidden || m_workbench == nullptr) return;
    m_workbench->clear();
    if (firstChild() != nullptr) firstChild()->paint(m_workbench.get(), value);
    if (target == nullptr) return;
    // Opacity is applied to the finished workbench, so overlapping children fade as one picture:
    // 50 percent becomes a factor of 0.5.
    if (m_opacity != 100.0f) m_workbench->applyOpacity(m_opacity / 100.0f);
    // drawInto takes the target's pixels: the bounds are in canvas units.
    const float scale = target->getScaleFactor();
    ZT_Rect destination{m_bounds.x * scale, m_bounds.y * scale, m_bounds.w * scale,
                        m_bounds.h * scale};
    m_workbench->drawInto(target, &destination, m_blendMode);
}

void ZT_View_StackFolder::setCanvasSize(ZT_ViewMan* viewMan, ZT_Rect canvas) {
    const float scale = viewMan != nullptr ? viewMan->getGuiScale() : 1.0f;
    if (m_workbench == nullptr && viewMan != nullptr)
        m_workbench.reset(viewMan->createGraphicsContext(1, 1));
    if (m_workbench != nullptr) {
        // An existing workbench is kept and resized. The cast truncates: a width of 101 at scale
        // 1.5 gives 151 pixels.
        m_workbench->setSize(static_cast<int>(canvas.w * scale),
                             static_cast<int>(canvas.h * scale));
        m_workbench->setScaleFactor(scale);
        m_workbench->clear();
    }
    m_bounds = {0.0f, 0.0f, canvas.w, canvas.h};
}
