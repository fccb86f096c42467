// The NKS vocabularies: which types (category and optional sub-category) and
// which modes a preset may carry, by preset kind (0 instrument, the mapping
// keyword "Synth"; 1 effect, "FX") and vocabulary version (0 for NKS 1.0,
// 1 for NKS 1.5). Names are exact: case, blanks, slashes and ampersands.
//
// The NKS mapping reader and the tags database refuse mappings that these
// checks reject; the NKS preset converter checks what it writes.
//
// Thread contract: constant tables; any thread.
#pragma once

#include <cstddef>
#include <string_view>

// True when (category, subCategory) is a row of the type list of that kind
// and version. An empty sub-category matches only a row without one, which
// makes the category valid on its own. Unknown kinds and versions give false.
bool lookupNKSName(std::string_view category, std::string_view subCategory, int kind, int version);

// True when `name` is in the mode list of that kind and version; false for
// an empty name and for unknown kinds and versions.
bool lookupNKSModeName(std::string_view name, int kind, int version);

// The lists themselves, for the tables' own checks.
struct NKS_TypeRow {
    std::string_view category;
    std::string_view subCategory;
};
struct NKS_NameList {
    const NKS_TypeRow* types;
    size_t typeCount;
    const std::string_view* modes;
    size_t modeCount;
};
// The lists of a kind and version; empty (null, 0) for unknown ones.
NKS_NameList nksNameList(int kind, int version);
