// The value names of an integer parameter as knobs and switches keep
// them: one 32-byte text per integer value from the parameter's minimum,
// filled through the view interface (the engine's enumeration texts, or
// the number).
//
// Every lookup is by an index that a value gives (value minus minimum),
// so it is checked: an index outside the table finds nothing, whatever
// value the engine or a menu hands in.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class ZT_View_Interface;
struct ZT_parameter;

class ZT_ValueNameTable {
public:
    static constexpr int32_t kEntrySize = 32;

    // count + 1 entries, the texts of minimum, minimum + 1, ...; a count
    // below 0 leaves the table empty.
    void fill(ZT_View_Interface* door, const ZT_parameter* parameter, float minimum, int32_t count);
    // The texts of the parameter's values from its minimum to its maximum
    // (trunc(maximum - minimum) + 1 entries; none when the maximum lies
    // below the minimum or the range is not a sane count).
    void fillFromParameter(ZT_View_Interface* door, const ZT_parameter* parameter);
    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }
    int32_t size() const { return static_cast<int32_t>(m_entries.size()); }
    // Entry `index`, or null outside the table.
    const char* at(int32_t index) const;
    // The entry of `value` in a table that starts at `minimum`, the index
    // truncated toward zero; null outside the table.
    const char* forValue(float value, float minimum) const;

private:
    std::vector<std::array<char, kEntrySize>> m_entries;
};

// The "Menu" port of a knob: an integer parameter whose value names label
// the knob and fill its pop-up menu. Its range, default and value, and
// the names.
struct ZT_NameMenuPort {
    float minimum = 0.0f, maximum = 16.0f, defaultValue = 0.0f, value = 0.0f;
    ZT_ValueNameTable names;

    // Takes the parameter's range and default and fills the names.
    void bind(ZT_View_Interface* door, const ZT_parameter* parameter);
    // The name of the current value, or null.
    const char* current() const { return names.forValue(value, minimum); }
};
