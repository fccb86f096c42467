// ZT_ViewGraphicControl ("GraphicControl"): the GUI editor's tool for layer
// stacks (ZT_View_StackGraphic). Its Control-click menu makes a new stack,
// picks one of the editor's stacks for editing, and adds folders, image
// layers of the editor's graphics and filter layers ("blur", "hsv"; the
// other filter names make nothing). It shows the edited stack live, moves
// the selected layers with a drag (Option: resizes them about their centre,
// Option-Shift: uniformly), and shows two property bars of 40 points: the
// selection's box and frame value at the top ("x", "y", "w", "h",
// "value"), the single selected layer's properties at the bottom; a cell
// dragged up or down, or turned with the wheel, changes its value. The
// wheel elsewhere steps the view parameter chosen for it. An attached node
// view ("clientNodeView", or the context menu's "Attach NodeView") shows
// the edited stack's root layer.
//
// Script keys: PROPERTY "blendMode" (a blend-mode name, or a whole number
// 0 to 12; anything else is kept as -1 and written back as no line) and
// "clientNodeView".
//
// The layers it inserts get this control as their controller, so every
// change of a layer redraws it. Stacks and filter graphics it makes belong
// to the view manager's graphics; the control only points at them. The
// stacks outlive the control: when it goes, no layer of any stack keeps it
// as controller. An attached node view that is deleted is forgotten
// (message 38).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Stack/ZT_View_StackElement.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class ZT_View_NodeView;
class ZT_View_StackGraphic;

class ZT_ViewGraphicControl : public ZT_ViewControl, public iView_StackController {
public:
    static constexpr const char* kTypeName = "GraphicControl";
    static constexpr float kBarHeight = 40.0f;
    static constexpr int32_t kOwnProperties = 5;
    static constexpr int32_t kViewParameters = 10;
    // Drag modes.
    enum DragMode : int32_t {
        kDragLayerProperty = 0,
        kDragMove,
        kDragResizeCentred,
        kDragResizeUniform,
        kDragOwnProperty
    };
    // Arguments of command Action in the pop-up menu.
    enum MenuArgument : int32_t {
        kWheelParameterBase = 50,
        kBlendModeBase = 100,
        kNewStack = 500,
        kNewFolder = 501,
        kEditStack = 502,
        kNewFilter = 503,
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_ViewGraphicControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_ViewGraphicControl() override;

    // --- Own operations ---
    // The box of the selected layers and the five own descriptors.
    virtual void updateSelectionProperties();
    virtual void drawControlProperties(ZT_Context* context);
    virtual void drawElementProperties(ZT_Context* context);
    void StackHasChanged() override;

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getTypeName() const override { return kTypeName; }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override {}
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void boundsChanged() override;
    void outputControl(FILE* file) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State (tests) ---
    ZT_View_StackGraphic* getEditedStack() const { return m_stack; }
    ZT_View_NodeView* getClientNodeView() const { return m_nodeView; }
    int32_t getBlendMode() const { return m_blendMode; }
    int32_t getDragMode() const { return m_dragMode; }
    float getViewParameter(int32_t i) const { return m_viewParameters[i]; }
    ZT_Rect getSelectionBox() const {
        return {m_selection[0], m_selection[1], m_selection[2], m_selection[3]};
    }
    float getFrameValue() const { return m_frameValue; }

private:
    // The selected layers, depth first.
    template <typename F>
    void forEachSelected(F&& f);
    void resizeSelection(float dw, float dh, bool centred);
    void moveSelection(float dx, float dy);
    // Cell of a bar under `point` (-1 when none), for `count` cells.
    int32_t barCell(const vec2& point, bool top, int32_t count) const;
    int32_t readLayerProperties();  // the single selected layer's, cached
    void insertAndSelect(ZT_View_StackElement* layer);
    void addImageLayer(ZT_Graphic* graphic);
    void showStack(ZT_View_StackGraphic* stack);
    void drawBar(ZT_Context* context, const ZT_PropertyDescriptor* list, int32_t count, float top);

    ZT_View_StackGraphic* m_stack = nullptr;
    ZT_View_NodeView* m_nodeView = nullptr;
    int32_t m_blendMode = 1;
    int32_t m_wheelParameter = 0;
    float m_viewParameters[kViewParameters];
    float m_selection[4] = {0, 0, 0, 0};
    float m_frameValue = 0.0f;
    ZT_PropertyDescriptor m_own[kOwnProperties];
    int32_t m_ownCount = 0;
    ZT_PropertyDescriptor m_layerProperties[iView_PropertyInterface::kMaxProperties];
    ZT_View_StackElement* m_cachedLayer = nullptr;
    int32_t m_layerCount = 0;
    int32_t m_dragMode = kDragMove;
    int32_t m_dragLayerProperty = -1;
    int32_t m_dragOwnProperty = -1;
    vec2 m_last = {0, 0};
    std::unique_ptr<ZT_Context> m_offscreen;
};
