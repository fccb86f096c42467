// ZT_View_EQ6_View ("EQ6_View"): the fixed EQ editor of six bands (a low
// shelf, four mid bands, a high shelf) with an output gain and an EQ Mode
// (ZT_View_FixedEQ has the behaviour). Modes: 0 the six bands, 1 peaks
// on bands 1..4, 2 low-pass, two band-passes and a high-pass, 3 and 4
// band-passes, any other a low shelf, two peaks and a high shelf on bands
// 1..4. Its menu offers "EQ" (mode 0) when the mode port is bound.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Controls/EQ/ZT_View_FixedEQ.h"

class ZT_View_EQ6_View : public ZT_View_FixedEQ {
public:
    static constexpr const char* kTypeName = "EQ6_View";
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_EQ6_View(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    // The clipboard all six-band views share (19 values).
    static std::vector<float>& clipboard();
};
