// ZT_MenuItem: one entry of the view manager's flat menu model, the record
// the platform turns into a native menu entry.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>

class ZT_Graphic;

struct ZT_MenuItem {
    // Bits 0 to 7 of `flags`: the number of the menu holding the entry.
    enum Flag : uint32_t {
        kSubMenu = 0x10000,
        kCheckable = 0x20000,
        kChecked = 0x40000,
        kSeparator = 0x80000,
        kOwnedText = 0x100000,
        kToSelection = 0x200000,
        kDisabled = 0x400000,
        kOptionAlternate = 0x800000,
        kHasOptionAlternate = 0x1000000,
    };

    // An entry's id from a command (low 16 bits) and its argument (high
    // half, negative ones too).
    static constexpr int32_t makeId(int32_t command, int32_t argument) {
        return static_cast<int32_t>((static_cast<uint32_t>(argument) << 16) |
                                    (static_cast<uint32_t>(command) & 0xFFFFu));
    }

    const char* text = nullptr;  // the caller's text, or an owned copy (kOwnedText)
    uint32_t flags = 0;
    int32_t id = 0;  // command value; a submenu entry: the submenu's number
    void* data = nullptr;
    ZT_Graphic* icon = nullptr;
};
