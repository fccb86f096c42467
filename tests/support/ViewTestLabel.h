// A text-bearing control type of the editor's tests, "TestLabel": a font
// control that keeps a text (set through setLabelText, as the label
// control does) and draws it in its font, size and alignments. Tests that
// need the type "Label" (the installation pane) provide it for the time of
// one test with ScopedLabelType.
#pragma once

#include "ZT_View/ControlBase/ZT_FontControl.h"

#include <string>

class ZT_ViewMan;

namespace ZT_Test {

class TestLabel : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "TestLabel";
    // Registry row: 64 x 12, no caption.
    static void registerType(ZT_ViewMan& viewMan);
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    TestLabel(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }
    void setLabelText(const char* text) override { this->text = text != nullptr ? text : ""; }
    const char* getLabelText() override { return text.c_str(); }
    // The text in the paint colour "Text" (white without one), at the
    // font size, in the bounds moved down by the vertical offset.
    void draw(ZT_Context* context) override;

    std::string text;
};

// Makes the registry's type "Label" a TestLabel while it lives.
class ScopedLabelType {
public:
    ScopedLabelType();
    ~ScopedLabelType();
};

}  // namespace ZT_Test
