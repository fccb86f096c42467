// ZT_View_Pane: the editor's general container, and the class of the
// editor's root control "editRootControl".
//
// A pane holds its children on up to 32 named layers and shows one layer
// at a time: a child carries a 32-bit layer mask and is visible while the
// pane's current layer is in it. A parameter bound to the port "LayerMem"
// drives the layer (tab pages, module pages; a meter parameter is polled
// by the timer), a layer named "-" collapses a collapsible pane, and the
// panes enclosing a control that becomes visible switch to the layer that
// holds it. Layer ids run from 0 to 31; a script or a call that names a
// layer from 32 up is refused with a log line, and a name is cut to 31
// characters.
//
// Painting (ZT_View_PanePaint.cpp): the background colour or the current
// layer's picture, a border, a highlight frame; optionally through an
// offscreen buffer of the pane's size that is kept as a cache until the
// pane is "un-cached" (invalidateCache), with surface children that switch
// the blend mode or paint into buffers of their own, and image filters and
// lit objects that work on what was painted before them. A pane with a
// "Z Layer" above 0 is painted by the view manager's top-layer pass, above
// everything else.
//
// The pane's menus (the GUI editor's context menu, the general menu of
// skins, scales and gamma) are in ZT_View_PaneMenus.cpp.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <string>

class ZT_Context;

class ZT_View_Pane : public ZT_ViewControl {
public:
    static constexpr int32_t kMaxLayers = 32;

