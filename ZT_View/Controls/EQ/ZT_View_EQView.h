// ZT_View_EQView ("EQView"): the fixed EQ editor of four bands (a low
// shelf, two mid bands, a high shelf) with an output gain and an EQ Mode
// (ZT_View_FixedEQ has the behaviour). Modes: 1 peaks, 2 low-pass, two
// band-passes and a high-pass, 3 and 4 band-passes, any other (0 too) the
// shelves around two peaks. Its menu names the modes ("EQ", "Peaks",
// "Filter LP-BP-BP-HP", "Bandpasses", and "Panned BPs" when the mode
// parameter reaches 4), the current one checked. Its shapes log
// "SETPOINT OUT OF BOUNDS" for a write outside the curve.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Controls/EQ/ZT_View_FixedEQ.h"

class ZT_View_EQView : public ZT_View_FixedEQ {
public:
    static constexpr const char* kTypeName = "EQView";
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_EQView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    // The clipboard all four-band views share (13 values).
    static std::vector<float>& clipboard();
};
