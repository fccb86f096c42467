// ZT_View_ShapeView ("ShapeEditView"): the GUI editor's shape lab, in the
// editor's pane "editShapeLabPane". It creates vector shapes of the eight
// kinds, selects any shape of the editor, puts colours into the selected
// shape's colour slots (from its menu, or through the colour views named
// "*i*Col_Co1" ... "*i*Col_Co16", messages 107 and 108), previews the shape
// at value 0, at the "Value" port's value (sized by "Preview Width" and
// "Preview Height") and at value 1, and changes the shape's parameters by
// vertical drags in a strip of parameter cells.
//
// Shapes it makes belong to the view manager and are written with the
// script. Each creation, each parameter drag and each colour choice is
// one undo step.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <string>

class ZT_Context;
class ZT_Shape;

class ZT_View_ShapeView : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "ShapeEditView";
    static constexpr float kStripHeight = 16.0f;
    // A new shape: ZT_MenuCommand::Action, arguments 1 to 8, and the
    // drawing option kPreferNativeDrawing.
    static constexpr int32_t kSelectShapeCommand = 17;
    static constexpr int32_t kShapeColourCommand = 18;
    static constexpr int32_t kPreferNativeDrawing = 100;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_ShapeView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_ShapeView() override;
    const char* getTypeName() const override { return kTypeName; }

    ZT_Shape* getShape() const { return m_shape; }
    int32_t getSelectedParameter() const { return m_selectedParameter; }
    const ZT_Rect& getPreview(int32_t i) const { return m_previews[i]; }
    const ZT_Rect& getParameterStrip() const { return m_strip; }
    bool prefersNativeDrawing() const { return m_preferNative; }
    // The middle preview as drawn: shrunk by the preview ports.
    ZT_Rect middlePreviewDrawn() const;
    // Selects `shape` (or none) as the menu's "select shape" does.
    void selectShape(ZT_Shape* shape);
    // The colour views named "*i*Col_Co<n>" show the selected shape's slots.
    virtual void updateColourViews();

    // The settings and slot colours of `shape`, as text (undo steps).
    static std::string shapeStateText(ZT_Shape* shape);
    static void restoreShapeState(ZT_ViewMan* viewMan, ZT_Shape* shape, const std::string& text);

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void listenerValueChanged(int32_t port, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void timer() override {}
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void boundsChanged() override;

private:
    void showLabMenu(const vec2& point);
    void drawInto(ZT_Context* context);
    void dragStep(const vec2& point);

    ZT_Shape* m_shape = nullptr;
    ZT_Rect m_previews[3] = {};
    ZT_Rect m_strip = {0, 0, 0, 0};
    int32_t m_parameterCount = 0;
    int32_t m_selectedParameter = 0;
    vec2 m_lastMouse = {0, 0};
    float m_values[3] = {0, 0, 0};
    ZT_Context* m_offscreen = nullptr;
    bool m_preferNative = false;
    int32_t m_firstColourMenu = 0;
    int32_t m_numColourMenus = 0;
    int32_t m_selectMenu = 0;
};
