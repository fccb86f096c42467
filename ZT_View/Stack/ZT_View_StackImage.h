// ZT_View_StackImage: a stack layer that paints a graphic (a PNG, a shape,
// another stack or a filter) into its folder's workbench with its opacity
// and blend mode. The graphic is not owned: it belongs to the view manager.
#pragma once

#include "ZT_View/Stack/ZT_View_StackElement.h"

class ZT_Graphic;

class ZT_View_StackImage : public ZT_View_StackElement {
public:
    bool isImage() const override { return true; }
    // No graphic (an "Image" line naming an unknown one): nothing painted.
    void paint(ZT_Context* target, float value) override;
    // Stores the graphic and takes its name; with a canvas the bounds become
    // the graphic's own size centred in it.
    void setGraphic(ZT_Graphic* graphic, const ZT_Rect* canvas);
    ZT_Graphic* getGraphic() const { return m_graphic; }
    // The layer's three, then the graphic's own.
    int getPropertyList(ZT_PropertyDescriptor* list) override;

private:
    ZT_Graphic* m_graphic = nullptr;
};
