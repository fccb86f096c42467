// CustomParamTable: the published-parameter table of one plug-in id, built
// from the user's published-parameter file and shared by every instance of
// the id (its instance record owns it). It fixes which internal parameter a
// host sees under each published number and what it is called there, so
// that a user can keep the automation numbers of a project stable.
//
// Per published number: the entry that describes it and the internal id it
// maps to (-1 while unassigned). Per entry: the published number it was
// assigned, the display name (only its first 22 characters are used) and
// "module:parameter" of the parameter behind it. The arrays are tracked
// allocations.
//
// Thread contract: built and installed on the main thread (preference
// loading); read-only afterwards.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_Object.h"

class CustomParamTable : public ZT_Object {
public:
    // Display names longer than this are cut when they rename a parameter.
    static constexpr int32_t kDisplayNameLength = 22;

    struct Entry {
        int32_t published = -1;
        int32_t ownIndex = 0;
        int32_t id = -1;
        char displayName[64] = {};
        char parameterText[32] = {};  // "%s:%s", module and parameter short names
    };

    // A table for `count` published numbers, every map entry -1.
    explicit CustomParamTable(int32_t count);
    ~CustomParamTable() override;
    CustomParamTable(const CustomParamTable&) = delete;
    CustomParamTable& operator=(const CustomParamTable&) = delete;

    const char* getClassName() const override { return "CustomParamTable"; }

    int32_t getCount() const { return m_count; }
    Entry& entry(int32_t index) { return m_entries[index]; }
    const Entry& entry(int32_t index) const { return m_entries[index]; }
    // The entry and the internal id of published number p (-1 none).
    int32_t entryIndexOf(int32_t published) const;
    int32_t internalIdOf(int32_t published) const;
    // Maps published number p to entry `entry` and internal id `id`; false
    // (nothing changed) outside the table.
    bool assign(int32_t published, int32_t entry, int32_t id);

private:
    int32_t m_count;
    Entry* m_entries = nullptr;
    int32_t* m_entryIndex = nullptr;
    int32_t* m_internalId = nullptr;
};
