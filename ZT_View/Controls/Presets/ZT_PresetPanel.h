// ZT_PresetPanel: what the tag filter and the preset inspector share. Both
// build their content in code as one vertical layout stack of collapsible
// headers (rows of tag buttons, labels) that scrolls behind a 16-point
// scroll bar at the panel's right edge, both take the same fourteen script
// properties for their rows and headers, and both are layout clients of
// the view manager: their content is (re)built in the layout pass before a
// paint, never inside the press of a button the rebuild deletes.
//
// The panel owns no content of its own: the stack is its first child and
// belongs to the control tree. Scrolling moves the stack (its y) and clips
// the children to the content rectangle; nothing is rebuilt for it.
//
// Thread contract: main (GUI) thread only.
#pragma once

#include "ZT_View/Controls/Buttons/ZT_View_ControlDelegates.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/EditorTools/ZT_ScrollBar.h"
#include "ZT_View/ZT_Layout.h"
#include "ZT_View/ZT_LayoutClient.h"

#include <cstdint>
#include <string>

class ZT_View_Header;

class ZT_PresetPanel : public ZT_ViewControl,
                       public ZT_Layout::ResizeSetable,
                       public ZT_View_MouseDelegate,
                       public ZT_View_MenuDelegate,
                       public ZT_LayoutClient {
public:
    static constexpr float kScrollBarWidth = 16.0f;
    // Messages the preset views send each other through the root control:
    // a two-level tagger was shown or hidden (argument 1 or 0); the tag
    // filter should open the category sub-group given as the argument.
    static constexpr int32_t kMessageTaggerVisibility = 195;
    static constexpr int32_t kMessageOpenTagSubGroup = 196;

    // The slots of a panel's scroll bar and header triangles.
    struct Slots {
        int32_t scrollBackground, scrollFrame, scrollHandle;
        int32_t headerBackground, headerText, headerLine;
        int32_t triangleOpen, triangleClosed;
    };

    // Registers the panel as a layout client; the destructor removes it.
    ZT_PresetPanel(ZT_ViewMan* viewMan, const ZT_Rect* bounds, const Slots& slots);
    ~ZT_PresetPanel() override;

    ZT_Layout::Stack* getMainStack() const;
    const ZT_ScrollBar& getScrollBar() const { return m_scrollBar; }
    const ZT_Rect& getContentRect() const { return m_contentRect; }

    // --- ZT_ViewControl ---
    // The fourteen shared descriptors and the resize policy.
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // The panel's own mouse events; the mouse delegate's handlers of the
    // same names (a button's events, the button first) stay visible beside.
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    using ZT_View_MouseDelegate::mouseDoubleClick;
    using ZT_View_MouseDelegate::mouseDown;
    using ZT_View_MouseDelegate::mouseDrag;
    using ZT_View_MouseDelegate::mouseUp;
    // Only while the content is taller than the track: 16 points a step,
    // kept within the content.
    void mouseWheel(float delta, uint32_t modifiers) override;
    // Standalone: the control's name first; then the base entries and a
    // separator (the panel has no commands of its own).
    bool createMenu(const vec2& point, bool standalone) override;
    // The graphic and colour "Background" under the content, the scroll bar.
    void draw(ZT_Context* context) override;
    // Lays the stack out when dirty, then paints the children clipped to
    // the content rectangle.
    void paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf, bool drawOverlays,
                   bool withSiblings) override;
    void collectVisibleAtDepth(std::vector<ZT_ViewControl*>&, int32_t) override {}

    // --- Rows and headers ---
    float layoutLineHeight = 16.0f;
    float tagItemSpacing = 4.0f;
    float tagItemHeight = 14.0f;
    float tagTextMarginH = 2.0f;
    float tagTextMarginV = 2.0f;
    float tagFontSize = 9.0f;
    float tagFontVOffset = -2.0f;
    float tagSeparatorLineSize = 1.0f;
    int32_t tagSeparatorLineAlign = 0;
    int32_t headerAlignment = 0;
    int32_t headerTrianglePosition = 0;
    float headerFontSize = 10.0f;
    float headerFontVOffset = -2.0f;
    float headerLineSize = 1.0f;  // kept and written back only

    // Deletes every child of `parent` (a state button below `parent` that
    // holds the key focus loses it first).
    void deleteChildrenOf(ZT_ViewControl* parent);
    // The 64-bit id a panel stored under `key` in a control's user data,
    // or -1 when there is none. Only the panels store these: a value of
    // another type is a fault and throws boost::bad_any_cast.
    static int64_t userId(const ZT_ViewControl* control, const char* key);
    // The ASCII letters a-z as capitals; other characters unchanged.
    static std::string upperAscii(std::string text);

protected:
    // While it lives, controls the panel makes for itself (rows, headers,
    // tag buttons: never written to the script) leave the editor's object
    // counter as it was. The counter is saved with the script; without
    // this, every load and save of a script with a panel would give a new
    // number, and each rebuild of the rows would raise it.
    class OwnControls {
    public:
        explicit OwnControls(ZT_ViewMan* viewMan);
        ~OwnControls();
        OwnControls(const OwnControls&) = delete;
        OwnControls& operator=(const OwnControls&) = delete;

    private:
        ZT_ViewMan* m_viewMan;
        int32_t m_counter = 0;
    };

    // Text can be measured: a window's context once its canvas exists, an
    // offscreen one (the headless editor's) always.
    bool canMeasureText() const;
    // Rounded up, at `size`, in the font of `control` (a font control) or
    // the default one.
    float measureText(const std::string& text, float size, ZT_ViewControl* control) const;
    // Content rectangle (bounds less the scroll-bar strip) and scroll bar.
    void computeGeometry();
    // The previous content goes (a control of it that holds the key focus
    // hands it to the root); a new vertical stack over the content
    // rectangle becomes the first child (not written to the script).
    ZT_Layout::Stack* makeMainStack(float spacing);
    // A header (expanded, titled in capitals, in the panel's header look)
    // holding `content`; collapsing it calls headersToggled.
    ZT_View_Header* makeHeader(const std::string& title, ZT_ViewControl* content);
    // Every header of the main stack shows or hides its content by its
    // state; the stack is laid out again.
    void applyHeaderStates();
    virtual void headersToggled() { applyHeaderStates(); }
    // The stack laid out from its rows up; each header's content moved
    // right below its title line, and every row's buttons where the row
    // was placed.
    void layoutPanel();
    void markStackDirty();

    ZT_Rect m_contentRect{0, 0, 0, 0};
    ZT_ScrollBar m_scrollBar;

private:
    void updateScrollRange();
    void placeStack();

    const Slots m_slots;
};
