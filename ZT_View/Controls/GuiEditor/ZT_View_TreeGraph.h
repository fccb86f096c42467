// ZT_View_TreeGraph ("TreeGraph"): the GUI editor's outline of the control
// tree. It lists the children of one control (the shown node), one row
// each: an eye that hides the control in the editor, the icon of its type,
// a miniature of where it sits in its parent, its names and its number of
// children. A press on the eye and a drag over further rows hides (or
// shows) them all; a press on a row selects it and a drag moves it before
// or after another row, which changes the drawing and script order of the
// siblings. The header walks up to the parent, the last column down into a
// child.
//
// A gesture that hides, shows or moves rows is one undo step (the shown
// node's children: their order and eye marks). The shown node and the
// dragged row are forgotten when they are deleted (message 38); the shown
// node is then chosen again as at first.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_TreeGraph : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "TreeGraph";
    enum PaintMode : int32_t { kHide = 0, kShow, kSelect, kDeselect, kMove };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_TreeGraph(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    // The control on the row at `y` (measured from the bottom of the
    // header), or null; chooses the shown node on first use and pulls the
    // scroll offset back when fewer children remain than rows.
    virtual ZT_ViewControl* rowAt(int32_t* depth, float y);

    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void draw(ZT_Context* context) override;

    ZT_ViewControl* getShownNode() const { return m_shown; }
    void setShownNode(ZT_ViewControl* node) {
        m_shown = node;
        m_scroll = 0;
    }
    int32_t getScrollOffset() const { return m_scroll; }
    int32_t getPaintMode() const { return m_paintMode; }

private:
    void drawRow(ZT_Context* context, ZT_ViewControl* control, const ZT_Rect& row, ZT_Colour* text);
    // Leaves paint mode and the drag, redraws this and the shown node.
    void endGesture();
    // Moves the dragged control before or after `target`.
    void dropOn(ZT_ViewControl* target, float y);
    void clearSelection();
    // Opens the gesture's undo step over the shown node's children.
    void openUndoStep(const char* label);

    int32_t m_header = 24;
    int32_t m_rowHeight = 40;
    int32_t m_scroll = 0;
    ZT_ViewControl* m_shown = nullptr;
    int32_t m_paintMode = kHide;
    ZT_ViewControl* m_dragged = nullptr;
    float m_dragY = 0;
};
