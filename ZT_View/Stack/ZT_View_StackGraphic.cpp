/*
 * Owns a tree of layers and turns it into one picture. setSize gives the folders their
 * workbenches, renderStack lets the root folder paint the tree into its own and copies the result
 * to the context. Scripts rebuild the tree line by line through setPropertyWithId, which remembers
 * the layer being read in m_reading and m_readingId between calls; writeLayers produces the
 * matching lines. The recursive helpers visit each layer, then its children, then its next
 * sibling, and accept a null start as an empty tree.
 */
#include "ZT_View/Stack/ZT_View_StackGraphic.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Stack/ZT_View_StackFolder.h"
#include "ZT_View/Stack/ZT_View_StackImage.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

ZT_View_StackGraphic::ZT_View_StackGraphic(ZT_ViewMan* viewMan, int setupId)
    : ZT_Graphic(viewMan, setupId) {
    char name[32] = "Stack 1";
    // Tries "Stack 2", "Stack 3" and so on until the view manager knows no graphic of that name.
    // Without a view manager the name stays "Stack 1".
    for (int i = 2; viewMan != nullptr && viewMan->getGraphic(name) != nullptr; ++i)
        std::snprintf(name, sizeof name, "Stack %d", i);
    setName(name);
    m_kind = kKindStack;
    m_pathId = 8;
}

ZT_View_StackGraphic::~ZT_View_StackGraphic() {
    // A layer whose Parent line failed hangs in no tree: the stack still owns it.
    if (m_reading != nullptr && m_reading != m_root && m_reading->parent() == nullptr)
        delete m_reading;
    // Comes last, because the check above reads m_reading, which may hang in this tree and go with
    // it.
    delete m_root;
}

void ZT_View_StackGraphic::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                          void* data) {
    if (id == ZT_ViewMessage_WriteProperties) {
        // For this message data must be the open FILE. It is not passed on to the base class, even
        // when the stack is not persistent and writes nothing.
        if (isPersistent()) writeLayers(static_cast<FILE*>(data));
        return;
    }
    ZT_Graphic::receiveMessage(sender, id, argument, data);
}

void ZT_View_StackGraphic::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour*, ZT_Colour*,
                                 float value, float, float) {
    renderStack(context, rect, value);
}

void ZT_View_StackGraphic::renderStack(ZT_Context* context, ZT_Rect* rect, float value) {
    if (m_root == nullptr) {
        ZT_STD::printv("trying to paint an empty paintWorkbench");
        return;
    }
    auto* root = dynamic_cast<ZT_View_StackFolder*>(m_root);
    // A root that is not a folder has no picture of its own, and a folder
    // not yet sized (setSize) has no workbench to show.
    if (root == nullptr || root->getWorkbench() == nullptr) {
        ZT_STD::printv("%s: stack not sized or its root is no folder, nothing painted", getName());
        return;
    }
    if (m_painting) {
        ZT_STD::printv("%s: stack paints itself, refused", getName());
        return;
    }
    // While this is set, a paint that comes back to this stack through one of its image layers is
    // refused above instead of recursing.
    m_painting = true;
    // With a null target the root stops after rendering its children, so its own opacity and blend
    // mode are not applied and the picture stays in its workbench. This happens even when there is
    // no context to draw to.
    root->paint(nullptr, value);
    m_painting = false;
    if (context == nullptr || rect == nullptr) return;
    // drawInto takes the target's pixels.
    const float scale = context->getScaleFactor();
    ZT_Rect destination{0.0f, 0.0f, rect->w * scale, rect->h * scale};
    root->getWorkbench()->drawInto(context, &destination, 0);
}

