// Named value lists: small tables of {id, label} that a product declares
// for its editor and its MIDI controller handling, found by list name and
// product name (the "ModulationMenu" of a product lists its modulation
// sources in the order and with the labels its menus show).
//
// Lists are registered by static initialisers while the program loads and
// are only read afterwards; a registered list must live for the whole
// process (a namespace-scope object does).
//
// Thread contract: registration during static initialisation (or on the
// main thread before any lookup); findNamedValueList from any thread once
// loading is over. No lock: the registry does not change after start-up.
#pragma once

#include <cstdint>

struct ZT_NamedValueEntry {
    int32_t id;         // negative: no value (a separator or a heading)
    const char* label;  // "-" for a separator
};

class ZT_NamedValueList {
public:
    // Registers the list under `listName` for the product `productName`
    // (empty: for every product without a list of its own). `entries` must
    // outlive the list.
    ZT_NamedValueList(const char* listName, const char* productName,
                      const ZT_NamedValueEntry* entries, int32_t count);
    ZT_NamedValueList(const ZT_NamedValueList&) = delete;
    ZT_NamedValueList& operator=(const ZT_NamedValueList&) = delete;

    const char* getName() const { return m_name; }
    const char* getProduct() const { return m_product; }
    int32_t getCount() const { return m_count; }
    const ZT_NamedValueEntry& entry(int32_t i) const { return m_entries[i]; }

private:
    const char* m_name;
    const char* m_product;
    const ZT_NamedValueEntry* m_entries;
    int32_t m_count;
};

// The first list named `listName` registered for `productName`; failing
// that (or with an empty product), the first one registered without a
// product; null when there is none or the name is empty.
const ZT_NamedValueList* findNamedValueList(const char* listName, const char* productName);
