// The product's modulation menu: the named value list "ModulationMenu" of
// the product "Pulsemire" that the editor (value displays and patch-wire
// inputs of modulation-source selectors with a maximum above 10) and the
// MIDI controller handling show for choosing a modulation source. Entries
// with id -1 are separators; the last one, with an empty label, ends the
// list.
//
// The named value list "SourceMenu" of the same product names the voice
// engine's 75 internal sources (the selectors of the mixers, the filter,
// the lag, the oscillators' modulation inputs and the routing outputs)
// grouped for the editor's menus: each heading (id -2) is a submenu of
// the entries up to the next one. Its labels are the engine's value names,
// "raw wave" shortened to "raw"; the two unused slots are left out.
//
// Registered while the program loads; modulationMenu() and sourceMenu()
// also link them into every program that uses the product's audio manager.
//
// Thread contract: constant after load; any thread.
#pragma once

#include "ZentrixFrame/ZT_NamedValueList.h"

namespace Pulsemire {

const ZT_NamedValueList& modulationMenu();
const ZT_NamedValueList& sourceMenu();

}  // namespace Pulsemire
