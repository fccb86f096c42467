// ZT_View_StackGraphic ("stack"): a graphic composed from a tree of layers
// (ZT_View_StackElement): folders composite their children, image layers
// paint other graphics, the filter graphics "blur" and "hsv" filter what is
// below them. The stack owns its layer tree; the root layer is a folder
// whose workbench is the picture.
//
// Script: the GRAPHIC line and its own GR_PROPERTY lines (id 0) in the first
// save pass; the layers in pre-order, numbered from 1, in the second.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

#include <cstdio>

class ZT_View_StackElement;
class ZT_View_StackFolder;

class ZT_View_StackGraphic : public ZT_Graphic {
public:
    // Named "Stack 1", or the first "Stack %d" the view manager does not know.
    ZT_View_StackGraphic(ZT_ViewMan* viewMan, int setupId);
    ~ZT_View_StackGraphic() override;

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getTypeName() const override { return "stack"; }
    // Draws the root's workbench at {0, 0, rect.w, rect.h}; position, angle
    // and alpha do not apply. Nothing (logged) without a sized root folder.
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour* colour1,
               float value, float angle, float alpha) override;
    void setPropertyWithId(const char* name, int id, const char* value) override;
    void setProperty(const char* name, const char* value) override;

    void renderStack(ZT_Context* context, ZT_Rect* rect, float value);
    // The canvas becomes {0, 0, w, h}; every folder's workbench gets w x h
    // times the GUI scale.
    void setSize(ZT_Rect rect);
    ZT_Rect getCanvas() const { return m_canvas; }
    // The selected layer when exactly one is selected.
    ZT_View_StackElement* getSelectedElement();
    // Above the one selected layer, else on top of the root folder. Takes
    // ownership.
    void insertElement(ZT_View_StackElement* element);
    void setNumFrames(int frames);
    void bake();
    ZT_View_StackElement* getRoot() const { return m_root; }
    // Whether `graphic` is painted by this stack, directly or through the
    // stacks its image layers paint.
    bool paintsGraphic(const ZT_Graphic* graphic) const;

private:
    // The second save pass: the layers in pre-order, numbered from 1.
    void writeLayers(FILE* file);
    // Whether an image layer may show `graphic` (not this stack nor one
    // that paints it: the picture would contain itself).
    bool acceptsGraphic(const ZT_Graphic* graphic) const;

    ZT_View_StackElement* m_root = nullptr;  // owned, with its siblings
    ZT_Rect m_canvas{0, 0, 0, 0};
    ZT_View_StackElement* m_reading = nullptr;
    int m_readingId = 0;
    bool m_painting = false;
};
