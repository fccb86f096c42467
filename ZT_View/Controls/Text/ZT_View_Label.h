// ZT_View_Label ("Label"): a text in a box. The text is a caption from the
// GUI script ("labeltext"), a text set by code (setText, setLabelText),
// the value of a complex text parameter of the engine (port 0 "Text"), or
// in meta-display mode the current preset's meta data. It is drawn on one
// line (shortened at the front, or ended with "..." when a bound text is
// too wide), as a word-wrapped block (fitTextToRect, long parameter texts,
// the meta display) or as pre-wrapped lines (wrapLines, set by code).
//
// A bound label with "user edit" on is edited with a double click through
// the view manager's text input, whose end (message 67) sends the edited
// text to the engine, unless the input was cancelled or failed. A label
// may let clicks through to the control behind it (clickThrough), or pass
// a press it receives on to its parent (a caption inside a button), and a
// meta display grows or shrinks itself and its parent to its text.
//
// An engine may offer a menu for a click on the label through a menu
// parameter bound to port 1 "Menu" (ZT_EngineMenu.h): a press shows each
// new menu once, followed by "Edit Label..." (the double click's editor)
// when the label edits a bound text; in GUI-edit mode a new menu is
// dropped. Without a new menu the press goes to the parent as above.
//
// Every control's caption is a label (ZT_ViewControl::createLabel): the
// label then is its parent's label, and setLabelText on the parent sets
// the caption's text.
//
// Script keys: the descriptors (font style, "clickThrough", "text
// truncation", "user edit", the resize policy) as PROPERTY lines, and the
// label's own keys ("labeltext" when port 0 is unbound, "parentLabel",
// "metaDisplay", "hasShadow", "clickThrough", "inputTitle",
// "fitTextToRect") right after its CONTROL line; older scripts' keys are
// read too. "inputTitle" names what the label's text is ("Module name"):
// the title of the box that edits it.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_Layout.h"

#include <memory>
#include <string>
#include <vector>

class ZT_View_Label : public ZT_FontControl, public ZT_Layout::ResizeSetable {
public:
    static constexpr const char* kTypeName = "Label";
    static constexpr int32_t kTextCapacity = 255;  // 254 characters and the terminator
    static constexpr int32_t kShortTextCapacity = 32;
    static constexpr int32_t kMetaCapacity = 4096;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    // Named "Label %d", its text its name; "black" in the "Text" slot when
    // the view manager has no "defaultText" colour.
    ZT_View_Label(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Label() override;

    const char* getTypeName() const override { return kTypeName; }
    const char* getTextInputTitle() const override {
        return m_inputTitle.empty() ? nullptr : m_inputTitle.c_str();
    }

    // --- Own operations ---
    virtual bool isParentLabel() const { return m_parentLabel; }
    virtual void setParentLabel(bool on) { m_parentLabel = on; }
    // While locked, "labeltext" lines leave the text alone (code owns it).
    virtual void setTextLocked(bool locked) { m_textLocked = locked; }
    // At most 254 characters (cut on a character boundary); clears the
    // shortened text and the wrapped lines; redraws.
    virtual void setText(const char* text);
    virtual const char* getText() const { return m_text; }
    // Capacity 4096; the six meta texts of the current preset, joined.
    virtual void updateMetaDisplay();
    // The wrapped lines of the label's text, when wrapLines is on and none
    // are kept (see the source); the preset inspector calls it too.
    static void wrapLines(ZT_View_Label* label, ZT_Context* context);
    // Line wrapping with its line height (code only: the preset
    // inspector).
    void setWrapLines(bool on, float lineHeight);
    const std::vector<std::string>& getWrappedLines() const { return m_wrappedLines; }

    // A child that is a label becomes its parent's caption in code: its
    // text locked against "labeltext" and set to `text` (when given).
    static void lockAsCaption(ZT_ViewControl* child, const char* text);

    // The caption support: the label's own text. A label bound to a text
    // parameter shows that text: binding its port does not replace it by
    // the parameter's name, nor does a caption text from its parent.
    void setLabelText(const char* text) override {
        if (m_numPorts < 1 || m_ports[0].parameter == nullptr) setText(text);
    }
    const char* getLabelText() override { return m_text; }

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    bool keyDown(int32_t character, uint32_t modifiers) override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- State the tests and the owners read ---
    int32_t getCapacity() const { return m_capacity; }
    // The long text (a long parameter text or the meta display), or null.
    const char* getLongText() const { return m_longText.get(); }
    // The text drawn on one line at the last paint.
    const std::string& getShownText() const { return m_shown; }
    float getContentHeight() const { return m_contentHeight; }
    bool isMetaDisplay() const { return m_metaDisplay; }
    bool isClickThrough() const { return m_clickThrough; }
    bool isPressForwarded() const { return m_pressForwarded; }

protected:
    ZT_ViewControl* hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) override;

private:
    // The text input on the buffer the label edits (see the source).
    void openEditor();
    // The buffer port 0's text lives in: the long text above 32 bytes.
    char* parameterBuffer();
    void reserveLongText(int32_t capacity);
    // The one-line text with "..." at its end until it fits `maxWidth`.
    std::string endShortened(ZT_Context* context, const std::string& text, float maxWidth);
    void clearCaches();
    // The label's own script keys (the source's table).
    struct ScriptKeys;

    char m_text[kTextCapacity] = {};
    std::string m_shortened;
    std::vector<std::string> m_wrappedLines;
    std::string m_shown;
    bool m_wrapLinesOn = false;
    float m_lineHeight = 0.0f;
    bool m_userEdit = true;
    bool m_parentLabel = false;
    bool m_textLocked = false;
    bool m_pressForwarded = false;
    bool m_metaDisplay = false;
    bool m_hasShadow = false;
    int32_t m_capacity = 0;
    std::unique_ptr<char[]> m_longText;
    int32_t m_longTextSize = 0;
    float m_contentHeight = 0.0f;
    bool m_clickThrough = false;
    bool m_fitTextToRect = false;
    std::string m_inputTitle;  // "inputTitle"
    int32_t m_textTruncation = 0;
};
