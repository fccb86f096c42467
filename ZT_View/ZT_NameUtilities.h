// The type-to-select match of keyboard value entry: typed letters against
// the names of a value list.
//
// Letters are compared case-folded (utf8proc, so "é" matches "É"). An
// entry matches when its name starts with the first typed letter and the
// other typed letters follow in its name in order (not necessarily next to
// each other); its score is the position (in characters) of the letter
// that matched the last typed one, 1 for a single typed letter. The
// matching entry with the smallest score below 64 wins, the earlier one on
// equal scores: typing "bs" against Bass, Brass and Bells picks Bass (2;
// Brass 3, Bells 4).
//
// Thread contract: any thread; no shared state.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

// The best entry of [begin, end), or null.
const ZT_ValueString* findBestAbbreviationMatch(const ZT_ValueString* begin,
                                                const ZT_ValueString* end, const char* typed);
