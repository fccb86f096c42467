// ZT_Layout: containers that arrange their children themselves, instead of
// the absolute bounds of the GUI script.
//
// - Stack: one column (or row); flexible children share the free length
//   by weight, the rounding remainder goes to the child of the largest
//   weight (the last of equal ones).
// - LineFlow: children left to right in lines of a fixed height, like
//   words in a paragraph (or two by two); the flow takes the height of its
//   lines.
// - Spacer: an empty item with an optional separator line.
// - distributeColumns: spreads layout columns across a rectangle by
//   weight (a weight counts columns).
//
// Layout is lazy: a container that changed is marked dirty and lays itself
// out at the start of its next paint (nested containers first). A layout
// writes bounds only; it sends no bounds messages and redraws nothing: it
// runs inside painting. Items take part through ResizePolicy (how they may
// be sized), containers of their own through ILayouter.
//
// Outside GUI-edit mode a layout container (and a spacer) is never itself
// the control under the mouse: a click on an empty place of a layout
// reaches the control behind it.
//
// Thread contract: main (GUI) thread, inside painting or editor actions.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <vector>

namespace ZT_Layout {

// An object that lays out its own contents.
class ILayouter {
public:
    // Lays out the contents; the two values are passed through (the paint
    // pass gives its context and rectangle; no layout reads them).
    virtual bool layout(void* context, void* rect) = 0;
    // The object was moved: its contents follow without resizing.
    virtual void reposition() = 0;

protected:
    ~ILayouter() = default;
};

// How a container may size an item: 0 "Fixed" keeps the item's length, 1
// "Flexible" lets the container set it; weights share the free length.
class ResizePolicy {
public:
    virtual int32_t getResizeTypeH() = 0;
    virtual int32_t getResizeTypeV() = 0;
    virtual float getWeightH() = 0;
    virtual float getWeightV() = 0;
    virtual void setResizeTypeH(int32_t type) = 0;
    virtual void setResizeTypeV(int32_t type) = 0;
    virtual void setWeightH(float weight) = 0;
    virtual void setWeightV(float weight) = 0;

protected:
    ~ResizePolicy() = default;
};

class ResizeSetable : public ResizePolicy {
public:
    int32_t getResizeTypeH() override { return resizeTypeH; }
    int32_t getResizeTypeV() override { return resizeTypeV; }
    float getWeightH() override { return weightH; }
    float getWeightV() override { return weightV; }
    void setResizeTypeH(int32_t type) override { resizeTypeH = type; }
    void setResizeTypeV(int32_t type) override { resizeTypeV = type; }
    void setWeightH(float weight) override { weightH = weight; }
    void setWeightV(float weight) override { weightV = weight; }
    // Appends "Resize Type H", "Resize Type V", "Weight H", "Weight V" at
    // list[n]; returns the new count.
    int appendProperties(ZT_PropertyDescriptor* list, int n);

    int32_t resizeTypeH = 0;
    int32_t resizeTypeV = 0;
    float weightH = 100.0f;
    float weightV = 100.0f;

protected:
    ~ResizeSetable() = default;
};

// The common base of the line flow and the stack (abstract).
class Base : public ZT_ViewControl, public ILayouter {
public:
    Base(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // Nested layouters first, then arrange; clears dirty.
    bool layout(void* context, void* rect) override;
    virtual void arrange() = 0;
    // The children, in child order.
    std::vector<ZT_ViewControl*> getChildren() const;

    // Dirty on this container and, recursively, on every child that is a
    // layout container.
    static void markDirty(ZT_ViewControl* container);
    bool isDirty() const { return dirty; }

    void add(ZT_Tree* child) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void recordUndo(const char* label, int32_t kind, bool withChildren, bool withSiblings) override;
    void paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf, bool drawOverlays,
                   bool withSiblings) override;
    bool isVisible(bool respectEditHide) const override;
    // The graphic slot 0, the "Background" fill and the "Border" frame.
    void draw(ZT_Context* context) override;

    bool shown = true;
    bool dirty = true;
    bool fitToContent = false;

protected:
    ZT_ViewControl* filterHit(ZT_ViewControl* hit) override;
};

class LineFlow : public Base, public ResizeSetable {
public:
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    LineFlow(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return "Layout-LineFlow"; }

    void arrange() override;
    // Moves the children to the margins.
    void reposition() override;
    // One line from `first` at `top`; the next line's first item, or null.
    ZT_ViewControl* flowLine(ZT_ViewControl* first, float top);
    ZT_ViewControl* flowLinePairs(ZT_ViewControl* first, float top);
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    float lineHeight = 16.0f;
    float marginH = 0.0f;
    float marginV = 0.0f;
    float itemSpacing = 0.0f;
    int32_t lineFlowMode = 0;  // 0 items one by one, 1 pairs
    int32_t alignLine = 1;     // 0 left, 1 centre, 2 right
    int32_t alignItemV = 1;    // 0 top, 1 centre, 2 bottom

private:
    // The x where a line of `used` width starts.
    float lineStart(float used) const;
    float itemTop(const ZT_ViewControl* item, float top) const;
};

class Stack : public Base, public ResizeSetable {
public:
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    Stack(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return "Layout-Stack"; }

    void arrange() override;
    // Places the children again without resizing anything.
    void reposition() override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    int32_t orientation = 0;  // 0 vertical, 1 horizontal
    float marginH = 0.0f;
    float marginV = 0.0f;
    float spacing = 0.0f;
    int32_t align = 1;  // across the orientation: 0 min, 1 centre, 2 max

private:
    // Places the visible children along the orientation; the content's
    // far end (bottom or right) plus the margin.
    float place();
};

class Spacer : public ZT_ViewControl, public ResizeSetable {
public:
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    Spacer(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return "Layout-Spacer"; }
    void draw(ZT_Context* context) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    float lineSize = 1.0f;
    int32_t lineAlign = 1;

protected:
    ZT_ViewControl* filterHit(ZT_ViewControl* hit) override;
};

// A column: a line flow, or a stack (the preset browser's columns).
struct ColumnEntry {
    int32_t weight = 0;
    Base* column = nullptr;
};

// Spreads the columns across `rect`: a column of weight 0 is hidden, one
// of weight n is n units wide plus the spacing between them.
void distributeColumns(float columnSpacing, float marginH, float marginV,
                       const std::vector<ColumnEntry>& columns, const ZT_Rect& rect);

}  // namespace ZT_Layout