    // The registry's factories: "Pane" (named "Pane %d"), "CollPane"
    // (collapsible, "CollPane %d") and "RoundedPane" (a "Pane %d" whose
    // graphic slot 0 is sharedRoundRect).
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    static ZT_ViewControl* createCollapsible(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    static ZT_ViewControl* createRounded(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    // The one rounded-rectangle shape all rounded panes of an editor share:
    // the view manager's "defaultRoundRect", made and registered the first
    // time it has none (a "rounded rect" of border and radius 0.1, filled
    // with the colour "defaultBackground" and outlined with
    // "defaultBorder", each when the view manager has it).
    static constexpr const char* kRoundRectName = "defaultRoundRect";
    static ZT_Graphic* sharedRoundRect(ZT_ViewMan* viewMan);

    ZT_View_Pane(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Pane() override;
    const char* getTypeName() const override { return m_collapsible ? "CollPane" : "Pane"; }

    // --- Layers ---
    // The pane joins the timer chain (it may collapse).
    virtual void setCollapsible();
    bool isCollapsible() const { return m_collapsible; }
    bool isCollapsed() const { return m_collapsed; }
    // Copies the name into layer n (refused from 32 up); the current layer
    // is shown again.
    virtual void setLayerName(int32_t n, const char* name);
    const char* getLayerName(int32_t n) override;
    // One more layer, which becomes the current one.
    void addLayer() override;
    // The layer's number to the bound parameter (unless a meter), then
    // shown.
    void setLayer(int32_t n) override;
    // Shows layer n (0 when outside the layers): collapses or expands,
    // hides the old layer's children and shows the new one's, and tells
    // every control (message 45).
    virtual void switchToLayer(int32_t n);
    // Port 0: the layer follows the value, truncated.
    void setParameterValue(int32_t n, void* value) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    // The graphic of the current layer, whatever slot is named.
    void setGraphic(ZT_Graphic* graphic, int32_t slot) override;
    // The picture of layer n, or null.
    ZT_Graphic* getLayerGraphic(int32_t n) const;
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool keepRelative) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void childChanged(ZT_ViewControl* child) override;
    void timer() override;
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    // --- Flags ---
    bool isShownByButton() const { return m_shownByButton; }
    void setShownByButton(bool shown) { m_shownByButton = shown; }
    bool isMovable() const { return m_movable; }
    bool isHideOnInit() const { return m_hideOnInit; }
    int32_t getHighlightLayer() const { return m_highlightLayer; }

    // --- Clicks ---
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;

    // --- Menus (ZT_View_PaneMenus.cpp) ---
    // The editor context menu's commands (command Action) by argument.
    enum PaneMenuArgument : int32_t {
        kPaneMovable = 1,
        kPaneEmbedSelection = 2,
        kPaneHideOnInit = 3,
        kPaneRenameLayer = 4,
        kPaneRackMember = 5,
        kPaneCollapsible = 6,
        kPaneSaveToFile = 7,
        kPaneEditScript = 8,
        kPaneEnumerate = 9,
        kPaneKeepCached = 10,
        kPaneIntegerize = 11,
        kPaneFiltersOnBackground = 12,
        kPaneResize = 13,
        kPaneUncache = 14,
        kPaneInject = 16,
        kPaneBlendMode = 100,  // + the mode
    };
    // The general menu of a Control-click outside GUI-edit mode (shown at
    // once): skins, GUI scales, text antialiasing and gamma.
    void showGeneralMenu(const vec2& point, uint32_t modifiers);
    // The GUI editor's context menu: the control's entries, then the pane's.
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    int32_t getBlendMode() const { return m_blendMode; }

    // --- Script ---
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;

    // --- Painting (ZT_View_PanePaint.cpp) ---
    // The offscreen buffer at the pane's size (device pixels at the GUI
    // scale), its origin at the pane's corner; a second one replaces the
    // first (logged).
    virtual void addOffScreenContext();
    ZT_Context* getOffScreenContext() override { return m_offscreen; }
    void boundsChanged() override;
    void draw(ZT_Context* context) override;
    void drawOverlay(ZT_Context* context) override;
    // In GUI-edit mode the base's area and the caption, which reaches past
    // the sides of a narrow pane: a moved pane's old place is repainted
    // whole, caption included.
    ZT_Rect getVisibleBounds() override;
    void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) override;
    bool coversRect(const ZT_Rect* rect) override;
    void paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf, bool drawOverlays,
                   bool withSiblings) override;
    // The "un-cache" command: the next paint repaints the buffer.
    void invalidateCache() { m_cacheValid = false; }
    bool isCacheValid() const { return m_cacheValid; }
    void setUseOffscreen(bool on) { m_useOffscreen = on; }

protected:
    ZT_ViewControl* filterHit(ZT_ViewControl* hit) override;
    // The compositing paint through the buffer.
    void composite(ZT_Context* context, bool drawOverlays);
    // Sizes the buffer to the bounds at the context's scale.
    void fitBuffer(float scale);
    // Collapse (true) or expand the pane in its parent by the layer's name.
    void applyCollapse(const char* layerName);
    // Message 78: a layer shown or highlighted by name.
    void showNamedLayer(const char* name, bool show);
    // Message 100: a child changed; switch to a layer that holds it.
    void followChild(ZT_ViewControl* child);
    // GUI-edit mode's caption: its text, and the area its glyphs may take.
    std::string editCaption() const;
    ZT_Rect editCaptionBounds();
    // The general menu's commands; false for a command it does not have.
    bool generalMenuCommand(int32_t command, int32_t argument, ZT_MenuItem* item);
    // The settings the editor menu flips, as text (undo steps).
    std::string editorSettingsText() const;
    void applyEditorSettingsText(const std::string& text);
    // Message 67 after "rename": the new name becomes one undo step.
    void layerRenameEnded(bool cancelled);
    // The base menu's "reassign children" given to a rack member.
    void reassignRackMember(int32_t module);

    char m_layerNames[kMaxLayers][32] = {};
    int32_t m_highlightLayer = kMaxLayers;
    ZT_Context* m_offscreen = nullptr;
    bool m_shownByButton = false;
    float m_radius = 12.0f;
    float m_inset = 0.0f;
    int32_t m_blendMode = 1;
    bool m_movable = false;
    bool m_hideOnInit = false;
    bool m_aboveOverlays = false;
    bool m_rackMember = false;
    bool m_collapsible = false;
    bool m_collapsed = false;
    bool m_forwardingMouse = false;
    bool m_clickThrough = false;
    bool m_useOffscreen = false;
    bool m_cacheValid = false;
    bool m_keepOffscreenCached = true;
    bool m_filtersOnBackground = true;
    uint8_t m_lastTopLayerLevel = 0;
    bool m_paintingTopLayer = false;
    bool m_disableStandardMenu = false;
    char m_layerRenameOld[32] = {};  // the layer's name while a rename is open
    bool m_layerParamIsMeter = false;
    int32_t m_lastPolledLayer = 0;
    bool m_polledOnce = false;
};
