// ZT_View_NodeView ("NodeView"): the GUI editor's layer tree view. A
// scrolling list of the layers of a stack graphic below one displayed
// layer: pre-order rows (open folders show their children one level
// deeper, at most depth 9), each with an eye (click or drag across rows to
// hide or show), indentation and a disclosure triangle for folders, an
// icon, the name and the number of children. Rows are selected by click
// (Shift adds and removes), renamed by a double click on a folder,
// re-ordered and moved into folders by dragging; the header shows the
// displayed layer's name and "up".
//
// A rename is applied only while the view itself is not in GUI-edit mode:
// in edit mode the view is a control of the script being edited, and a
// double click there renames the control, not a layer.
//
// Every change to the layers (hide, show, move, rename) is one undo step;
// the layers belong to their stack graphic and are written with it.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_StackElement;

class ZT_View_NodeView : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "NodeView";
    static constexpr float kRowHeight = 40.0f;
    static constexpr float kIndent = 32.0f;
    static constexpr float kHeaderHeight = 24.0f;
    static constexpr int32_t kMaxDepth = 9;
    enum PaintMode : int32_t { kHide = 0, kShow = 1, kSelect = 2, kDeselect = 3, kMove = 4 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_NodeView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }

    // The layers below `node` become the rows; the list starts at its top.
    virtual void setRoot(ZT_View_StackElement* node);
    // False when `target` lies in `dragged`'s subtree (up to the
    // displayed node), `dragged` itself included.
    virtual bool canDrop(ZT_View_StackElement* target, ZT_View_StackElement* dragged);

    ZT_View_StackElement* getDisplayedNode() const { return m_displayed; }
    int32_t getFirstRow() const { return m_firstRow; }
    int32_t getPaintMode() const { return m_paintMode; }
    // Row n of the list below the displayed node (and its depth), or null.
    ZT_View_StackElement* nodeAtRow(int32_t n, int32_t* depth = nullptr);
    int32_t countRows();

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void draw(ZT_Context* context) override;

private:
    int32_t visibleRowsForMouse() const;
    // The end clamp: the first row comes back so that the last row stays
    // at the bottom.
    void clampFirstRow(int32_t rows, int32_t visible);
    int32_t rowAt(const vec2& point) const;
    void moveDraggedNode(ZT_View_StackElement* target);

    ZT_View_StackElement* m_displayed = nullptr;
    int32_t m_firstRow = 0;
    bool m_hierarchy = true;
    ZT_View_StackElement* m_dragged = nullptr;
    float m_dragY = 0;
    int32_t m_paintMode = kHide;
    bool m_renaming = false;
    char m_renameText[32] = {};
};
