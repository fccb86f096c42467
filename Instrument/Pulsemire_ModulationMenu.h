// The product's modulation menu: the named value list "ModulationMenu" of
// the product "Pulsemire" that the editor (value displays and patch-wire
// inputs of modulation-source selectors with a maximum above 10) and the
// MIDI controller handling show for choosing a modulation source. Entries
// with id -1 are separators; the last one, with an empty label, ends the
// list.
//
// Registered while the program loads; modulationMenu() also links it into
// every program that uses the product's audio manager.
//
// Thread contract: constant after load; any thread.
#pragma once

#include "ZentrixFrame/ZT_NamedValueList.h"

namespace Pulsemire {

const ZT_NamedValueList& modulationMenu();

}  // namespace Pulsemire
