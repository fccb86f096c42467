// ZT_View_ModAssigner ("ModAssigner"): a small text control that stands
// for one modulation source of the engine's modulation matrix (an entry of
// the view interface's modulator list, "ModSource"). A drag draws a beam
// from it; released over a control whose parameter can be modulated
// (parameter flag 8), it claims a matrix module ("MM" + digits) and
// writes its Source, Via, Dest and Depth so that the source modulates
// that parameter; released over a source selector it sets the selector to
// this source. While it shows its source, the knobs and sliders whose
// parameter is a destination of the source display the depth (its
// clients, message 29). A Control-click lists the source's modulations,
// each with a removal entry.
//
// Matrix modules are read and written only through the view interface's
// parameters, never engine memory. The timer (while showing) hashes the
// destinations of the source and restarts the display when they change,
// and redraws clients whose depth changed.
//
// Undo: a connection is one undo step "Change Modulation Dest" that holds
// every parameter the connection wrote (Source, Via, the Dest and Depth
// parameters), so an undo leaves no half-written matrix slot.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModClientTable.h"
#include "ZT_View/ZT_View_OverlayState.h"

#include <cstdint>
#include <string>
#include <vector>

class ZT_View_ModAssigner : public ZT_FontControl, public ZT_View_ModClientTable {
public:
    static constexpr const char* kTypeName = "ModAssigner";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_ModAssigner(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    virtual void updateBeamBounds(bool replace);
    virtual void drawBeam(ZT_Context* context, vec2 from, vec2 to);
    // Kind 0: the drag's end; 1: the hover anchor.
    virtual void drawBeamHandle(ZT_Context* context, vec2 at, int32_t kind);

    // Starts the display of this source's modulations.
    void showModulations();
    // Claims a matrix module for the target parameter (see the class
    // comment); false when none is free ("MatrixTarget is nullptr :-(").
    bool connectAMatrix(ZT_parameter* target);
    void displayContextMenu(const vec2& point, uint32_t modifiers);

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void mouseDoubleClick(const vec2&, uint32_t) override {}
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) override;
    ZT_Rect getTopLayerBounds() override { return m_beamRect; }
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // ZT_View_ModClientTable.
    ZT_Colour* getModColour() const override;
    ZT_Colour* getBeamHighlight() const override;
    bool isShowMatrixOn() const override { return m_showMatrix; }
    ZT_ViewMan* getAssignerViewMan() const override { return m_viewMan; }

    const char* getSourceName() const { return m_sourceName; }
    // The source's position in the modulator list (resolved on demand; 0
    // when the name is not in the list).
    int32_t resolveSourceIndex();
    bool isShowing() const { return m_showing; }
    ZT_ViewControl* getDropTarget() const { return m_dropTarget; }
    uint32_t getMatrixHash() const { return m_matrixHash; }

private:
    struct MatrixModule {
        std::string name;
    };
    std::vector<MatrixModule> matrixModules();
    ZT_parameter* find(const std::string& module, const char* parameter);
    int32_t read(ZT_parameter* p);
    void write(ZT_parameter* p, float value, const char* undoLabel);
    void revealDestination(ZT_parameter* dest);
    uint32_t hashMatrix();
    ZT_Colour* beamColour() const;

    bool m_showMatrix = true;
    vec2 m_mousePoint = {0, 0};
    vec2 m_beamStart = {0, 0};
    ZT_ViewControl* m_dropTarget = nullptr;
    bool m_acceptsValue = false;
    bool m_acceptsDestination = false;
    ZT_Rect m_beamRect = {0, 0, 0, 0};
    char m_displayText[32] = {};
    char m_sourceName[32] = {};
    int32_t m_mouseOverAlign = 1;
    ZT_View_OverlayState m_overlayState;
    uint32_t m_matrixHash = 0;
    int32_t m_sourceIndex = -1;
    bool m_showing = false;
    bool m_hover = false;
    bool m_dragging = false;
    // The entries of the last "remove modulation" submenu.
    struct Removal {
        std::string matrix;
        int32_t slot;
    };
    std::vector<Removal> m_removals;
};
