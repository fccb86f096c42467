#include "Instrument/Pulsemire_ModulationMenu.h"

namespace {

// Ids are the module set's modulation-source numbers: 1 to 4 the main
// loop's controllers, 5 to 12 the voice circuit's sources, 13 and 14 the
// envelopes, 15 to 18 the LFO's four outputs, 19 the mapper, 20 and 21 the
// voice engine's CV outputs. Source 12 is the stack position, which with
// the product's single-voice stacks is the constant +1.
const ZT_NamedValueEntry kEntries[] = {
    {0, "none"},          {-1, "-"},          {13, "Envelope1"},  {14, "Envelope2"},
    {15, "LFO Triangle"}, {16, "LFO Square"}, {17, "LFO Random"}, {18, "LFO Sine"},
    {19, "Mapping Gen"},  {-1, "-"},          {3, "Control A"},   {4, "Control B"},
    {5, "Gate"},          {8, "KeyFollow"},   {9, "KeyFollow2"},  {1, "ModWheel"},
    {2, "PitchWheel"},    {7, "Pressure"},    {6, "Velocity"},    {-1, "-"},
    {10, "Alternate"},    {11, "Random"},     {12, "Constant"},   {-1, "-"},
    {20, "CV1"},          {21, "CV2"},        {-1, ""},
};

const ZT_NamedValueList g_menu("ModulationMenu", "Pulsemire", kEntries,
                               int32_t(sizeof kEntries / sizeof kEntries[0]));

}  // namespace

namespace Pulsemire {

const ZT_NamedValueList& modulationMenu() {
    return g_menu;
}

}  // namespace Pulsemire
