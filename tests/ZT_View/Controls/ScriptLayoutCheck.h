// The layout check of a loaded GUI script: every text its visible
// controls draw (captions, labels, value texts, titles) must lie inside
// its control's rectangle and must not overlap a text of another control,
// and no two shown containers (panes, layout stacks, racks, the preset
// browser) of which neither holds the other overlap (overlays of a top
// layer left out), measured as the editor draws it: each control draws into the editor's
// own context at the editor's GUI scale, and the context records the
// device rectangle of every text (font advance by the ascent and descent
// of the control's own face). A control showing a stepped value (a
// display, a button) is drawn with every value of its parameter, so that
// the longest value name is measured too; the value shown afterwards is
// the engine's again.
//
// Two more rules: a text keeps a margin inside every frame (an outlined
// rectangle, strokeRect) that holds it, so no text touches the box, button
// or cell it is written in; and a patch cable that crosses a text is
// painted ghosted while the pointer is on none of its ends or itself (at
// rest), so that cables leave the captions under them readable.
//
// For any script: the product's main script uses it at scales 1 and 2, and
// so can every script that extends or joins it.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <string>
#include <vector>

class ZT_ViewControl;
class ZT_ViewMan;

namespace ZT_ControlsTest {

struct LayoutText {
    std::string control;  // the drawing control's name
    std::string text;     // what it showed (when the control tells)
    ZT_Rect box;          // the text's device rectangle, pixels
    ZT_Rect place;        // the control's rectangle, pixels
};

struct LayoutFrame {
    std::string control;  // the outlining control's name
    ZT_Rect box;          // the outline's device rectangle, pixels
};

// Every text the visible controls under the root draw at the editor's
// current GUI scale, and (when asked for) every frame they outline.
// With `under`, only that control and the controls inside it (an overlay
// pane shown over the others).
std::vector<LayoutText> collectLayoutTexts(ZT_ViewMan& viewMan,
                                           std::vector<LayoutFrame>* frames = nullptr,
                                           ZT_ViewControl* under = nullptr);

// The margin a text keeps inside a frame, in points (pixels at scale 1).
inline constexpr float kLayoutFrameMargin = 1.0f;

// Sets the GUI scale, collects the texts and answers one line per fault
// ("'Glide Range' of VCC PRange Cap: 4.1 px too wide at scale 1"), empty
// when there is none: a text wider or taller than its place by more than
// `slack` pixels, one placed past an edge by more than `slack` plus the
// pixel an alignment may round, and two texts overlapping by more than
// `slack` each way; two shown containers, neither inside the other,
// overlapping by more than `slack` each way ("pane A overlaps pane B"); a
// text closer than kLayoutFrameMargin (less `slack`) to an edge of a frame
// that holds its middle ("'Save' of Preset Save Text: 0.5 px from the left
// of the frame of Preset Save"); and a painted cable crossing a text while
// not ghosted ("the cable of Osc1 VMSc Socket crosses 'Level' of ...").
// A layout at rest: the pointer on no socket or cable.
std::string checkScriptLayout(ZT_ViewMan& viewMan, float scale, float slack = 0.5f,
                              ZT_ViewControl* under = nullptr);

}  // namespace ZT_ControlsTest
