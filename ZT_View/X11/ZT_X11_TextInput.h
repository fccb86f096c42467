// The editor's own text fields and text-input boxes on X11, drawn by the
// editor into its window: the inline field over a control, the
// single-line and multi-line boxes and the preset save box, laid out from
// ZT_TextInputItem records as the Part gives them (a box of the records'
// content size centred in the view: x = (W - w) / 2 - 9, y = (H - h) / 2 +
// 13, w + 18 by h + 26, with its content 9 and 13 pixels in).
//
// Typing arrives as the window's key events (the input method's UTF-8
// text). A field holds at most its limit in bytes of the text's canonical
// decomposition (NFD, utf8proc): an edit that would pass it, or whose
// result is no valid UTF-8, is refused and the text stays as it was.
// Keys: the arrows, Home and End move the caret by characters, BackSpace
// and Delete remove one (or the selected text: a box's field opens with
// its text selected, so that typing replaces it); Return accepts (a multi-line view takes it as a
// new line), Tab accepts an inline field and moves through a box's fields
// and buttons, Escape cancels. A click on a box's button runs its tag (1
// cancel, 2 accept, 4 save the preset).
//
// The box's geometry is in view pixels, the size the Part gives, whatever
// the GUI scale: it is drawn through the view context in GUI units
// (pixels / scale).
//
// Thread contract: main thread.
#pragma once

#include "Platform/ZT_PlatformWindow.h"
#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class ZT_Context;
class ZT_ViewControl;
class ZT_X11_ViewMan;

// One layout record of a text-input box; an array ends with type 0.
struct ZT_TextInputItem {
    enum Type : int32_t {
        kEnd = 0,
        kBox = 1,
        kButton = 2,
        kCancelButton = 3,
        kField = 4,
        kMultiLine = 5,
        kNameField = 6,
        kFieldOther = 7,
        kAuthorView = 8,
        kDescriptionView = 9,
        kUsageView = 10,
        kLabel = 11,
    };
    enum Tag : int32_t { kTagNone = 0, kTagCancel = 1, kTagAccept = 2, kTagSavePreset = 4 };
    int32_t type;
    float x, y, width, height;  // y downwards from the top of the box's content
    const char* title;
    int32_t tag;
};

class ZT_X11_TextInput {
public:
    explicit ZT_X11_TextInput(ZT_X11_ViewMan& viewMan);

    bool isOpen() const { return m_inline || m_box; }
    bool isInlineOpen() const { return m_inline; }
    bool isBoxOpen() const { return m_box; }

    // The inline field over `client`'s bounds (GUI units): its font size,
    // and its colour slots 0 (background), 2 (text) and 6 (caret).
    void openInline(ZT_ViewControl* client, size_t maxBytes, const std::string& text);
    // A box from the records, centred in a view of `viewWidth` x
    // `viewHeight` pixels at GUI scale `scale`; fields limited to
    // `maxBytes`.
    void buildBox(const ZT_TextInputItem* items, float viewWidth, float viewHeight, float scale,
                  size_t maxBytes);
    // Removes the field or box (the caller tells nobody).
    void close();
    // close() without repainting (the view manager is going).
    void closeWithoutTelling();

    // The text of the single-line field (the first field of a box) and of
    // the views of a box (multi-line, author, description, usage).
    std::string fieldText() const;
    std::string viewText(int32_t type) const;
    void setViewText(int32_t type, const std::string& text);
    void setMaxBytes(size_t maxBytes) { m_maxBytes = maxBytes; }
    // Focus on the single-line field, its caret at the end.
    void focusField();
    // The focused field's whole text selected: typing replaces it,
    // BackSpace or Delete removes it, a caret key ends the selection.
    void selectFieldText();
    bool isFieldTextSelected() const;
    // A box's word to the user about its single-line field (why a name was
    // not taken): shown in place of the field's label, in red; empty while
    // the label shows its title.
    void setFieldMessage(const std::string& message);
    std::string fieldMessage() const;
    // A box's title (empty for an inline field).
    const std::string& getBoxTitle() const { return m_boxTitle; }
    bool isMultiLine() const;

    // Key and mouse input while open; true when taken.
    bool keyDown(const ZT_Platform::WindowEvent& event);
    bool mouseDown(const vec2& point);
    // The frame of the box or field in GUI units (empty when closed).
    ZT_Rect getFrame() const;
    // Draws the field or box into the view context where it meets
    // `region` (GUI units).
    void paint(ZT_Context* context, const ZT_Rect& region);

    // An edit of `text` that would exceed `maxBytes` of NFD UTF-8 (or is no
    // valid UTF-8) is refused.
    static bool fits(const std::string& text, size_t maxBytes);

private:
    struct Widget {
        int32_t type = 0;
        ZT_Rect frame = {0, 0, 0, 0};  // GUI units
        std::string title;
        int32_t tag = 0;
        std::string text;
        size_t caret = 0;
        bool editable = false;
        bool multiLine = false;
        bool focusable = false;
        bool allSelected = false;  // the whole text is selected
        bool warning = false;      // a label that tells of a refusal
    };
    Widget* focused();
    Widget* widgetOfType(int32_t type);
    const Widget* widgetOfType(int32_t type) const;
    void insert(Widget& w, const std::string& text);
    void removeBefore(Widget& w);
    void removeAfter(Widget& w);
    // Removes a selected text; false when none was selected.
    bool removeSelection(Widget& w);
    void moveFocus(int32_t step);
    void runTag(int32_t tag);
    void invalidate();
    void drawWidget(ZT_Context* c, const Widget& w, bool hasFocus);

    ZT_X11_ViewMan& m_viewMan;
    bool m_inline = false;
    bool m_box = false;
    ZT_Rect m_frame = {0, 0, 0, 0};
    std::string m_boxTitle;
    std::vector<Widget> m_widgets;
    int32_t m_focus = -1;
    size_t m_maxBytes = 0;
    float m_fontSize = 12.0f;
    float m_scale = 1.0f;
    uint32_t m_background = 0xFFFFFFFF, m_textColour = 0x000000FF, m_caretColour = 0xFFFFFFFF;
    uint64_t m_previousFocus = 0;
};
