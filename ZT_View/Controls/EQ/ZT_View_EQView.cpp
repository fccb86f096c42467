/*
 * Configures the shared fixed EQ editor for four bands by supplying its names, start values and
 * behaviour switches. The layout and the clipboard are created on first use and then serve each
 * view of this class, while the base class does the interactive work.
 */
#include "ZT_View/Controls/EQ/ZT_View_EQView.h"

#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// The order fixes the port numbers: frequencies 0..3, gains 4..7, widths 8..11, output gain 12.
const char* const kEQ4SetValueNames[] = {"Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq HiShelf",
                                         "Gain LowShelf", "Gain Mid1", "Gain Mid2", "Gain HiShelf",
                                         "S/Q Low",       "Q Mid1",    "Q Mid2",    "S/Q High",
                                         "Output Gain"};
const char kEQ4Graphics[][32] = {"EQViewBackground", "EQViewHandle1", "EQViewHandle2",
                                 "EQViewHandle3",    "EQViewHandle4", "EQViewGainHandle"};
// Indexed by port, 6 * 4 + 2 = 26 values: 13 set values, then 13 reported ones. The mode port 26
// has no entry.
const float kEQ4Start[26] = {20, 40, 60, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             20, 40, 60, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const float kEQ4ClipboardStart[13] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50, 0};

const ZT_View_FixedEQ::Layout& eq4Layout() {
    // Must be built before the layout and stay alive with it, because the layout stores a bare
    // pointer into this vector.
    static const std::vector<ZT_PortDescriptor> ports =
        ZT_View_FixedEQ::makePorts(kEQ4SetValueNames, 4);
    static const ZT_View_FixedEQ::Layout layout = {ZT_View_EQView::kTypeName,
                                                   4,
                                                   ports.data(),
                                                   kEQ4Graphics,
                                                   ZT_EQBandShapes::Grid::fourBand(),
                                                   kEQ4Start,
                                                   kEQ4ClipboardStart,
                                                   false,
                                                   true};
    return layout;
}

}  // namespace

// The thread check also runs whenever a view is constructed, since the constructor calls this.
std::vector<float>& ZT_View_EQView::clipboard() {
    ZT_AssertNotInRender();
    static std::vector<float> values(kEQ4ClipboardStart, kEQ4ClipboardStart + 13);
    return values;
}

ZT_ViewControl* ZT_View_EQView::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_EQView(viewMan, bounds);
    view->setFactory(&ZT_View_EQView::create);
    return view;
}

ZT_View_EQView::ZT_View_EQView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_FixedEQ(viewMan, bounds, eq4Layout(), clipboard()) {}
