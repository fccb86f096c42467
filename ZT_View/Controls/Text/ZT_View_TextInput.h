// ZT_View_TextInput ("TextInput"): a one-line text field of the editor. It
// shows its text, or while the text is empty a replacement text in colours
// of its own (a hint such as a search prompt); a press opens the
// platform's in-place field over it, and when editing ends (message 67)
// it takes the edited text and tells its delegate, with whether the edit
// was cancelled. While the field is edited, each change of its text
// (message 69) is passed on to the delegate as it is typed. Long texts are shortened at the front,
// so that their end stays visible. It is bound to no parameter.
//
// Script keys: the descriptors (font style, "text truncation", "empty
// string replace", the resize policy) and "fitTextToRect"; the text
// itself is read ("labeltext") but never written. A "text truncation" of
// "none" is written right after the CONTROL line, as the header does.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_Layout.h"

#include <string>

class ZT_View_TextInput;

// The owner of a text input, told when an edit ends, and of every change
// of the text while it is edited (nothing by default).
class ZT_TextInputDelegate {
public:
    virtual void textInputChanged(ZT_View_TextInput* input, const std::string& text,
                                  bool cancelled) = 0;
    virtual void textInputEdited(ZT_View_TextInput* input, const std::string& text) {}

protected:
    ~ZT_TextInputDelegate() = default;
};

class ZT_View_TextInput : public ZT_FontControl, public ZT_Layout::ResizeSetable {
public:
    static constexpr const char* kTypeName = "TextInput";
    static constexpr int32_t kTextCapacity = 257;  // 256 characters and the terminator
    static constexpr int32_t kEmptyCapacity = 65;  // 64 characters and the terminator

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_TextInput(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }

    // Each setter clears the shortened form it belongs to and redraws.
    virtual void setText(const std::string& text);
    virtual std::string getText() const { return m_text; }
    virtual void clearText() { setText({}); }
    virtual void setEmptyText(const std::string& text);
    virtual std::string getEmptyText() const { return m_emptyText; }
    virtual void clearEmptyText() { setEmptyText({}); }
    // Not owned.
    void setDelegate(ZT_TextInputDelegate* delegate) { m_delegate = delegate; }

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    void handleTextCommand(const char* name) override;
    // Opens the in-place field; never tracks a drag.
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    bool keyDown(int32_t character, uint32_t modifiers) override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;

    // The string drawn at the last paint, and its colour slot (-1 black).
    const std::string& getShownText() const { return m_lastShown; }
    int32_t getShownColourSlot() const { return m_lastColourSlot; }

private:
    struct ScriptKeys;

    char m_text[kTextCapacity] = {};
    std::string m_shownText;
    char m_emptyText[kEmptyCapacity] = {};
    std::string m_shownEmptyText;
    std::string m_lastShown;
    int32_t m_lastColourSlot = -1;
    float m_contentHeight = 0.0f;
    bool m_fitTextToRect = false;
    int32_t m_textTruncation = 1;
    ZT_TextInputDelegate* m_delegate = nullptr;
};