namespace {

void setStackCanvas(ZT_View_StackElement* e, ZT_ViewMan* viewMan, ZT_Rect canvas) {
    for (; e != nullptr; e = e->next()) {
        e->setCanvasSize(viewMan, canvas);
        setStackCanvas(e->firstChild(), viewMan, canvas);
    }
}

void countStackSelection(ZT_View_StackElement* e, int& count, ZT_View_StackElement*& found) {
    for (; e != nullptr; e = e->next()) {
        if (e->isSelected()) {
            ++count;
            // After the walk this is the last selected layer found, so it is meaningful to the
            // caller only together with a count of 1.
            found = e;
        }
        countStackSelection(e->firstChild(), count, found);
    }
}

// Looks at the graphic of each image layer and, when that is a stack, inside its layers as well.
// It keeps no list of visited stacks, so it relies on stacks not containing each other in a ring;
// acceptsGraphic keeps such rings out when a script is read.
bool stackTreePaints(const ZT_View_StackElement* e, const ZT_Graphic* graphic) {
    for (; e != nullptr; e = e->next()) {
        if (auto* image = dynamic_cast<const ZT_View_StackImage*>(e)) {
            const ZT_Graphic* g = image->getGraphic();
            if (g == graphic) return true;
            if (auto* stack = dynamic_cast<const ZT_View_StackGraphic*>(g))
                if (stack->paintsGraphic(graphic)) return true;
        }
        if (stackTreePaints(e->firstChild(), graphic)) return true;
    }
    return false;
}

void writeStackLayers(ZT_View_StackElement* e, FILE* file, ZT_View_StackGraphic* stack, int& id) {
    for (; e != nullptr; e = e->next()) {
        // The id is shared by reference through the recursion, which makes it unique across the
        // tree. A root with children A and C, where A holds B, is numbered root 1, A 2, B 3, C 4.
        // Parents thus precede their children, as the reader needs.
        e->outputProperties(file, stack, id++);
        writeStackLayers(e->firstChild(), file, stack, id);
    }
}

}  // namespace

void ZT_View_StackGraphic::setSize(ZT_Rect rect) {
    m_canvas = {0.0f, 0.0f, rect.w, rect.h};
    // Reaches only the layers present now. insertElement and the script reader do not size what
    // they add, so a folder added later has no workbench until its setCanvasSize is called.
    setStackCanvas(m_root, getViewMan(), m_canvas);
}

ZT_View_StackElement* ZT_View_StackGraphic::getSelectedElement() {
    int count = 0;
    ZT_View_StackElement* found = nullptr;
    countStackSelection(m_root, count, found);
    return count == 1 ? found : nullptr;
}

void ZT_View_StackGraphic::insertElement(ZT_View_StackElement* element) {
    if (element == nullptr || element == m_root) return;
    // Frees the layer from any earlier place first, since insertBefore overwrites its links
    // without repairing old neighbours.
    element->unlink();
    if (ZT_View_StackElement* selected = getSelectedElement();
        selected != nullptr && selected != m_root) {
        // The root is excluded above because a layer put before it would become a sibling outside
        // the root folder, and m_root would not point to it.
        selected->insertBefore(element);
    } else if (m_root == nullptr) {
        m_root = element;
    } else if (m_root->firstChild() != nullptr) {
        // The first child is painted last, so going before it means going on top.
        m_root->firstChild()->insertBefore(element);
    } else {
        m_root->add(element);
    }
}

void ZT_View_StackGraphic::setNumFrames(int) {
    ZT_STD::printv("ZT_View_StackGraphic::setNumFrames()");
}

void ZT_View_StackGraphic::bake() {
    ZT_STD::printv("ZT_View_StackGraphic::bake()");
}

bool ZT_View_StackGraphic::paintsGraphic(const ZT_Graphic* graphic) const {
    return stackTreePaints(m_root, graphic);
}

// Null and graphics that are not stacks pass. If stack A already paints stack B, B refuses A,
// because A's picture would then contain itself.
bool ZT_View_StackGraphic::acceptsGraphic(const ZT_Graphic* graphic) const {
    if (graphic == this) return false;
    auto* stack = dynamic_cast<const ZT_View_StackGraphic*>(graphic);
    return stack == nullptr || !stack->paintsGraphic(this);
}

void ZT_View_StackGraphic::writeLayers(FILE* file) {
    if (file == nullptr) return;
    int id = 1;
    writeStackLayers(m_root, file, this, id);
}

void ZT_View_StackGraphic::setProperty(const char* name, const char* value) {
    setPropertyWithId(name, 0, value);
}

