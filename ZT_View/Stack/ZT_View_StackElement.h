// ZT_View_StackElement: a layer of a layer stack graphic, either a folder
// (ZT_View_StackFolder: renders its children into a workbench of its own and
// composites it) or an image layer (ZT_View_StackImage: paints a graphic).
// Each layer has bounds in canvas coordinates, an opacity in percent, a
// blend mode (ZT_BlendMode 1..12), a name and selected/hidden flags.
//
// Paint order: every layer lets its next sibling paint first, so the first
// child of a folder is the top layer, and a filter graphic in an image layer
// works on everything below it in the same folder.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZentrixFrame/ZT_Tree.h"

#include <cstdio>

class ZT_Context;
class ZT_ViewMan;
class ZT_View_StackGraphic;

// Told after every change of a layer (the graphic-stack control).
class iView_StackController {
public:
    virtual void StackHasChanged() = 0;

protected:
    ~iView_StackController() = default;
};

class ZT_View_StackElement : public ZT_Tree, public iView_PropertyInterface {
public:
    ZT_View_StackElement();
    const char* getClassName() const override { return m_name; }

    // What the layer tree view asks of a node: every layer is listed, a
    // folder opens, none allows a nested selection, none has its own icon.
    bool isListed() const { return true; }
    bool isExpandable() const { return isFolder(); }
    bool allowsNestedSelection() const { return false; }
    const void* getIcon() const { return nullptr; }
    void nodeTouched() {}

    bool isSelected() const { return m_selected; }
    // Selecting clears the selection of every ancestor and of the layer's
    // whole subtree first; siblings keep theirs.
    void setSelected(bool selected);
    // This layer, its following siblings and all their descendants.
    void deselectAll();
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    ZT_Rect* getBounds() { return &m_bounds; }
    virtual bool isFolder() const { return false; }
    virtual bool isImage() const { return false; }
    virtual bool isCollapsed() const { return false; }
    virtual void setCollapsed(bool) {}
    virtual bool isRenamable() const { return false; }
    void setName(const char* name);
    const char* getName() const { return m_name; }
    void notifyChanged();
    virtual void moveBy(float dx, float dy);
    // Width and height stay at least 1.
    virtual void resizeBy(float dw, float dh);
    virtual void paint(ZT_Context* target, float value) = 0;
    // Folders (re)allocate their workbench; image layers ignore it.
    virtual void setCanvasSize(ZT_ViewMan*, ZT_Rect) {}
    void setController(iView_StackController* controller) { m_controller = controller; }
    iView_StackController* getController() const { return m_controller; }
    // "Opacity", "Blendmode", "Name".
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // The layer's script lines, numbered `id`.
    virtual void outputProperties(FILE* file, ZT_View_StackGraphic* stack, int id);

    float getOpacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    int getBlendMode() const { return m_blendMode; }
    void setBlendMode(int mode) { m_blendMode = mode; }
    int createID = 0;

    ZT_View_StackElement* next() const {
        return static_cast<ZT_View_StackElement*>(getNextSibling());
    }
    ZT_View_StackElement* firstChild() const {
        return static_cast<ZT_View_StackElement*>(getFirstChild());
    }
    ZT_View_StackElement* parent() const { return static_cast<ZT_View_StackElement*>(getParent()); }

    // Takes the layer out of its parent and sibling chain (its subtree
    // stays with it); the caller owns it afterwards.
    void unlink();
    // Links `node` (unlinked) into this layer's sibling chain directly
    // before this layer.
    void insertBefore(ZT_View_StackElement* node);

protected:
    ZT_Rect m_bounds{0, 0, 100, 100};
    iView_StackController* m_controller = nullptr;
    float m_opacity = 100.0f;
    int32_t m_blendMode = 1;
    bool m_selected = false;
    bool m_hidden = false;
    char m_name[32] = {};
};
