// ZT_View_Header ("Header"): the title line of a collapsible group. It
// draws a one-line title on a background, an optional triangle that
// collapses and expands the group, and an optional line under the title.
// Its first child is the group's content: the header places it right
// below the title line and takes the height of title line plus content
// (the title line alone while collapsed), and as a layout item it lets the
// containers around it re-flow when it collapses. Scripts create it
// through the registry; the preset views make it in code and set title,
// collapse state, triangle position, height and callbacks directly.
//
// Script keys: the seven descriptors ("text truncation", "render style",
// "triangle position", the resize policy) and, read only, "labeltext"
// (the title) and the older text keys. The title and the text style are
// not written: the owners set them. A "text truncation" of "none" is
// written right after the CONTROL line (the descriptor, whose default is
// "none", writes only "left"), so that it reads back.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_Files/ZT_UserDataMixIn.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_Layout.h"

#include <functional>
#include <string>

class ZT_View_Header : public ZT_FontControl,
                       public ZT_Layout::ResizeSetable,
                       public ZT_Layout::ILayouter,
                       public ZT_UserDataMixIn {
public:
    static constexpr const char* kTypeName = "Header";
    enum Triangle : int32_t { kTriangleNone = 0, kTriangleLeft = 1, kTriangleRight = 2 };

    // The registry's factory; the preset views call it too.
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Header(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // The content's layout first (when it is a layouter), then the height
    // update; always true.
    bool layout(void* context, void* rect) override;
    // The content right below the title line.
    void reposition() override { layoutContent(); }
    virtual void layoutContent();
    virtual void setTitle(const std::string& title);
    virtual std::string getTitle() const { return m_title; }
    virtual void clearTitle();
    // Collapsed: the title line's height; else title line plus content.
    void updateHeight();

    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    // The title and the style stay the owner's: only the descriptors.
    void outputControl(FILE* file) override;
    void outputProperties(FILE* file) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    bool keyDown(int32_t character, uint32_t modifiers) override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // Set directly by the owners.
    float headerHeight = 16.0f;
    bool collapsed = false;
    int32_t trianglePosition = kTriangleNone;
    // Called after every click on the triangle (not owned).
    std::function<void(ZT_View_Header*)> collapseListener;
    // Asked first for a press with Control: true when it handled the
    // press, with its result in *result.
    std::function<bool(ZT_View_Header*, const vec2&, uint32_t, bool* result)> mouseDownInterceptor;

    int32_t getTextTruncation() const { return m_textTruncation; }
    const std::string& getShortenedTitle() const { return m_shortenedTitle; }

private:
    struct ScriptKeys;

    std::string m_title;
    std::string m_shortenedTitle;
    int32_t m_textTruncation = 1;
    int32_t m_renderStyle = 0;
};
