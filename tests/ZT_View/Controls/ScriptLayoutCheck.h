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
// For any script: the product's main script uses it at scales 1 and 2, and
// so can every script that extends or joins it.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <string>
#include <vector>

class ZT_ViewMan;

namespace ZT_ControlsTest {

struct LayoutText {
    std::string control;  // the drawing control's name
    std::string text;     // what it showed (when the control tells)
    ZT_Rect box;          // the text's device rectangle, pixels
    ZT_Rect place;        // the control's rectangle, pixels
};

// Every text the visible controls under the root draw at the editor's
// current GUI scale.
std::vector<LayoutText> collectLayoutTexts(ZT_ViewMan& viewMan);

// Sets the GUI scale, collects the texts and answers one line per fault
// ("'Glide Range' of VCC PRange Cap: 4.1 px too wide at scale 1"), empty
// when there is none: a text wider or taller than its place by more than
// `slack` pixels, one placed past an edge by more than `slack` plus the
// pixel an alignment may round, and two texts overlapping by more than
// `slack` each way; and two shown containers, neither inside the other,
// overlapping by more than `slack` each way ("pane A overlaps pane B").
std::string checkScriptLayout(ZT_ViewMan& viewMan, float scale, float slack = 0.5f);

}  // namespace ZT_ControlsTest
