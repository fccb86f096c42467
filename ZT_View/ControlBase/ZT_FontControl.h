// ZT_FontControl: the control that carries a text style, the common base
// of every text-bearing control (labels, value displays, text inputs,
// headers, tables, menus, graphs, ...). It adds a font, a size, a vertical
// offset and a horizontal and a vertical alignment to the control's
// properties, its GUI-editor context menu ("Font" and "Font Size") and its
// script lines (a `font` PROPERTY line); subclasses draw, handing the font
// and size to the context and placing text by the alignments and offset.
//
// The first font control of the process builds the font list from the
// "Fonts" folder of its view manager (ZT_Font); the last one destroys it.
// A new control takes its style from the transient preferences of group
// "Font", created with the defaults when missing.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_Font;

class ZT_FontControl : public ZT_ViewControl {
public:
    // The "Font" (argument 0) and "Font Size" (argument 1) entries carry
    // ZT_EditCommand::SetFont in the GUI-edit menu.

    ZT_FontControl(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_FontControl() override;

    virtual void setFont(ZT_Font* font) { m_font = font; }
    ZT_Font* getFont() const { return m_font; }
    // No range check; none of the setters redraws.
    virtual void setFontSize(float size) { m_fontSize = size; }
    virtual float getFontSize() { return m_fontSize; }
    virtual void setFontAlignment(int32_t alignment) { m_fontAlignment = alignment; }
    virtual void setFontVAlignment(int32_t alignment) { m_fontVAlignment = alignment; }
    virtual void setFontVOffset(float offset) { m_fontVOffset = offset; }
    int32_t getFontAlignment() const { return m_fontAlignment; }
    int32_t getFontVAlignment() const { return m_fontVAlignment; }
    float getFontVOffset() const { return m_fontVOffset; }

    // "FontSize", "FontVOffset", "FontAlignment", "FontVAlignment".
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // The `font` line first (when a font is set), then the base lines.
    void outputProperties(FILE* file) override;
    // "font": the first font of that name (none: logged); then the base.
    void setProperty(const char* name, int32_t index, const char* value) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;

    // Live font controls in the process.
    static int32_t getFontControlCount();

protected:
    ZT_Font* m_font = nullptr;
    int32_t m_fontAlignment = 1;
    int32_t m_fontVAlignment = 1;
    float m_fontSize = 9.0f;
    float m_fontVOffset = -2.0f;
};
