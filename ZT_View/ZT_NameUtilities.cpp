/*
 * Picks the entry of a value list that best fits the typed letters, in one pass over the list.
 */
#include "ZT_View/ZT_NameUtilities.h"

#include "ZentrixFrame/ZT_Strings.h"

const ZT_ValueString* findBestAbbreviationMatch(const ZT_ValueString* begin,
                                                const ZT_ValueString* end, const char* typed) {
    if (typed == nullptr || begin == nullptr) return nullptr;
    const std::u32string letters = ZT_STD::caseFoldedCodePoints(typed);
    if (letters.empty()) return nullptr;
    const ZT_ValueString* best = nullptr;
    // Also the limit: a last letter matched at position 64 or later cannot win.
    size_t bestScore = 64;
    for (const ZT_ValueString* entry = begin; entry != end; ++entry) {
        const std::u32string name = ZT_STD::caseFoldedCodePoints(entry->text);
        if (name.empty() || name[0] != letters[0]) continue;
        // The search position carries over from letter to letter, so a repeated letter needs a
        // second occurrence: "bss" fits Bass with score 3 but not Bas.
        size_t score = 1, at = 1;
        bool found = true;
        for (size_t k = 1; k < letters.size() && found; ++k) {
            found = false;
            for (; at < name.size(); ++at)
                if (name[at] == letters[k]) {
                    score = at;
                    ++at;
                    found = true;
                    break;
                }
        }
        if (found && score < bestScore) {
            best = entry;
            bestScore = score;
        }
    }
    return best;
}
