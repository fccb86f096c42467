/*
 * Supplies the tables that configure the shared fixed EQ editor for six bands: port names, image
 * names, start values and the two behaviour switches. The constructor hands the base class a
 * layout built once per process and a reference to the one clipboard. Drawing, mouse handling and
 * the menu run in the base class.
 */
#include "ZT_View/Controls/EQ/ZT_View_EQ6_View.h"

#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

const char* const kEQ6SetValueNames[] = {
    "Freq LowShelf", "Freq Mid1",     "Freq Mid2", "Freq Mid3",  "Freq Mid4",
    "Freq HiShelf",  "Gain LowShelf", "Gain Mid1", "Gain Mid2",  "Gain Mid3",
    "Gain Mid4",     "Gain HiShelf",  "S/Q Low",   "Q Mid1",     "Q Mid2",
    "Q Mid3",        "Q Mid4",        "S/Q High",  "Output Gain"};
// Background first, then the handles in band order, then the gain handle: the base looks them up
// by that index.
const char kEQ6Graphics[][32] = {"EQ6_ViewBackground", "EQ6_ViewHandle1",   "EQ6_ViewHandle2",
                                 "EQ6_ViewHandle3",    "EQ6_ViewHandle4",   "EQ6_ViewHandle5",
                                 "EQ6_ViewHandle6",    "EQ6_ViewGainHandle"};
// Frequencies, gains, widths, output gain, then the reported copies.
const float kEQ6Start[38] = {0,  20, 40, 60, 80, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             20, 40, 60, 80, 20, 40,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Gives the clipboard its 3 * 6 + 1 = 19 entries, so a paste before the first copy has a value for
// each set port.
const float kEQ6ClipboardStart[19] = {20, 0,  50, 40, 0, 25, 60, 0, 25, 80,
                                      0,  50, 0,  0,  0, 0,  0,  0, 0};

const ZT_View_FixedEQ::Layout& eq6Layout() {
    // Static, because the layout keeps only the pointer from data().
    static const std::vector<ZT_PortDescriptor> ports =
        ZT_View_FixedEQ::makePorts(kEQ6SetValueNames, 6);
    static const ZT_View_FixedEQ::Layout layout = {ZT_View_EQ6_View::kTypeName,
                                                   6,
                                                   ports.data(),
                                                   kEQ6Graphics,
                                                   ZT_EQBandShapes::Grid::sixBand(),
                                                   kEQ6Start,
                                                   kEQ6ClipboardStart,
                                                   true,
                                                   false};
    return layout;
}

}  // namespace

std::vector<float>& ZT_View_EQ6_View::clipboard() {
    ZT_AssertNotInRender();
    // Views hold a reference to this vector, so it must outlive them. Its size must stay 19, since
    // a copy overwrites entries without growing it.
    static std::vector<float> values(kEQ6ClipboardStart, kEQ6ClipboardStart + 19);
    return values;
}

ZT_ViewControl* ZT_View_EQ6_View::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_EQ6_View(viewMan, bounds);
    view->setFactory(&ZT_View_EQ6_View::create);
    return view;
}

ZT_View_EQ6_View::ZT_View_EQ6_View(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_FixedEQ(viewMan, bounds, eq6Layout(), clipboard()) {}
