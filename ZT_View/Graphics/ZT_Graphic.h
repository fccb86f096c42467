// ZT_Graphic: the editor's named picture, something that paints itself
// into a drawing context in a rectangle.
//
// Subclasses: the PNG image (ZT_PngGraphic, made concrete by the platform's
// image class), the multi-frame strip (ZT_MultiFrameGraphic), the vector
// shapes and the layer stacks. Graphics live in the view manager's graphics
// list and are found there by name and setup id; controls hold them in
// graphic slots, call load() when they take one and unload() when they let
// it go, and paint them in their draw operation.
//
// Graphics form trees: the children of a graphic are graphics (the frames of
// a strip, the images of a folder), and the colour adjustments of a graphic
// (exposure, offset, gamma, hue, saturation, value) apply to every image
// below it: an image sums its own and all its parents' adjustments.
//
// Graphics are GUI objects (ZT_GuiObject): named, numbered by the view
// manager, with the flag word 0x400 GUI object, 0x1000 graphics, 0x100000
// built in, 0x200000 not persistent. As for every tree object, destroying a
// graphic destroys its children and every sibling that follows it.
//
// Script lines: a persistent graphic writes itself as a GRAPHIC line and
// GR_PROPERTY lines on message 39 (data = FILE*), and reads GR_PROPERTY
// values through setProperty.
//
// Thread contract: main (GUI) thread, except where a subclass says
// otherwise (the PNG graphics load on the image-loader thread too).
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/ControlBase/ZT_GuiObject.h"

#include <cstdint>
#include <cstdio>

class ZT_Colour;
class ZT_Context;
class ZT_ViewMan;

class ZT_Graphic : public ZT_GuiObject {
public:
    // Flag bits (the object-host type mask).
    static constexpr uint32_t kFlagGuiObject = ZT_GUI_Object;
    static constexpr uint32_t kFlagGraphic = ZT_GUI_Graphic;
    static constexpr uint32_t kFlagBuiltIn = ZT_GUI_BuiltIn;
    static constexpr uint32_t kFlagNotPersistent = ZT_GUI_NotPersistent;

    // Kinds (getKind).
    static constexpr int kKindNone = 0;
    static constexpr int kKindPng = 1;
    static constexpr int kKindShape = 2;
    static constexpr int kKindStack = 3;

    // The adjustments: exposure in thirds of a stop, offset on the 0..255
    // scale, a change of the gamma exponent's denominator, hue rotation in
    // degrees, saturation and value changes in percent. 0 means no change.
    enum Adjustment { kExposure = 0, kOffset, kGamma, kHue, kSaturation, kValue, kNumAdjustments };

    // Object number from the view manager (when there is one); named
    // "Shape %d" with a process-wide graphic counter; 256 x 256, scalable,
    // path id and kind 0, no adjustments. `setupId` is the view manager's
    // current graphic path (the second half of the lookup key).
    ZT_Graphic(ZT_ViewMan* viewMan, int setupId);
    ~ZT_Graphic() override;

    // --- GUI object part ---
    int getObjectNumber() const { return m_objectNumber; }
    // 12: a marker line in the debug log; 39 (data = FILE*): the script
    // lines of a persistent graphic; 40: the second save pass (reservedA) of
    // a persistent graphic; 0 and 33 as every object.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    // --- Tree ---
    // Only graphics are taken as children: anything else (or null) is
    // refused with a log line and changes nothing.
    void add(ZT_Tree* child) override;
    ZT_Graphic* getFirstChildGraphic() const;
    ZT_Graphic* getNextGraphic() const;
    ZT_Graphic* getParentGraphic() const;

    // --- Graphic ---
    // The five adjustment properties "Exposure", "Offset", "Gamma", "Hue"
    // and "Saturation" (value has none); returns 5.
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    virtual bool hasTransparentPixels() const { return m_hasTransparentPixels; }
    // Reference-counted: only the first call loads the children.
    virtual void load();
    virtual void setPathId(int pathId) { m_pathId = pathId; }
    virtual int getPathId() const { return m_pathId; }
    // This graphic when name and setup id match, else the first match among
    // the children, then among the following siblings; null at the end.
    virtual ZT_Graphic* findGraphic(const char* name, int setupId);
    virtual const char* getTypeName() const { return "no type"; }
    virtual int getKind() const { return m_kind; }
    virtual float getWidth() { return m_width; }
    virtual float getHeight() { return m_height; }
    virtual void setWidth(float width) { m_width = width; }
    virtual void setHeight(float height) { m_height = height; }
    virtual bool isScalable() const { return m_scalable; }
    virtual void setScalable(bool scalable) { m_scalable = scalable; }
    // Reloads the first child (with its siblings) and, with withSiblings,
    // the following siblings; true when any of them reports true (a failed
    // load). The base has nothing of its own to reload.
    virtual bool reload(bool withSiblings);
    // The same walk with unload.
    virtual bool unload(bool withSiblings);
    // LED position of multi-frame strips: the base passes the call on to the
    // next sibling, so a call on the head of the list reaches every strip.
    virtual void setFrame(float position);
    // Paints into `rect` (drawing units). The colours override the
    // graphic's own (null: its own; shapes use them), `value` (0..1) selects
    // a frame of a strip, `angle` turns about the rectangle's centre
    // (degrees, counter-clockwise on screen), `alpha` fades.
    virtual void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour, ZT_Colour* colour2,
                       float value, float angle, float alpha) = 0;
    // paint with no colours, angle 0 and alpha 1.
    virtual void paintSimple(ZT_Context* context, ZT_Rect* rect, float value);
    // The GRAPHIC line and its GR_PROPERTY lines; nothing for a null file.
    virtual void outputProperties(FILE* file);
    virtual void reservedA() {}
    // A GR_PROPERTY value: "width" and "height" (only above 0), "scalable"
    // ("yes"), then every descriptor of that name.
    virtual void setProperty(const char* name, const char* value);
    // A GR_PROPERTY line with its id (colour slots, ring angles, stack
    // layers need it); the base ignores the id.
    virtual void setPropertyWithId(const char* name, int /*id*/, const char* value) {
        setProperty(name, value);
    }

    // Adjustment i summed over this graphic and all its parents (0 for an
    // index out of range).
    float getAdjustment(int i) const;
    void setAdjustment(int i, float value);
    // Logs every summed adjustment that is not 0; true when there is one.
    bool hasAdjustments() const;

    int getLoadCount() const { return m_loadCount; }
    int getSetupId() const { return m_setupId; }

protected:
    // Links `child` (not yet in any tree) into this graphic's children
    // before `before` (null: as the last child). Parent and host as add().
    void insertChild(ZT_Graphic* child, ZT_Graphic* before);
    // Calls `operation` (reload or unload) with true on the first child and,
    // with withSiblings, on the next sibling; true when either reports true.
    bool walkChildrenAndSiblings(bool withSiblings, bool (ZT_Graphic::*operation)(bool));
    // Log line of add() for a refused child.
    static void logRefusedChild();

    int m_objectNumber = 0;
    bool m_hasTransparentPixels = false;
    int m_pathId = 0;
    int m_kind = kKindNone;
    float m_height = 0.0f, m_width = 0.0f;
    bool m_scalable = true;
    int m_setupId = 0;
    int m_loadCount = 0;
    float m_adjustments[kNumAdjustments] = {};
};

// Writes a property list as GR_PROPERTY lines of the graphic `graphicName`
// with element id `id` (the layer stacks use it for their elements): the
// rules of the script writer, one line per property that is written.
void writeGraphicProperties(FILE* file, iView_PropertyInterface* properties,
                            const char* graphicName, int id);
