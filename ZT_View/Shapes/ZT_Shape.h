// ZT_Shape: a graphic painted from a few float properties and up to 16
// colour slots instead of from pixels (rings, pointers, tick rings, stars,
// hexagonal frames, rounded rectangles). A shape paints into whatever
// rectangle it is given; the kinds derive from this base.
//
// Colours are not owned: they belong to the view manager's colour list and
// must outlive the shape's use of them.
//
// Script lines: the graphic's GRAPHIC and GR_PROPERTY lines, then one
// "colour" line per used slot that holds a colour, then the kind's own lines.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

class ZT_Shape : public ZT_Graphic {
public:
    static constexpr int kMaxColours = 16;
    // Room a caller of buildPath provides (it never returns more than 252).
    static constexpr int kPathPoints = 256;

    ZT_Shape(ZT_ViewMan* viewMan, int setupId);

    // 56 (a colour changed, data = the colour): a used slot holding it makes
    // the shape announce itself changed (54 to the views).
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, const char* value) override;
    void setPropertyWithId(const char* name, int id, const char* value) override;

    virtual int getNumColours() const { return 1; }
    // Slots outside 0..15 are refused (false, logged): a script line with a
    // stray id must not write past the slot array.
    virtual bool setShapeColour(int index, ZT_Colour* colour);
    virtual ZT_Colour* getShapeColour(int index) const;

    // The shape lab's parameter strip. Descriptor kinds use their property
    // descriptors; the table kinds override all three.
    virtual int getNumParameters();
    virtual const char* getParameterName(int index);
    virtual void changeParameter(int index, float delta);

    // The outline for `rect` into `points`; the count (0: no single outline).
    virtual int paintVector(vec2* points, ZT_Rect rect, int maxPoints, float value);

    // A rounded rectangle's outline: k = (int) radius points per corner (2
    // to 63), clockwise from the top-left corner; below radius 2 the four
    // corners. Room for kPathPoints.
    static int buildPath(vec2* points, ZT_Rect rect, float radius);

protected:
    // The kind's own lines after the colour lines (table kinds).
    virtual void outputKindProperties(FILE*) {}
    // The kind's own keys (table kinds); ids as given.
    virtual void setKindProperty(const char*, int, const char*) {}
    // The table kinds' readout and refresh after a parameter step: the
    // editor info record 1 shows `text` (none: left as it was).
    void announceParameter(const char* recordName, const char* text);
    // "%s %d" with `base` and the object number.
    void nameAfterKind(const char* base);
    // The common filled-outline paint: paint colour = override or slot 0,
    // faded by alpha through a temporary copy; fills `count` points.
    void fillOutline(ZT_Context* context, ZT_Colour* override, float alpha, vec2* points,
                     int count);
    // The paint colour of the filled-outline kinds, faded by alpha: null
    // when there is none; `temporary` is set when the result must be deleted.
    ZT_Colour* fadedColour(ZT_Colour* colour, float alpha, bool& temporary);
    void writeLine(FILE* file, const char* key, int id, float value);
    static float parseFloat(const char* value);

    // Border and corner radius of the panel kinds in pixels for a rectangle
    // w x h: border x 25 and radius x 100, each shrunk to half of a side that
    // is shorter than twice of it.
    struct PanelSizes {
        float b, R;
        ZT_Rect outline;  // the stroke's centre line
        float innerRadius;
    };
    static PanelSizes panelSizes(ZT_Rect rect, float border, float radius);
    // A table kind's parameter step: value + delta x step clamped, the
    // readout "%s: %.2f", the refresh (every index, known or not).
    void stepTableParameter(float* value, const char* name, float delta, float step, float lo,
                            float hi);

    ZT_Colour* m_colours[kMaxColours] = {};
};
