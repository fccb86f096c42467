// ZT_View_ValueDisplay ("ValueDisplay"): the plain value of one parameter
// as text with a fixed number of decimal places, optionally as seconds or
// milliseconds, or, with a "DisplayValue" graphic, as the frame of that
// graphic at the normalised value. It polls its parameter on every frame
// tick (on the main thread, through the view interface: never from the
// audio thread) and redraws only when the value changed.
//
// Script keys: the font line, the descriptors (font style, "Decimal
// Places", "Text Format"), and older scripts' text keys (read only).
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"

#include <string>

class ZT_View_ValueDisplay : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "ValueDisplay";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_ValueDisplay(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    // Takes the range and the default (the first value shown) and joins
    // the timer chain.
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }

    // The text of `value` by the display's settings: fixed point with the
    // decimal places (halves away from zero); format 1 seconds ("s") from
    // 1 up, milliseconds ("ms") below; other formats no text.
    static std::string formatValue(float value, int32_t decimals, int32_t format);
    float getLastShown() const { return m_lastShown; }
    int32_t getDecimalPlaces() const { return m_decimalPlaces; }
    int32_t getTextFormat() const { return m_textFormat; }

private:
    struct ScriptKeys;

    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    float m_lastShown = 0.0f;
    int32_t m_decimalPlaces = 0;
    int32_t m_textFormat = 0;
};