void ZT_View_StackGraphic::setPropertyWithId(const char* name, int id, const char* value) {
    if (name == nullptr || value == nullptr) return;
    // The qualified call is needed: this class's own setProperty leads back here with id 0 and
    // would recurse without end.
    ZT_Graphic::setProperty(name, value);
    if (id == 0) return;
    const bool isFolderLine = std::strcmp(name, "Folder") == 0;
    // A "Folder" or "Image" line with a new id starts a new layer; the lines that follow with the
    // same id describe it.
    if (id != m_readingId && (isFolderLine || std::strcmp(name, "Image") == 0)) {
        // Layer 1 is exempt because it is normally the root and has no Parent line. When a later
        // layer is still unplaced, the new one is refused and m_readingId stays as it was, so the
        // refused layer's remaining lines fail the id check below.
        if (m_reading != nullptr && m_reading->parent() == nullptr && m_readingId != 1) {
            ZT_STD::printv("ALERT! Stack Element %s has no Parent", m_reading->getName());
            return;
        }
        ZT_View_StackElement* element = nullptr;
        if (isFolderLine) {
            element = new ZT_View_StackFolder();
            element->setName(value);
        } else {
            ZT_Graphic* graphic =
                getViewMan() != nullptr ? getViewMan()->getGraphic(value) : nullptr;
            auto* image = new ZT_View_StackImage();
            if (graphic == nullptr) {
                ZT_STD::printv("%s: Image %s names no graphic", getName(), value);
                image->setName(value);
            } else if (!acceptsGraphic(graphic)) {
                // The stack would contain its own picture and paint forever.
                ZT_STD::printv("%s: Image %s would paint this stack itself, refused", getName(),
                               value);
                image->setName(value);
            } else {
                // No canvas is passed, so the bounds keep their defaults until the layer's Bounds
                // line sets them.
                image->setGraphic(graphic, nullptr);
            }
            element = image;
        }
        // A layer left without a parent (its Parent line failed) would leak:
        // the stack owns only what hangs in its tree.
        if (m_reading != nullptr && m_reading != m_root && m_reading->parent() == nullptr)
            delete m_reading;
        m_reading = element;
        m_readingId = id;
        element->createID = id;
        // The first layer read becomes the root; later ones enter the tree only through their
        // Parent line.
        if (m_root == nullptr) m_root = element;
        return;
    }
    if (m_reading == nullptr) {
        ZT_STD::printv("ALERT, starting properties without object created");
        return;
    }
    if (id != m_readingId) {
        ZT_STD::printv("creating->createID %d != inID %d", m_readingId, id);
        return;
    }
    if (std::strcmp(name, "Parent") == 0) {
        if (m_root == nullptr) {
            ZT_STD::printv("ALERT! Stack Element %s Parent %s without Stack", m_reading->getName(),
                           value);
            return;
        }
        if (m_reading == m_root || m_reading->parent() != nullptr) {
            // The root or a layer already placed: moving it would cut or loop the tree.
            ZT_STD::printv("ALERT! Stack Element %s Parent %s without Stack", m_reading->getName(),
                           value);
            return;
        }
        // The search covers only layers already placed under the root, so a parent has to be read
        // and placed before its children. A result that is not a layer counts as not found.
        auto* parent = dynamic_cast<ZT_View_StackElement*>(m_root->findByName(value));
        if (parent == nullptr || parent == m_reading) {
            for (ZT_View_StackElement* e = m_root; e != nullptr; e = e->next())
                ZT_STD::printv("%s", e->getName());
            ZT_STD::printv("ALERT! Stack Element %s Parent %s without Stack", m_reading->getName(),
                           value);
            return;
        }
        parent->add(m_reading);
        return;
    }
    if (std::strcmp(name, "Bounds") == 0) {
        ZT_Rect* b = m_reading->getBounds();
        // Writes straight into the layer's bounds. If the value holds fewer than four numbers, the
        // remaining fields keep their previous values.
        std::sscanf(value, "%f %f %f %f", &b->x, &b->y, &b->w, &b->h);
        ZT_STD::printv("%s: %f %f %f %f", name, static_cast<double>(b->x),
                       static_cast<double>(b->y), static_cast<double>(b->w),
                       static_cast<double>(b->h));
    }
    ZT_PropertyDescriptor::setByName(*m_reading, name, value);
}
