/*
 * Pairs numeric ids with menu texts in two constant tables, one for modulation sources and one for
 * the voice engine's sources. Each table feeds one static list object, and an accessor hands out a
 * reference to that object. The audio manager's constructor calls both accessors, which keeps the
 * lists linked into programs built on a static library.
 */
#include "Instrument/Pulsemire_ModulationMenu.h"

namespace {

// Ids are the module set's modulation-source numbers: 1 to 4 the main
// loop's controllers, 5 to 12 the voice circuit's sources, 13 and 14 the
// envelopes, 15 to 18 the LFO's four outputs, 19 the mapper, 20 and 21 the
// voice engine's CV outputs. Source 12 is the stack position, which with
// the product's single-voice stacks is the constant +1.
const ZT_NamedValueEntry kEntries[] = {
    {0, "none"},        {-1, "-"},          {13, "Envelope 1"}, {14, "Envelope 2"},
    {15, "LFO Tri"},    {16, "LFO Square"}, {17, "LFO Rnd"},    {18, "LFO Sine"},
    {19, "Mapper"},     {-1, "-"},          {3, "Control A"},   {4, "Control B"},
    {5, "Gate"},        {8, "KeyFollow"},   {9, "KeyFollow2"},  {1, "Mod Wheel"},
    {2, "Pitch Wheel"}, {7, "Pressure"},    {6, "Velocity"},    {-1, "-"},
    {10, "Alternate"},  {11, "Random"},     {12, "Constant"},   {-1, "-"},
    {20, "CV1"},        {21, "CV2"},        {-1, ""},
};

// The count is taken from the table, so it includes the separators and the blank closing row: 27
// here.
const ZT_NamedValueList g_menu("ModulationMenu", "Pulsemire", kEntries,
                               int32_t(sizeof kEntries / sizeof kEntries[0]));

// Ids are the voice engine's source numbers (Velmora_Osc's value names).
constexpr int32_t kSourceMenuHeading = -2;
// Rows are grouped for reading, so a row's position is not its id: Osc1 is the third row but has
// id 8, the number the default patch stores as OutSrc1=8. Headings carry -2, apart from the -1 of
// the closing row. No row has id 71.
const ZT_NamedValueEntry kSourceMenuEntries[] = {
    {0, "none"},
    {kSourceMenuHeading, "Oscillators"},
    {8, "Osc1"},
    {9, "Osc2"},
    {10, "Osc3"},
    {11, "Osc4"},
    {4, "Osc1 raw"},
    {5, "Osc2 raw"},
    {6, "Osc3 raw"},
    {7, "Osc4 raw"},
    {kSourceMenuHeading, "Filters"},
    {12, "Lowpass1"},
    {13, "Highpass1"},
    {14, "Lowpass2"},
    {15, "Highpass2"},
    {44, "BP1"},
    {45, "BP2"},
    {46, "LP6_1"},
    {47, "LP6_2"},
    {48, "LP12_1"},
    {49, "LP12_2"},
    {50, "LP18_1"},
    {51, "LP18_2"},
    {60, "Filter3 LP"},
    {62, "Filter3 HP"},
    {64, "Filter3 BP"},
    {61, "Filter4 LP"},
    {63, "Filter4 HP"},
    {65, "Filter4 BP"},
    {kSourceMenuHeading, "Mixers and shapers"},
    {16, "Multiple1"},
    {17, "Multiple2"},
    {18, "Multiple3"},
    {19, "Multiple4"},
    {20, "Inverter1"},
    {21, "Inverter2"},
    {22, "Rectifier1"},
    {23, "Rectifier2"},
    {54, "Quantiser1"},
    {55, "S&H1"},
    {24, "Lag1A"},
    {25, "Lag1B"},
    {26, "Lag2A"},
    {27, "Lag2B"},
    {kSourceMenuHeading, "Modulators"},
    {32, "ADSR1"},
    {33, "ADSR2"},
    {34, "ADSR3"},
    {35, "ADSR4"},
    {52, "LFO1 Tri"},
    {56, "LFO1 Sqr"},
    {58, "LFO1 Rnd"},
    {53, "LFO2 Tri"},
    {57, "LFO2 Sqr"},
    {59, "LFO2 Rnd"},
    {66, "Map1"},
    {67, "Map2"},
    {68, "Ramp1"},
    {69, "Ramp2"},
    {28, "Seq4"},
    {29, "Seq8"},
    {30, "Seq12"},
    {31, "Seq16"},
    {kSourceMenuHeading, "Playing"},
    {42, "Gate"},
    {38, "Velocity"},
    {39, "Key1"},
    {70, "Key2"},
    {36, "ModWheel"},
    {37, "PitchWheel"},
    {40, "Pressure"},
    {41, "Breath"},
    {43, "XPress"},
    {kSourceMenuHeading, "Noise and others"},
    {2, "Pink"},
    {3, "White"},
    {1, "Current"},
    {72, "Random"},
    {73, "Alternate"},
    {74, "StackIndex"},
    {-1, ""},
};

// Constructed after g_menu, since objects in one source file are initialised in order of
// definition.
const ZT_NamedValueList g_sources("SourceMenu", "Pulsemire", kSourceMenuEntries,
                                  int32_t(sizeof kSourceMenuEntries /
                                          sizeof kSourceMenuEntries[0]));

}  // namespace

namespace Pulsemire {

// The list has static lifetime and the caller does not own it. Another source file's static
// initialiser may run before it is constructed.
const ZT_NamedValueList& modulationMenu() {
    return g_menu;
}

// Its ids number a different set from modulationMenu's: 13 is Highpass1 here but Envelope 1 there.
const ZT_NamedValueList& sourceMenu() {
    return g_sources;
}

}  // namespace Pulsemire
