// ZT_StateButton::Control ("StateButton"): a text button bound to no
// parameter that shows one of several looks ("states"), each with its own
// graphic and four colours, and leaves its behaviour to its owner: presses
// go to a mouse delegate, context presses to a menu delegate first, and a
// progress delegate turns the background into a progress bar. The preset
// views make rows of them in code (tag buttons, view buttons, the database
// update indicator) and write the fields directly; scripts can make them
// too (the text style and the resize policy are its descriptors).
//
// A state index outside the states draws the first state: owners set only
// indices below the count, and a stale index must not read past the list.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_Files/ZT_UserDataMixIn.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_Layout.h"

#include <string>
#include <vector>

class ZT_Colour;
class ZT_Graphic;
class ZT_View_MenuDelegate;
class ZT_View_MouseDelegate;
class ZT_View_ProgressDelegate;

namespace ZT_StateButton {

class Control : public ZT_FontControl, public ZT_UserDataMixIn, public ZT_Layout::ResizeSetable {
public:
    static constexpr const char* kTypeName = "StateButton";
    enum ColourIndex : int32_t { kBackground = 0, kBorder = 1, kText = 2, kProgress = 3 };
    enum Style : int32_t { kStyleFill = 0, kStyleIcon = 1 };

    struct State {
        std::vector<ZT_Graphic*> graphics = std::vector<ZT_Graphic*>(1, nullptr);
        std::vector<ZT_Colour*> colours = std::vector<ZT_Colour*>(4, nullptr);
    };

    // The registry's factory; the preset views call it too.
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    Control(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    const char* getTypeName() const override { return kTypeName; }
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void draw(ZT_Context* context) override;

    // Written by the owners.
    ZT_View_MenuDelegate* menuDelegate = nullptr;
    ZT_View_MouseDelegate* mouseDelegate = nullptr;
    ZT_View_ProgressDelegate* progressDelegate = nullptr;
    int32_t state = 0;
    std::string text;
    float textInsetX = 0.0f, textInsetY = 0.0f;
    int32_t style = kStyleFill;
    std::vector<State> states = std::vector<State>(1);
};

}  // namespace ZT_StateButton
